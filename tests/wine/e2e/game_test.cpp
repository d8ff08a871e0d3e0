// The game itself, quibbet.exe, under Wine, seen from the X server as the
// Linux build's end-to-end tests see the Linux program: its window, its place
// and its first frame pixel for pixel, the keys (sent by a Windows program of
// its own through SendInput, and typed on the X side with the window
// focused), the menu's speed and its mark, the version dialog, and the ways
// it ends: the menu's exit and the session's end save the place in twips, a
// double-click saves nothing. Every expected value comes from the rules and
// the art (tests/support/e2e/game.h, game_frame.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "art/font.h"
#include "support/e2e/game.h"
#include "support/e2e/game_frame.h"
#include "wine_run.h"

// Xlib's macros clash with the names above: it comes last.
#include <X11/Xlib.h>

namespace e2e {
namespace {

using namespace e2e::game;

struct Spot {
  int x, y;  // in the window
};
// Stage 1's maze at start-up: a corridor below the plate's band, whose
// presses reach the form.
constexpr Spot kCorridor{3, 19};

constexpr int kDialogWidth = 3945 / kTwipsPerPixel, kDialogHeight = 1125 / kTwipsPerPixel;

// How many white pixels the plate shows with `text` in the plate's font.
int PlateTextPixels(const std::u32string& text) {
  int n = 0;
  for (char32_t ch : text)
    if (const core::PixelGlyph* g = art::PlateFont().Find(ch))
      for (std::uint8_t row : g->rows) n += std::popcount(row);
  return n;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\r' ? "\\r" : c == '\n' ? "\\n\n" : std::string(1, c);
  return out;
}

std::string PlaceFile(const Rect& at) {
  return "[Data]\r\nX=" + std::to_string(at.x * kTwipsPerPixel) + "\r\nY=" + std::to_string(at.y * kTwipsPerPixel) +
         "\r\n";
}

// Which of the two items of a menu window shows a mark in the margin left
// of its caption: 0 the first, 1 the second, -1 neither or both. Each row is
// compared with its own ground, which a highlighted row has too.
int MarkedRow(const Capture& menu) {
  const int w = menu.area.width, half = menu.area.height / 2;
  int marked = -1;
  for (int row = 0; row < 2; ++row) {
    int ink = 0;
    for (int y = row * half + 3; y < (row + 1) * half - 3; ++y) {
      const std::uint32_t ground = menu.At(w - 5, y);
      for (int x = 3; x < 16; ++x) ink += menu.At(x, y) != ground;
    }
    if (ink == 0) continue;
    if (marked != -1) return -1;
    marked = row;
  }
  return marked;
}

class WineGame : public testing::Test {
 protected:
  // Starts the test's own copy of the game and waits until start-up is over:
  // its window 32 x 32 and still, the plate showing "Start!".
  void StartGame(const std::vector<std::string>& args = {}) {
    game_ = wine.Start(copy_.Executable(), copy_.Folder(), args);
    const auto w = wine.WaitForWindow(*game_, "Form1", kStartTimeout);
    ASSERT_TRUE(w) << "no window \"Form1\" appeared\n" << game_->Output();
    window_ = w->id;
    ASSERT_TRUE(WaitUntil([&] {
      const Rect g = X().Describe(window_).geometry;
      return g.width == kSize && g.height == kSize;
    })) << X().Describe(window_);
    place_ = X().WaitUntilStill(window_).geometry;
    const int startText = PlateTextPixels(U"Start!");
    ASSERT_TRUE(WaitUntil([&] {
      const Capture c = X().Grab(place_);
      int text = 0;
      for (int y = kPlate.y; y < kPlate.y + kPlate.height; ++y)
        for (int x = kPlate.x; x < kPlate.x + kPlate.width; ++x) {
          const std::uint32_t p = c.At(x, y);
          if (p != kGrey && p != kWhite) return false;
          text += p == kWhite;
        }
      return text == startText;
    })) << "start-up never showed \"Start!\"";
  }

  XSession& X() { return wine.X(); }

  // The key helper with these arguments, to its end: its exit status, or -1
  // when it did not end.
  int Helper(const std::vector<std::string>& args, std::string* out = nullptr) {
    auto helper = wine.Start(sendKeys_, logs_.path(), args);
    const auto status = helper->WaitForExit();
    if (out) *out = helper->Stdout();
    if (!status || !status->exited) return -1;
    return status->code;
  }

