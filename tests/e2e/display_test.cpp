// The game and its display: an X server that goes away under it, a bare
// server that ends with its last client, and a display scaled up by Qt.
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"

// X11's headers define macros that clash with the harness's: they come last.
#include <X11/Xlib.h>

namespace {

using namespace e2e;
using namespace e2e::game;

// The game on a display that changes under it.
class GameOnDisplay : public GameTest {
 protected:
  // Starts the game's own copy and waits for its window at its full size
  // (`scale` device pixels per window pixel) to show the first frame.
  void StartGame(const std::map<std::string, std::string>& env = {}, int scale = 1) {
    ASSERT_NO_FATAL_FAILURE(GameTest::StartGame({.env = env, .scale = scale}));
    Capture c;
    const Rect whole{0, 0, kSize, kSize};
    const bool drawn = WaitUntil([&] {
      at_ = X().Describe(window_).geometry;
      c = X().Grab(at_);
      return FirstFrameMismatches(c, whole, kPlate, scale).empty();
    });
    c.SaveArtefact("first-frame", 8 / scale);
    ASSERT_TRUE(drawn) << "the first frame differs:" << FirstFrameMismatches(c, whole, kPlate, scale);
  }

  // Enter, and the plate goes.
  void StartPlay(int scale = 1) {
    ASSERT_TRUE(X().Key("Return"));
    Capture c;
    const bool gone = WaitUntil([&] {
      c = X().Grab(at_);
      return FirstFrameMismatches(c, kUnderPlate, {}, scale).empty();
    });
    ASSERT_TRUE(gone) << "the plate is still up:" << FirstFrameMismatches(c, kUnderPlate, {}, scale);
  }

  Rect at_;
};

// ---------------------------------------------------------------- server gone

enum class Doing { Waiting, Playing, InTheMenu };

void PrintTo(Doing d, std::ostream* os) {
  *os << (d == Doing::Waiting ? "waiting" : d == Doing::Playing ? "playing" : "in the menu");
}

class ServerGone : public GameOnDisplay, public ::testing::WithParamInterface<Doing> {};

TEST_P(ServerGone, TheGameEndsAndDoesNotSpin) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  if (GetParam() != Doing::Waiting) {
    ASSERT_NO_FATAL_FAILURE(StartPlay());
  }
  if (GetParam() == Doing::InTheMenu) {
    // The popup runs a loop of its own inside the press handler.
    const auto spot = OpenCorridorPixel(X().Grab(at_));
    ASSERT_TRUE(spot) << "no bare corridor to press on";
    ASSERT_TRUE(X().MouseMove(at_.x + spot->first, at_.y + spot->second));
    ASSERT_TRUE(X().Click(3));
    ASSERT_TRUE(WaitForPopupMenu()) << "no popup menu opened";
  }

  const std::string display = X().DisplayName();
  const pid_t pid = game_->Pid();
  const auto before = CpuTime(pid);
  ASSERT_TRUE(before);
  X().KillServer();

  // The last CPU time read while the process was still there, reaped or not.
  Millis used = *before;
  const bool ended = WaitUntil(
      [&] {
        if (const auto now = CpuTime(pid)) used = *now;
        return !game_->Running();
      },
      5s, 5ms);
  ASSERT_TRUE(ended) << "the game still runs 5 s after its X server went away; CPU time since: "
                     << (used - *before).count() << " ms";
  const ExitStatus status = *game_->WaitForExit(0ms);
  // Ending with a complaint is right; a crash on the way out is not.
  EXPECT_TRUE(status.exited) << "the game ended by " << Describe(status) << "\n" << game_->Output();
  EXPECT_EQ(status.code, 1) << "a fatal end must not read as a clean one\n" << game_->Output();
  const std::string err = game_->Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(display), std::string::npos) << err;
  // A process that loops on a dead connection burns a whole core until the
  // deadline; one that notices and ends uses next to nothing.
  EXPECT_LT(used - *before, 1000ms) << "CPU time from the server's end to the game's";
  // The place it had is kept: the centred one, no file having been there.
  EXPECT_EQ(copy_.ReadIni(), "[Data]\r\nX=" + std::to_string(at_.x * kTwipsPerPixel) + "\r\nY=" +
                                 std::to_string(at_.y * kTwipsPerPixel) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(While, ServerGone, ::testing::Values(Doing::Waiting, Doing::Playing, Doing::InTheMenu),
                         [](const auto& info) {
                           return info.param == Doing::Waiting   ? std::string("Waiting")
                                  : info.param == Doing::Playing ? std::string("Playing")
                                                                 : std::string("InTheMenu");
                         });

// A server that goes away while the toolkit starts, a few milliseconds in
// (it talks to the server at length there, long before the window is up):
// the game ends as on a display that was never there, in one line naming it
// and with status 1, and the stored place stays as it was.
TEST(ServerGoneAtTheStart, OneLineNamesTheDisplayAndTheExitStatusIsOne) {
  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  const std::string ini = "[Data]\r\nX=1500\r\nY=3000\r\n";
  for (int ms : {10, 11, 12, 13, 14})
    for (int round = 1; round <= 4; ++round) {
      SCOPED_TRACE(std::to_string(ms) + " ms after the start, round " + std::to_string(round));
      copy.WriteIni(ini);
      XSession x({.windowManager = false});
      const auto game = x.Launch(copy.Executable(), copy.Folder());
      std::this_thread::sleep_for(Millis(ms));
      x.KillServer();
      const auto status = game->WaitForExit();
      ASSERT_TRUE(status) << "the game still runs without its server";
      EXPECT_TRUE(status->exited && status->code == 1) << "the game ended with " << Describe(*status);
      const std::string err = game->Stderr();
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find(x.DisplayName()), std::string::npos) << err;
      EXPECT_EQ(copy.ReadIni(), ini);
    }
}

