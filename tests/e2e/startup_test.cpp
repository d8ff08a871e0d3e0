// The game as it stands after start-up, seen from the X server: its window,
// where it stands, the first frame on the screen, and the global key state.
// Every expected value is worked out here from the game's rules.
#include <cstdlib>
#include <optional>
#include <chrono>
#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>

#include "e2e.h"
#include "support/cases.h"
#include "game_test.h"

namespace {

using namespace e2e;
using namespace e2e::game;

// Stage 1's maze, picture 1: the lattice's frame and pillars, and its walls
// between neighbouring cells.
constexpr std::array<std::array<int, 2>, 6> kWallsH{{{4, 1}, {4, 2}, {1, 3}, {4, 3}, {1, 4}, {1, 5}}};
constexpr std::array<std::array<int, 2>, 6> kWallsV{{{1, 1}, {2, 1}, {3, 1}, {3, 4}, {4, 4}, {5, 4}}};

bool IsWall(int x, int y) {
  if (x < 1 || y < 1 || x > 30 || y > 30) return false;
  if (x == 1 || y == 1 || x == 30 || y == 30) return true;
  if (x % 5 <= 1 && y % 5 <= 1) return true;  // the 25 pillars
  for (const auto& [c, r] : kWallsH)
    if (x >= 5 * c + 2 && x <= 5 * c + 4 && y >= 5 * r && y <= 5 * r + 1) return true;
  for (const auto& [c, r] : kWallsV)
    if (x >= 5 * c && x <= 5 * c + 1 && y >= 5 * r + 2 && y <= 5 * r + 4) return true;
  return false;
}

// The window's pixel at (x, y) once start-up has drawn the first frame,
// leaving the plate out: the stacking from the top is the enemy canvas, the
// player's box, the maze, and the form's own grey image with its 36 dots.
std::uint32_t FirstFramePixel(int x, int y) {
  // Enemies 0 and 1 both stand at (26, 26); the figure is x 2..3 on its row
  // 1 and x 1..3 on rows 2 and 3 of the 5 x 5 box.
  const int ex = x - 26, ey = y - 26;
  if ((ey == 1 && ex >= 2 && ex <= 3) || ((ey == 2 || ey == 3) && ex >= 1 && ex <= 3)) return kMagenta;
  // The player's box at (1, 1) shows its 3 x 3 body at offsets 1..3.
  if (x >= 2 && x <= 4 && y >= 2 && y <= 4) return kYellow;
  if (IsWall(x, y)) return kSilver;
  const bool dot = x >= 3 && y >= 3 && x <= 28 && y <= 28 && (x - 3) % 5 == 0 && (y - 3) % 5 == 0;
  return dot ? kWhite : kGrey;
}

// The first pixels of `area` (window coordinates), less `skip`, where the
// screen differs from the first frame; empty when none does.
std::string FirstFrameMismatches(const Capture& window, const Rect& area, const Rect& skip = {}) {
  std::ostringstream out;
  int shown = 0;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (!Inside(skip, x, y) && window.At(x, y) != FirstFramePixel(x, y) && shown++ < 8)
        out << " (" << x << "," << y << ") is " << Hex(window.At(x, y)) << " not " << Hex(FirstFramePixel(x, y));
  return out.str();
}

class Startup : public GameTest {
 protected:
  // Waits for the window's 32 x 32 pixels to show the first frame: the
  // form's image, the maze and the figures all drawn, the plate aside.
  ::testing::AssertionResult ShowsFirstFrame(const Rect& at, Capture& c) {
    const Rect whole{0, 0, kSize, kSize};
    const bool drawn = WaitUntil([&] {
      c = X().Grab(at);
      return FirstFrameMismatches(c, whole, kPlate).empty();
    });
    c.SaveArtefact("first-frame");
    if (drawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the first frame differs:" << FirstFrameMismatches(c, whole, kPlate);
  }

  void TearDown() override {
    if (game_) {
      EXPECT_TRUE(game_->Running()) << "the game ended early: " << game_->Output();
    }
    GameTest::TearDown();
  }
};

TEST_F(Startup, OpensOneBorderlessAlwaysOnTopWindowWithoutATaskbarEntry) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  EXPECT_EQ(w.title, "Form1");
  EXPECT_TRUE(w.viewable) << w;
  EXPECT_EQ(w.geometry.width, kSize) << w;
  EXPECT_EQ(w.geometry.height, kSize) << w;
  EXPECT_FALSE(w.Decorated()) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_ABOVE")) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_SKIP_TASKBAR")) << w;
  EXPECT_EQ(X().FindWindows({.title = "Form1", .pid = game_->Pid()}).size(), 1u);

  // Another window that takes the focus and is raised stays below it.
  FocusWindow other(X(), {0, 0, 300, 200});
  ASSERT_TRUE(other.TakeFocus());
  ASSERT_TRUE(WaitUntil([&] {
    const auto s = X().ClientStacking();
    return std::find(s.begin(), s.end(), other.Id()) != s.end();
  }));
  const auto stacking = X().ClientStacking();
  const auto game = std::find(stacking.begin(), stacking.end(), window_);
  const auto below = std::find(stacking.begin(), stacking.end(), other.Id());
  ASSERT_NE(game, stacking.end()) << "the game's window is not among the managed clients";
  EXPECT_GT(game, below) << "the game's window is stacked under a window that was raised after it";
}