  // The game's window has the keyboard: Wine passes keys on to its programs
  // only while one of its windows has the focus.
  void Focus() {
    ASSERT_TRUE(X().Xdotool({"windowactivate", "--sync", std::to_string(window_)}));
    ASSERT_TRUE(WaitUntil([&] { return X().ActiveWindow() == window_; })) << "the game never got the focus";
  }

  // The pointer on a spot of the window. (A move to where the pointer
  // already is would wait for a motion that never comes.)
  void PointAt(const Spot& s) {
    Display* d = X().Dpy();
    ::Window root = 0, child = 0;
    int rx = -1, ry = -1, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    if (rx == place_.x + s.x && ry == place_.y + s.y) return;
    ASSERT_TRUE(X().MouseMove(place_.x + s.x, place_.y + s.y));
  }

  // The game's menus that are up: mapped windows of its own that the window
  // manager does not manage, left first.
  std::vector<WindowInfo> Popups() {
    std::vector<WindowInfo> found;
    Display* d = X().Dpy();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
      const WindowInfo w = X().Describe(children[i]);
      if (w.overrideRedirect && w.viewable && w.pid == game_->Pid() && w.geometry.width > 1) found.push_back(w);
    }
    if (children) XFree(children);
    std::sort(found.begin(), found.end(),
              [](const WindowInfo& a, const WindowInfo& b) { return a.geometry.x < b.geometry.x; });
    return found;
  }
  bool WaitForPopups(std::size_t n) {
    return WaitUntil([&] { return Popups().size() == n; });
  }

  // The menu at the corridor, with its first item chosen by the keyboard
  // (the pointer may stand on any of them as it opens).
  void OpenMenu() {
    ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
    ASSERT_TRUE(X().Click(3));
    ASSERT_TRUE(WaitForPopups(1)) << Popups().size() << " menus up";
    ASSERT_TRUE(X().Key("Home"));  // モード
  }

  // The mode submenu's marked item: 0 通常, 1 上級.
  std::optional<int> MarkedSpeed() {
    if (!X().Key("Right") || !WaitForPopups(2)) return std::nullopt;
    const auto shot = X().GrabSettled(Popups()[1].geometry);
    if (!shot) return std::nullopt;
    return MarkedRow(*shot);
  }

  ::testing::AssertionResult EndsCleanly() {
    const auto status = game_->WaitForExit();
    if (!status) return ::testing::AssertionFailure() << "the game is still running";
    if (!status->Ok()) return ::testing::AssertionFailure() << "the game ended with " << Describe(*status);
    return ::testing::AssertionSuccess();
  }

  void TearDown() override {
    if (game_) {
      game_->Kill();
      if (HasFailure()) std::cerr << game_->Output();
    }
  }

  WineRun wine;
  support::ScratchDir logs_{"quibbet-wine-game"};
  ProgramCopy copy_{BuiltProgram("QUIBBET_WINE_GAME")};
  const std::filesystem::path sendKeys_ = BuiltProgram("QUIBBET_WINE_SEND_KEYS");
  std::unique_ptr<Process> game_;
  WindowId window_ = 0;
  Rect place_;
};

// ---------------------------------------------------------------- the window

TEST_F(WineGame, OneBorderlessWindowAboveTheOthersOffTheTaskbarAtTheStoredPlaceShowsTheFirstFrame) {
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const WindowInfo w = X().Describe(window_);
  EXPECT_EQ(w.geometry, (Rect{100, 50, kSize, kSize})) << w;
  EXPECT_EQ(w.title, "Form1");
  EXPECT_FALSE(w.overrideRedirect) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_ABOVE")) << w;
  EXPECT_TRUE(w.HasState("_NET_WM_STATE_SKIP_TASKBAR")) << w;
  EXPECT_FALSE(w.Decorated()) << w;
  EXPECT_EQ(w.frameGeometry, w.geometry) << w;
  EXPECT_EQ(X().FindWindows({.title = "Form1", .pid = game_->Pid()}).size(), 1u);
  Capture c;
  EXPECT_TRUE(WaitUntil([&] {
    c = X().Grab(w.geometry);
    return FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate).empty();
  })) << "the first frame differs:" << FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate);
  // Waiting for a start changes nothing, and the file stays as it was.
  EXPECT_EQ(copy_.ReadIni(), "[Data]\r\nX=1500\r\nY=750\r\n");
}