// ---------------------------------------------------------------- a bare server

// Whether one of the process's threads has this name.
bool HasThread(pid_t pid, const std::string& name) {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

// An X server resets whenever its last client leaves, unless told not to (a
// bare Xvfb, a server started by xinit); this one ends there instead, so a
// start that leaves it with no client for a moment finds no server at all.
// The check that the display answers must not be that moment.
TEST(BareServer, TheGameNeverLeavesItWithNoClientOnTheWayToItsFirstFrame) {
  XSession x({.windowManager = false, .endsWithLastClient = true});
  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  const auto game = x.Launch(copy.Executable(), copy.Folder());
  // The toolkit's X reader thread runs once its connection is made; only
  // then does the test connect, or its connection would keep the server up.
  const bool started = WaitUntil(
      [&] { return HasThread(game->Pid(), "QXcbEventQueue") || !game->Running() || !x.ServerProcessRunning(); },
      kStartTimeout);
  ASSERT_TRUE(started) << "the toolkit never connected\n" << game->Output();
  ASSERT_TRUE(x.ServerProcessRunning()) << "the server ended as the game started\n" << game->Output() << x.Logs();
  ASSERT_TRUE(game->Running()) << game->Output();
  ASSERT_TRUE(x.Connect());
  const auto id = x.WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  ASSERT_TRUE(id) << "no window \"Form1\" appeared\n" << game->Output();
  Capture c;
  const bool drawn = WaitUntil([&] {
    c = x.Grab(x.Describe(*id).geometry);
    return c.area.width == kSize && FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate).empty();
  });
  EXPECT_TRUE(drawn) << "the first frame differs:" << FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate);
  game->Kill();
}

// ---------------------------------------------------------------- scaling

// The first place where a block of `scale` x `scale` device pixels, aligned
// to the window, is not one colour; empty when every block is.
std::string SplitBlock(const Capture& c, int scale) {
  for (int y = 0; y < c.area.height; y += scale)
    for (int x = 0; x < c.area.width; x += scale) {
      const std::uint32_t p = c.At(x, y);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (c.At(x + dx, y + dy) != p)
            return "the block at (" + std::to_string(x) + "," + std::to_string(y) + ") holds " + Hex(p) + " and, at (" +
                   std::to_string(x + dx) + "," + std::to_string(y + dy) + "), " + Hex(c.At(x + dx, y + dy));
    }
  return {};
}

class Scaled : public GameOnDisplay, public ::testing::WithParamInterface<int> {
 protected:
  // Lays a black window over the game's until it shows, then takes it away:
  // over everything, the always-on-top game too, as no manager stacks it.
  // False when it never showed over the game.
  bool CoverAndUncover() {
    Display* d = X().Dpy();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    const ::Window cover = XCreateWindow(d, DefaultRootWindow(d), at_.x - 4, at_.y - 4,
                                         static_cast<unsigned>(at_.width + 8), static_cast<unsigned>(at_.height + 8), 0,
                                         CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                         &a);
    XMapRaised(d, cover);
    XSync(d, False);
    // Column 0 is the form's own grey in every frame, never black.
    const bool covered = WaitUntil([&] { return X().Grab(at_).At(0, at_.height / 2) == 0; });
    XDestroyWindow(d, cover);
    XSync(d, False);
    return covered;
  }
};