struct ScreenCase {
  int width, height;
  int strut;  // pixels reserved at the bottom by a panel
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " with " << c.strut << " px reserved at the bottom";
}

class Centred : public Startup, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  XSession::Options SessionOptions() const override { return {.width = GetParam().width, .height = GetParam().height}; }
};

TEST_P(Centred, WithoutAnIniFileTheWindowStandsInTheMiddleOfTheWorkArea) {
  if (GetParam().strut) X().ReserveBottomStrut(GetParam().strut);
  const Rect work = X().WorkArea();
  ASSERT_EQ(work.height, GetParam().height - GetParam().strut);
  ASSERT_FALSE(copy_.IniExists());

  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  EXPECT_EQ(w.geometry.x, CentredLeft(X().ScreenWidth())) << w;
  EXPECT_EQ(w.geometry.y, CentredTop(work.height)) << w;
  EXPECT_FALSE(copy_.IniExists()) << "start-up wrote the INI file";
}

INSTANTIATE_TEST_SUITE_P(Screens, Centred,
                         ::testing::Values(ScreenCase{1024, 768, 0},
                                           // Odd sizes: half a pixel left over, cut off.
                                           ScreenCase{1023, 767, 41}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  "_strut" + std::to_string(info.param.strut);
                         });

struct IniCase {
  const char* name;
  const char* ini;
  // The expected place in twips; a missing place means centred.
  std::optional<std::array<int, 2>> twips;
};

void PrintTo(const IniCase& c, std::ostream* os) {
  *os << c.name << ": ";
  for (const char* p = c.ini; *p; ++p) *os << (*p == '\r' ? "\\r" : *p == '\n' ? "\\n" : std::string(1, *p));
}

class FromIni : public Startup, public ::testing::WithParamInterface<IniCase> {};

TEST_P(FromIni, TheStoredPlaceIsTakenAsStored) {
  copy_.WriteIni(GetParam().ini);
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  if (GetParam().twips) {
    EXPECT_EQ(w.geometry.x, TwipsToPixels((*GetParam().twips)[0])) << w;
    EXPECT_EQ(w.geometry.y, TwipsToPixels((*GetParam().twips)[1])) << w;
  } else {
    EXPECT_EQ(w.geometry.x, CentredLeft(X().ScreenWidth())) << w;
    EXPECT_EQ(w.geometry.y, CentredTop(X().WorkArea().height)) << w;
  }
  EXPECT_EQ(copy_.ReadIni(), GetParam().ini) << "start-up changed the INI file";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FromIni,
    ::testing::Values(IniCase{"Stored", "[Data]\r\nX=1500\r\nY=750\r\n", std::array{1500, 750}},
                      IniCase{"NamesInAnyCase", "[data]\r\nx=1500\r\ny=750\r\n", std::array{1500, 750}},
                      IniCase{"NoYMeansTop0", "[Data]\r\nX=1500\r\n", std::array{1500, 0}},
                      IniCase{"EmptyXMeansCentred", "[Data]\r\nX=\r\nY=750\r\n", std::nullopt}),
    support::CaseName{});

