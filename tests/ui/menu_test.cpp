// The menu form and the window's mouse with no game behind them: this program
// links the menu's library alone, so it stops building the day the menu
// reaches into the game for anything more than its owner's two calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/forms.h"
#include "core/menu.h"
#include "support/files.h"
#include "host/test/test_host.h"
#include "support/seams.h"
#include "ui/Form1_mouse.h"
#include "ui/frmMenu.h"

namespace {

// What the owner saw at each speed call: the mode, the two check marks then,
// and whether the game's timer was running.
struct SpeedCall {
  int mode;
  bool checked0, checked1, timerOn;
  bool operator==(const SpeedCall&) const = default;
};

struct MenuAlone : ::testing::Test {
  TestSeams seams;
  core::Window game{"Form1"};
  core::Timer timer;
  std::vector<SpeedCall> calls;
  frmMenu menu{frmMenu::Owner{
      .SetSpeed = [this](int mode) { calls.push_back({mode, menu.h_c[0].Checked, menu.h_c[1].Checked, timer.Enabled()}); },
      .ReadPlace = [] { return frmMenu::Place{450, -150}; },
  }};

};

TEST_F(MenuAlone, ASpeedItemMarksItselfBeforeItAsksTheOwnerAndNoOtherIndexDoesAnything) {
  struct Case {
    int index;
    std::vector<SpeedCall> calls;
    bool checked0, checked1;
  };
  // Each case starts with the advanced mode marked.
  const Case cases[] = {
      {0, {{0, true, false, false}}, true, false},
      {1, {{1, false, true, false}}, false, true},
      {2, {}, false, true},
      {-1, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    menu.MarkSpeed(1);
    calls.clear();
    menu.h_c_Click(c.index);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(menu.h_c[0].Checked, c.checked0);
    EXPECT_EQ(menu.h_c[1].Checked, c.checked1);
  }
}

TEST_F(MenuAlone, APressThatPicksASpeedAsksTheOwnerWhileTheTimerIsOff) {
  seams.host.choosePopup = [&](host::Window& owner, const std::vector<host::MenuEntry>& entries) {
    EXPECT_EQ(&owner, game.HostWindow());
    EXPECT_EQ(entries.size(), menu.mpop.Children.size());
    return host::test::EntryId(entries, {"モード", "上級"});
  };
  timer.SetEnabled(true);
  Form1_MouseDown(game, timer, menu, core::vbRightButton);
  EXPECT_EQ(calls, (std::vector<SpeedCall>{{1, false, true, false}}));
  EXPECT_TRUE(timer.Enabled());
}

TEST_F(MenuAlone, UnloadingWritesTheOwnersPlaceAndUnloadsTheOtherForms) {
  EXPECT_THROW(core::Unload(menu), host::test::ProgramEnded);
  EXPECT_EQ(support::ReadBytes(seams.folder / "quibbet.ini"), "[Data]\r\nX=450\r\nY=-150\r\n");
  EXPECT_FALSE(game.Loaded());
}

}  // namespace
