#pragma once
// A fixture that starts the test's own copy of the game on the test's X
// session and ends it with the test. Only for test programs that name the
// game (PROGRAMS quibbet), which gives them E2E_PATH_QUIBBET.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e.h"
#include "game.h"

#ifndef E2E_PATH_QUIBBET
#error "game_test.h is for test programs that run the game: name it in PROGRAMS"
#endif

namespace e2e {

// How a test starts the game; the defaults are a plain start.
struct GameStart {
  std::map<std::string, std::string> env{};  // set over the session's
  int scale = 1;                           // device pixels per window pixel
  std::filesystem::path logDir{};          // empty: the copy's own folder
  std::vector<std::string> wrapper{};      // run in the game's place, the game after it
};

// A test of the game on a private X session. The game is the test's own
// copy, so the INI file beside it is the test's alone; at the end whatever
// still runs is ended, and on failure the game's output joins the test's.
class GameTest : public XSessionTest {
 protected:
  // Starts the game and waits for its window "Form1" to be mapped with its
  // final size; the test stops here when that never happens.
  void StartGame(const GameStart& how = {}) {
    game_ = X().Launch(copy_.Executable(), how.logDir.empty() ? copy_.Folder() : how.logDir, how.env, {},
                       how.wrapper);
    const auto id = X().WaitForWindow({.title = "Form1", .pid = game_->Pid()}, kStartTimeout);
    ASSERT_TRUE(id) << "no window \"Form1\" appeared\n" << game_->Output();
    window_ = *id;
    const int side = game::kSize * how.scale;
    ASSERT_TRUE(WaitUntil([&] {
      const WindowInfo w = X().Describe(window_);
      return w.geometry.width == side && w.geometry.height == side;
    })) << X().Describe(window_);
    // The window is up before start-up ends, and start-up drops the keys
    // pressed until then; it draws the maze, then shows the plate. A key a
    // test sends before the plate covers the maze's walls would be dropped.
    // (A window not painted yet shows no walls at all, under the plate or
    // elsewhere.)
    const Rect at = X().Describe(window_).geometry;
    const bool onScreen = at.x >= 0 && at.y >= 0 && at.x + at.width <= X().ScreenWidth() &&
                          at.y + at.height <= X().ScreenHeight();
    if (onScreen) {
      const Rect plate{game::kPlate.x * how.scale, game::kPlate.y * how.scale, game::kPlate.width * how.scale,
                       game::kPlate.height * how.scale};
      ASSERT_TRUE(WaitUntil([&] {
        const Capture c = X().Grab(at);
        bool wallsOutside = false;
        for (int y = 0; y < c.area.height; ++y)
          for (int x = 0; x < c.area.width; ++x) {
            if (c.At(x, y) != game::kSilver) continue;
            if (game::Inside(plate, x, y)) return false;
            wallsOutside = true;
          }
        return wallsOutside;
      })) << "start-up never showed its plate over the maze";
    }
  }

  // The game's window once the window manager has stopped moving it.
  WindowInfo Settled(XSession::Still what = XSession::Still::Both) { return X().WaitUntilStill(window_, what); }

  // Whether the game has ended by itself, with success, before the deadline.
  ::testing::AssertionResult EndsCleanly() {
    const auto status = game_->WaitForExit();
    if (!status) return ::testing::AssertionFailure() << "the game is still running";
    if (!status->Ok()) return ::testing::AssertionFailure() << "the game ended with " << Describe(*status);
    return ::testing::AssertionSuccess();
  }

  // Waits for a popup menu of the game's to come up: an override-redirect
  // window of its own, which Qt names after the program.
  bool WaitForPopupMenu() {
    return WaitUntil([&] {
      for (WindowId w : X().FindWindows({.title = copy_.Executable().filename().string(), .pid = game_->Pid()}))
        if (X().Describe(w).overrideRedirect) return true;
      return false;
    });
  }

  void TearDown() override {
    if (game_) {
      game_->Kill();
      if (HasFailure()) std::cerr << game_->Output();
    }
    XSessionTest::TearDown();
  }

  ProgramCopy copy_{ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET)};
  std::unique_ptr<Process> game_;
  WindowId window_ = 0;
};

}  // namespace e2e
