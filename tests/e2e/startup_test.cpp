// The game as it stands after start-up, seen from the X server: its window,
// where it stands, the first frame on the screen, and the global key state.
// The first frame is worked out from the built-in pictures (game_frame.h).
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"
#include "support/cases.h"
#include "support/files.h"

// X11's headers define macros that clash with the harness's: they come last.
#include <X11/Xlib.h>

namespace {

using namespace e2e;
using namespace e2e::game;

class Startup : public GameTest {
 protected:
  // Lays a black window over the game's until it shows, then takes it away:
  // over everything, the always-on-top game too, as no manager stacks it.
  // False when it never showed over the game.
  bool CoverAndUncover(const Rect& at) {
    Display* d = X().Dpy();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    const ::Window cover = XCreateWindow(d, DefaultRootWindow(d), at.x - 4, at.y - 4, kSize + 8, kSize + 8, 0,
                                         CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    // Column 0 is the form's own grey in every frame, never black.
    const bool covered = WaitUntil([&] { return X().Grab(at).At(0, kSize / 2) == 0; });
    XDestroyWindow(d, cover);
    XSync(d, False);
    return covered;
  }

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
  EXPECT_EQ(w.legacyTitle, "Form1");
  EXPECT_TRUE(w.viewable) << w;
  EXPECT_EQ(w.geometry.width, kSize) << w;
  EXPECT_EQ(w.geometry.height, kSize) << w;
  EXPECT_FALSE(w.Decorated()) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_ABOVE")) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_SKIP_TASKBAR")) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_SKIP_PAGER")) << w;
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
  *os << c.name << ": " << support::Escaped(c.ini);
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

// The server keeps no copy of a window's pixels: once something has lain over
// the game, the game must show its frame again by itself.
TEST_F(Startup, AfterAWindowOverItGoesTheFrameIsShownAgain) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  Capture before;
  ASSERT_TRUE(ShowsFirstFrame(w.geometry, before));

  EXPECT_TRUE(CoverAndUncover(w.geometry)) << "never covered";

  Capture after;
  const bool shown = WaitUntil([&] {
    after = X().Grab(w.geometry);
    return after.pixels == before.pixels;
  });
  after.SaveArtefact("uncovered");
  EXPECT_TRUE(shown) << "the frame did not come back:" << FirstFrameMismatches(after, {0, 0, kSize, kSize}, kPlate);
}

// In play each frame puts only what changed since the one before: the walls
// never change, so after a window over the game has gone they come back only
// if the whole frame is put again.
TEST_F(Startup, InPlayAfterAWindowOverItGoesTheWholeMazeIsShownAgain) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = Settled();
  Capture first;
  ASSERT_TRUE(ShowsFirstFrame(w.geometry, first));
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return FirstFrameMismatches(X().Grab(w.geometry), kUnderPlate).empty(); }))
      << "the play did not start";

  EXPECT_TRUE(CoverAndUncover(w.geometry)) << "never covered";

  // A figure may stand over a wall's pixel and a plate over the middle; the
  // rest of every wall, and the form's own column 0, show as at the start.
  const auto mazeMismatches = [](const Capture& c) {
    std::ostringstream out;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (!(IsWall(x, y) || x == 0) || Inside(kPlate, x, y)) continue;
        const std::uint32_t p = c.At(x, y);
        if (!IsWall(x, y)) {
          if (p != FirstFramePixel(x, y)) out << " (" << x << "," << y << ") is " << Hex(p);
          continue;
        }
        if (p != WallPixel(x, y) && p != kYellow && p != kMagenta)
          out << " (" << x << "," << y << ") is " << Hex(p);
      }
    return out.str();
  };
  Capture after;
  const bool shown = WaitUntil([&] {
    after = X().Grab(w.geometry);
    return mazeMismatches(after).empty();
  });
  after.SaveArtefact("uncovered-in-play");
  EXPECT_TRUE(shown) << "the maze did not come back:" << mazeMismatches(after);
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

  // A move between two reads is judged only when both were taken within
  // less than a tick (80 ms), from the start of the first read to the end of
  // the second: no second tick can have fallen between them. Reads slowed by
  // a busy machine are not judged, and the test reads on until it has judged
  // enough moves.
  struct Sample {
    Clock::time_point began;
    std::pair<int, int> body;
  };
  std::optional<Sample> previous;
  std::vector<int> steps;  // pixels moved between two reads closer than a tick
  int reads = 0;
  Capture inPlay;
  const bool judged = WaitUntil(
      [&] {
        const auto began = Clock::now();
        const Capture c = X().Grab(w.geometry);
        const auto ended = Clock::now();
        ++reads;
        const auto body = PlayerBody(c);
        if (!body) {
          previous.reset();
          return false;
        }
        if (previous && previous->body != *body && ended - previous->began < 60ms) {
          steps.push_back(std::abs(body->first - previous->body.first) +
                          std::abs(body->second - previous->body.second));
          inPlay = c;
        }
        previous = Sample{began, *body};
        return steps.size() >= 12;
      },
      30s, 1ms);
  inPlay.SaveArtefact("in-play");
  EXPECT_TRUE(judged) << "only " << steps.size() << " moves seen closely enough to judge in " << reads << " reads";
  for (int s : steps) EXPECT_EQ(s, 1) << "the player jumped";
}

// A start and an end with nothing to tell print nothing: no toolkit chatter
// about a runtime folder it had to make up or a locale it had to change,
// which a user can do nothing about. (The game's own one-line messages are
// for what went wrong.)
struct QuietStart {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> unsetEnv;
};

void PrintTo(const QuietStart& q, std::ostream* os) { *os << q.name; }

const std::vector<std::string> kOtherLocaleVariables = {"LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};

std::vector<std::string> Plus(std::vector<std::string> names, const std::string& name) {
  names.push_back(name);
  return names;
}

class Quiet : public GameTest, public ::testing::WithParamInterface<QuietStart> {};

TEST_P(Quiet, AStartAndAnEndPrintNothing) {
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = GetParam().env, .unsetEnv = GetParam().unsetEnv}));
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return X().Grab(Settled().geometry).At(3, 3) != kYellow; }))
      << "the player never left its start box";
  ASSERT_TRUE(X().Ping(window_));
  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsCleanly());
  EXPECT_EQ(game_->Stdout(), "");
  EXPECT_EQ(game_->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Starts, Quiet,
    ::testing::Values(QuietStart{"WithItsRuntimeFolder", {{"LANG", "C.UTF-8"}}, kOtherLocaleVariables},
                      QuietStart{"WithoutXdgRuntimeDir", {{"LANG", "C.UTF-8"}}, Plus(kOtherLocaleVariables, "XDG_RUNTIME_DIR")},
                      QuietStart{"WithNoLocaleSet", {}, Plus(kOtherLocaleVariables, "LANG")}),
    [](const auto& info) { return std::string(info.param.name); });

// What the toolkit says that the user can act on is still said: a runtime
// folder that others may read.
class ToolkitWarnings : public GameTest {};

TEST_F(ToolkitWarnings, OneTheUserCanActOnIsShown) {
  support::ScratchDir runtime("quibbet-runtime");
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}}}));
  ASSERT_TRUE(X().Ping(window_));
  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsCleanly());
  EXPECT_EQ(game_->Stderr(), "QStandardPaths: wrong permissions on runtime directory " + runtime.path().string() +
                                 ", 0755 instead of 0700\n");
}

}  // namespace