// Without a stored place, or with one where not a pixel of the window would
// show on any monitor, the window stands in the middle of the work area; the
// file keeps what it says until the next exit.
TEST_F(WineGame, WithoutAPlaceOrWithOneOnNoMonitorTheWindowIsCentred) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"no file", std::nullopt},
      {"right of and below every monitor", "[Data]\r\nX=150000\r\nY=120000\r\n"},
      {"left of and above every monitor", "[Data]\r\nX=-1500\r\nY=-1500\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(copy_.IniPath());
    if (c.file) copy_.WriteIni(*c.file);
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // The primary monitor's width, and the height that panels leave.
    EXPECT_EQ(place_, (Rect{CentredLeft(X().ScreenWidth()), CentredTop(X().WorkArea().height), kSize, kSize}));
    EXPECT_EQ(copy_.IniExists(), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(copy_.ReadIni(), *c.file);
    }
    game_->Kill();
  }
}

// ---------------------------------------------------------------- keys

// Keys reach the game while its window has the focus, sent as a keyboard
// would by another Windows program (SendInput) or typed on the X side:
// Enter starts the play, an arrow held turns the player.
class Keys;
struct KeysBy {
  const char* label;
  bool (Keys::*send)(const std::string& step);  // "+UP", "-UP", "RETURN"
};

class Keys : public WineGame, public testing::WithParamInterface<KeysBy> {
 public:
  bool SendByHelper(const std::string& step) { return Helper({step}) == 0; }
  bool SendByXdotool(const std::string& step) {
    const bool down = step[0] == '+', up = step[0] == '-';
    const std::string name = down || up ? step.substr(1) : step;
    const std::string keysym = name == "RETURN" ? "Return" : name == "UP" ? "Up" : name;
    if (down) return X().KeyDown(keysym);
    if (up) return X().KeyUp(keysym);
    return X().Key(keysym);
  }

 protected:
  bool Send(const std::string& step) { return (this->*GetParam().send)(step); }
};

TEST_P(Keys, EnterStartsThePlayAndAnArrowTurnsThePlayer) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(Focus());
  ASSERT_TRUE(Send("RETURN"));
  Capture c;
  ASSERT_TRUE(WaitUntil([&] {
    c = X().Grab(place_);
    return FirstFrameMismatches(c, kUnderPlate).empty();
  })) << "Enter did not take the plate away:" << FirstFrameMismatches(c, kUnderPlate);
  // Left alone the player goes down the left column from its start box, a
  // pixel a tick, and never turns back there: only the arrow does.
  std::optional<std::pair<int, int>> first;
  ASSERT_TRUE(WaitUntil([&] {
    const auto b = PlayerBody(X().Grab(place_));
    if (b && !first) first = b;
    return b && first && b->first == first->first && b->second >= first->second + 4;
  })) << "the player did not go down the left column";
  ASSERT_TRUE(Send("+UP"));
  std::optional<std::pair<int, int>> last;
  EXPECT_TRUE(WaitUntil([&] {
    const auto b = PlayerBody(X().Grab(place_));
    // Two reads in a row a step or so apart, up the same column (a lost
    // life's return to the start box is a jump, not a step).
    const bool up = b && last && b->first == first->first && last->first == first->first &&
                    last->second - b->second >= 1 && last->second - b->second <= 3;
    if (b) last = b;
    return up;
  })) << "the player did not turn back up";
  ASSERT_TRUE(Send("-UP"));
  EXPECT_TRUE(game_->Running());
}

INSTANTIATE_TEST_SUITE_P(By, Keys,
                         testing::Values(KeysBy{"SendInputFromAnotherProgram", &Keys::SendByHelper},
                                         KeysBy{"TypedOnTheXSide", &Keys::SendByXdotool}),
                         [](const testing::TestParamInfo<KeysBy>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- the menu and the dialog

TEST_F(WineGame, TheMenusSpeedChoiceMovesTheRadioMark) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  EXPECT_EQ(MarkedSpeed(), 0) << "通常 is not the one marked at the start";
  ASSERT_TRUE(X().Key("Down"));  // from 通常, where the submenu opens, to 上級
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitForPopups(0));
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  EXPECT_EQ(MarkedSpeed(), 1) << "上級 is not the one marked after it was chosen";
  ASSERT_TRUE(X().Key("Return"));  // 通常, where the submenu opens
  ASSERT_TRUE(WaitForPopups(0));
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  EXPECT_EQ(MarkedSpeed(), 0) << "通常 is not marked again";
  ASSERT_TRUE(X().Key("Escape"));
  ASSERT_TRUE(X().Key("Escape"));
  ASSERT_TRUE(WaitForPopups(0));
  EXPECT_TRUE(game_->Running());
}

