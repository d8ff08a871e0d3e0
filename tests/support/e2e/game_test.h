#pragma once
// A fixture that starts the test's own copy of the game on the test's X
// session and ends it with the test. Only for test programs that name the
// game (PROGRAMS quibbet), which gives them E2E_PATH_QUIBBET.
#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "art/font.h"
#include "e2e.h"
#include "game.h"

#ifndef E2E_PATH_QUIBBET
#error "game_test.h is for test programs that run the game: name it in PROGRAMS"
#endif

namespace e2e {

namespace game {
// How many white pixels the plate shows with `text` in the plate's font.
inline int PlateTextPixels(const std::u32string& text) {
  int n = 0;
  for (char32_t ch : text)
    if (const core::PixelGlyph* g = art::PlateFont().Find(ch))
      for (std::uint8_t row : g->rows) n += std::popcount(row);
  return n;
}
}  // namespace game

// How a test starts the game; the defaults are a plain start.
struct GameStart {
  std::map<std::string, std::string> env{};  // set over the session's
  int scale = 1;                           // device pixels per window pixel
  std::filesystem::path logDir{};          // empty: the copy's own folder
  std::vector<std::string> wrapper{};      // run in the game's place, the game after it
  std::vector<std::string> args{};         // the game's command line
  const XSession* shownOn = nullptr;       // where the window comes up: the test's session unless told
  std::vector<std::string> unsetEnv{};     // variables the game starts without
};

// A test of the game on a private X session. The game is the test's own
// copy, so the INI file beside it is the test's alone; at the end whatever
// still runs is ended, and on failure the game's output joins the test's.
class GameTest : public XSessionTest {
 protected:
  // Starts the game and waits for its window "Form1" to be mapped with its
  // final size; the test stops here when that never happens.
  void StartGame(const GameStart& how = {}) {
    game_ = X().Launch(copy_.Executable(), how.logDir.empty() ? copy_.Folder() : how.logDir, how.env, how.args,
                       how.wrapper, how.unsetEnv);
    const XSession& screen = how.shownOn ? *how.shownOn : X();
    const auto id = screen.WaitForWindow({.title = "Form1", .pid = game_->Pid()}, kStartTimeout);
    ASSERT_TRUE(id) << "no window \"Form1\" appeared\n" << game_->Output();
    window_ = *id;
    const int side = game::kSize * how.scale;
    ASSERT_TRUE(WaitUntil([&] {
      const WindowInfo w = screen.Describe(window_);
      return w.geometry.width == side && w.geometry.height == side;
    })) << screen.Describe(window_);
    // The window is up before start-up ends, and start-up drops the keys
    // pressed until then; it shows "Start!" just after. A key a test sends
    // earlier would be dropped. The plate is on the screen before that, with
    // the caption the form was designed with, and a window mapped but not
    // yet painted shows whatever the server had there: only the plate's grey
    // with the white of "Start!" tells that start-up is over.
    const Rect at = screen.Describe(window_).geometry;
    const bool onScreen = at.x >= 0 && at.y >= 0 && at.x + at.width <= screen.ScreenWidth() &&
                          at.y + at.height <= screen.ScreenHeight();
    if (onScreen) {
      const int startText = game::PlateTextPixels(U"Start!") * how.scale * how.scale;
      ASSERT_TRUE(WaitUntil([&] {
        const Capture c = screen.Grab(at);
        int text = 0;
        for (int y = game::kPlate.y * how.scale; y < (game::kPlate.y + game::kPlate.height) * how.scale; ++y)
          for (int x = game::kPlate.x * how.scale; x < (game::kPlate.x + game::kPlate.width) * how.scale; ++x) {
            const std::uint32_t p = c.At(x, y);
            if (p != game::kGrey && p != game::kWhite) return false;
            text += p == game::kWhite;
          }
        return text == startText;
      })) << "start-up never showed \"Start!\"";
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