TEST_F(Startup, ShowsTheFirstFrameOfStageOneUnderTheStartPlate) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  Capture frame;
  ASSERT_TRUE(ShowsFirstFrame(w.geometry, frame));

  // The plate shows its text, white on its grey, and nothing of the maze.
  bool text = false;
  for (int y = kPlate.y; y < kPlate.y + kPlate.height; ++y)
    for (int x = kPlate.x; x < kPlate.x + kPlate.width; ++x) {
      const std::uint32_t p = frame.At(x, y);
      EXPECT_TRUE(p == kGrey || p == kWhite) << "plate pixel (" << x << "," << y << ") is " << Hex(p);
      text = text || p == kWhite;
    }
  EXPECT_TRUE(text) << "the plate shows no text";
  EXPECT_FALSE(FirstFrameMismatches(frame, kPlate).empty()) << "the plate does not cover the maze";
}

TEST_F(Startup, EnterWithTheFocusOnAnotherWindowStartsThePlay) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  Capture first;
  ASSERT_TRUE(ShowsFirstFrame(w.geometry, first));
  ASSERT_FALSE(FirstFrameMismatches(first, kUnderPlate).empty()) << "no plate to take away";

  FocusWindow elsewhere(X(), {X().ScreenWidth() - 320, X().ScreenHeight() - 220, 300, 200});
  ASSERT_TRUE(elsewhere.TakeFocus());
  ASSERT_NE(X().FocusedWindow(), window_);
  ASSERT_TRUE(X().Key("Return"));
  // The key went to the other window; the game saw it all the same.
  EXPECT_TRUE(elsewhere.WaitForKey("Return", true));
  EXPECT_TRUE(elsewhere.HasFocus());

  Capture c;
  const bool gone = WaitUntil([&] {
    c = X().Grab(w.geometry);
    return FirstFrameMismatches(c, kUnderPlate).empty();
  });
  c.SaveArtefact("after-enter");
  EXPECT_TRUE(gone) << "the plate is still up:" << FirstFrameMismatches(c, kUnderPlate);
}


TEST_F(Startup, InPlayThePlayerMovesOnePixelATick) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  ASSERT_TRUE(X().Key("Return"));

  // The player's box is one pixel up and left of its yellow body's corner.
  auto playerBox = [&](const Capture& c) -> std::optional<std::pair<int, int>> {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (c.At(x, y) == 0xFFFF00) return std::make_pair(x - 1, y - 1);
    return std::nullopt;
  };
  using Clock = std::chrono::steady_clock;
  std::optional<std::pair<Clock::time_point, std::pair<int, int>>> previous;
  std::vector<int> steps;  // pixels moved between two samples closer than a tick
  Capture inPlay;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (steps.size() < 12 && Clock::now() < deadline) {
    const Capture c = X().Grab(w.geometry);
    const auto now = Clock::now();
    const auto box = playerBox(c);
    if (!box) continue;
    if (previous && previous->second != *box) {
      // Only a change seen within less than a tick of the sample before it
      // is judged: no second tick can have fallen between the two.
      if (now - previous->first < std::chrono::milliseconds(60)) {
        steps.push_back(std::abs(box->first - previous->second.first) + std::abs(box->second - previous->second.second));
      }
      inPlay = c;
    }
    previous = std::make_pair(now, *box);
  }
  ASSERT_GE(steps.size(), 5u) << "too few moves seen closely enough to judge";
  inPlay.SaveArtefact("in-play");
  for (int s : steps) EXPECT_EQ(s, 1) << "the player jumped";
}

}  // namespace