TEST_F(WineGame, TheVersionDialogSaysTheNameAndTheVersionAboveTheGameAndClosesWithEnter) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  ASSERT_TRUE(X().Key("Down"));    // バージョン情報
  ASSERT_TRUE(X().Key("Return"));
  const auto dialog = X().WaitForWindow({.title = "バージョン情報", .pid = game_->Pid()});
  ASSERT_TRUE(dialog) << "no dialog \"バージョン情報\" appeared";
  ASSERT_TRUE(WaitForPopups(0));
  // Centred frame and all once it stands still.
  WaitUntil([&] {
    const Rect f = X().Describe(*dialog).frameGeometry;
    return std::abs(f.x - (X().ScreenWidth() - f.width) / 2) <= 1 &&
           std::abs(f.y - (X().ScreenHeight() - f.height) / 2) <= 1;
  });
  const WindowInfo d = X().WaitUntilStill(*dialog);
  EXPECT_EQ(d.geometry.width, kDialogWidth) << d;
  EXPECT_EQ(d.geometry.height, kDialogHeight) << d;
  EXPECT_TRUE(d.Decorated()) << d;
  const Rect f = d.frameGeometry;
  EXPECT_LE(std::abs(f.x - (X().ScreenWidth() - f.width) / 2), 1) << d;
  EXPECT_LE(std::abs(f.y - (X().ScreenHeight() - f.height) / 2), 1) << d;
  EXPECT_TRUE(d.HasState("_NET_WM_STATE_ABOVE")) << d;
  EXPECT_TRUE(d.HasState("_NET_WM_STATE_SKIP_TASKBAR")) << d;
  const auto stacking = X().ClientStacking();
  const auto dialogAt = std::find(stacking.begin(), stacking.end(), *dialog);
  const auto gameAt = std::find(stacking.begin(), stacking.end(), window_);
  ASSERT_NE(dialogAt, stacking.end());
  ASSERT_NE(gameAt, stacking.end());
  EXPECT_GT(dialogAt, gameAt) << "the dialog is under the game window";

  // Its texts as the system holds them: the two lines and the button.
  std::string texts;
  ASSERT_EQ(Helper({"--texts", "バージョン情報"}, &texts), 0);
  EXPECT_EQ(texts, "Static\tQuibbet\nStatic\tVersion " QUIBBET_VERSION "\nButton\tOK\n");

  ASSERT_TRUE(X().Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return X().FindWindows({.title = "バージョン情報", .pid = game_->Pid()}).empty(); }));
  EXPECT_TRUE(game_->Running());
}

// ---------------------------------------------------------------- the end

// The command line's place for this run, so that the place saved is the
// window's own and not the file's read back.
const std::vector<std::string> kAtCommandLinePlace = {"-geometry", "+200+120"};

TEST_F(WineGame, ExitThroughTheMenuSavesXAndYInTwipsAndKeepsTheOtherLines) {
  copy_.WriteIni("[Other]\r\nName=keep\r\n[Data]\r\nX=1500\r\nY=750\r\nZ=1\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame(kAtCommandLinePlace));
  ASSERT_EQ(place_, (Rect{200, 120, kSize, kSize}));
  ASSERT_NO_FATAL_FAILURE(OpenMenu());
  for (const char* key : {"Down", "Down", "Return"}) ASSERT_TRUE(X().Key(key));  // 終了
  ASSERT_TRUE(EndsCleanly());
  EXPECT_EQ(Printable(copy_.ReadIni()), Printable("[Other]\r\nName=keep\r\n[Data]\r\nX=3000\r\nY=1800\r\nZ=1\r\n"));
}

TEST_F(WineGame, ADoubleClickQuitsAndSavesNothing) {
  const std::string ini = "[Data]\r\nX=1500\r\nY=750\r\n";
  copy_.WriteIni(ini);
  ASSERT_NO_FATAL_FAILURE(StartGame(kAtCommandLinePlace));
  ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
  ASSERT_TRUE(X().Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(EndsCleanly());
  EXPECT_EQ(Printable(copy_.ReadIni()), Printable(ini));
}

// Windows asks every program at a logoff (WM_QUERYENDSESSION) and then tells
// it the session ends (WM_ENDSESSION): the game saves its place as the
// menu's exit does, and ends.
TEST_F(WineGame, TheSessionsEndSavesThePlace) {
  ASSERT_NO_FATAL_FAILURE(StartGame(kAtCommandLinePlace));
  ASSERT_EQ(Helper({"--end-session", "Form1"}), 0) << "the game said no to the end of the session";
  ASSERT_TRUE(EndsCleanly());
  EXPECT_EQ(Printable(copy_.ReadIni()), Printable(PlaceFile(place_)));
  EXPECT_EQ(place_, (Rect{200, 120, kSize, kSize}));
}

}  // namespace
}  // namespace e2e