TEST_P(Scaled, EveryPixelIsASquareBlockAndTheGamePlays) {
  const int scale = GetParam();
  // Launch removes Qt's scaling variables from what the test inherits; this
  // one is passed on purpose.
  ASSERT_NO_FATAL_FAILURE(StartGame({{"QT_SCALE_FACTOR", std::to_string(scale)}}, scale));
  EXPECT_EQ(at_.width, kSize * scale);
  EXPECT_EQ(at_.height, kSize * scale);
  // Centred on the screen as the program sees it: in pixels of its own, each
  // `scale` of the server's.
  EXPECT_EQ(at_.x, scale * CentredLeft(X().ScreenWidth() / scale)) << at_;
  EXPECT_EQ(at_.y, scale * CentredTop(X().WorkArea().height / scale)) << at_;

  const auto first = X().GrabSettled(at_);
  ASSERT_TRUE(first);
  // The plate too is drawn in whole pixels of the window.
  EXPECT_EQ(SplitBlock(*first, scale), "");
  EXPECT_EQ(FirstFrameMismatches(*first, {0, 0, kSize, kSize}, kPlate, scale), "");
  first->SaveArtefact("first-frame", 4);
  ASSERT_EQ(PlayerBody(*first, scale), (std::pair{2, 2}));

  ASSERT_NO_FATAL_FAILURE(StartPlay(scale));
  // Every frame of play is whole window pixels, and the player walks on
  // them, a window pixel (`scale` of the server's) at a time.
  std::pair<int, int> last{2, 2};
  int steps = 0;
  Capture c;
  std::string split;
  const bool walked = WaitUntil([&] {
    c = X().Grab(at_);
    if (split.empty()) split = SplitBlock(c, scale);
    if (const auto body = PlayerBody(c, scale); body && *body != last) {
      EXPECT_NE(body->first, -1) << "the player's body is not on a window pixel";
      last = *body;
      ++steps;
    }
    return steps >= 5;
  });
  c.SaveArtefact("in-play", 4);
  EXPECT_EQ(split, "");
  EXPECT_TRUE(walked) << "the player did not walk: " << steps << " steps seen";

  // A window laid over the game and taken away again leaves the server
  // none of its pixels there: the whole frame comes back, in whole blocks,
  // the walls that never change with it.
  ASSERT_TRUE(CoverAndUncover()) << "never covered";
  std::string missing;
  const bool back = WaitUntil([&] {
    c = X().Grab(at_);
    missing.clear();
    for (int y = 0; y < kSize && missing.empty(); ++y)
      for (int x = 0; x < kSize && missing.empty(); ++x)
        if (IsWall(x, y) && !Inside(kPlate, x, y) && c.At(x * scale, y * scale) == 0)
          missing = "the wall at (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return missing.empty() && SplitBlock(c, scale).empty();
  });
  c.SaveArtefact("uncovered", 4);
  EXPECT_TRUE(back) << "the frame did not come back whole: " << missing << SplitBlock(c, scale);
}

INSTANTIATE_TEST_SUITE_P(At, Scaled, ::testing::Values(2, 3),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

// A scale factor that is not a finite number of at least 1 (none, a fraction,
// a negative one, not a number at all) is left aside with one line: the game
// runs at one to one, and its exit stores where the window stands.
struct OddFactor {
  const char* name;
  const char* value;
};
void PrintTo(const OddFactor& f, std::ostream* os) { *os << "QT_SCALE_FACTOR=" << f.value; }

class OddScale : public GameOnDisplay, public ::testing::WithParamInterface<OddFactor> {};

TEST_P(OddScale, IsLeftAsideWithOneLineAndTheExitStoresWhereTheWindowStands) {
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame({{"QT_SCALE_FACTOR", GetParam().value}}));
  EXPECT_EQ(at_, (Rect{100, 50, kSize, kSize}));
  const std::string err = game_->Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("QT_SCALE_FACTOR"), std::string::npos) << err;

  // Moved first, so that what the exit stores is the place the window has.
  ASSERT_TRUE(X().Xdotool({"windowmove", std::to_string(window_), "300", "200"}));
  ASSERT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry == Rect{300, 200, kSize, kSize}; }))
      << X().Describe(window_);
  ASSERT_TRUE(X().Ping(window_)) << "the game did not answer";
  ASSERT_EQ(kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsCleanly());
  EXPECT_EQ(copy_.ReadIni(), "[Data]\r\nX=4500\r\nY=3000\r\n");
}

INSTANTIATE_TEST_SUITE_P(Factors, OddScale,
                         ::testing::Values(OddFactor{"Zero", "0"}, OddFactor{"NotANumber", "nan"},
                                           OddFactor{"MinusOne", "-1"}, OddFactor{"Infinite", "inf"},
                                           OddFactor{"AHalf", "0.5"}, OddFactor{"AWord", "two"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A factor of 1000 is a number the toolkit takes, and the screen cannot hold
// the window at it: the window manager gives the window a size of its own,
// and the window stands nowhere the game put it. The exit leaves the stored
// place as it was.
TEST_F(GameOnDisplay, AtAScaleTheScreenCannotHoldTheExitLeavesTheStoredPlace) {
  const std::string ini = "[Data]\r\nX=1500\r\nY=750\r\n";
  copy_.WriteIni(ini);
  game_ = X().Launch(copy_.Executable(), copy_.Folder(), {{"QT_SCALE_FACTOR", "1000"}});
  const auto id = X().WaitForWindow({.title = "Form1", .pid = game_->Pid(), .viewable = true}, kStartTimeout);
  ASSERT_TRUE(id) << "no window \"Form1\" came up\n" << game_->Output();
  window_ = *id;
  const WindowInfo shown = Settled();
  EXPECT_NE(shown.geometry.width, kSize * 1000) << shown;
  ASSERT_TRUE(X().Ping(window_)) << "the game did not answer";
  ASSERT_EQ(kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsCleanly());
  EXPECT_EQ(copy_.ReadIni(), ini);
  EXPECT_EQ(game_->Stderr(), "");
}

}  // namespace
