// The Windows floor (bench/win32/floor.cpp) under Wine, seen from the X
// server: the harness's own proof that a Win32 program's window, its place,
// its window manager state and its pixels read back as the program made
// them, and that the window manager's close reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "support/e2e/floor_picture.h"
#include "support/files.h"
#include "wine_run.h"

namespace e2e {
namespace {

// The tick whose picture the capture shows whole, if any: the picture comes
// round again every 64 ticks.
std::optional<int> TickShown(const Capture& shot) {
  for (int t = 0; t < win32_floor::kCells * win32_floor::kCells; ++t) {
    const win32_floor::Frame want = win32_floor::FrameAt(t);
    if (std::equal(want.begin(), want.end(), shot.pixels.begin(), shot.pixels.end())) return t;
  }
  return std::nullopt;
}

class WineFloor : public testing::Test {
 protected:
  WineRun wine;
  support::ScratchDir logs{"quibbet-wine-floor"};
  const std::filesystem::path floor = BuiltProgram("QUIBBET_WINE_FLOOR");
};

TEST_F(WineFloor, WindowIsA32x32TopmostToolWindowAtItsPlace) {
  auto program = wine.Start(floor, logs.path(), {"140", "90"});
  const auto window = wine.WaitForWindow(*program, "Floor");
  ASSERT_TRUE(window) << program->Output();
  EXPECT_EQ(window->geometry, (Rect{140, 90, 32, 32})) << *window;
  EXPECT_TRUE(window->viewable);
  // Managed by the window manager, which keeps it above the others and off
  // the task bar, and draws nothing around it.
  EXPECT_FALSE(window->overrideRedirect) << *window;
  EXPECT_TRUE(window->HasState("_NET_WM_STATE_ABOVE")) << *window;
  EXPECT_TRUE(window->HasState("_NET_WM_STATE_SKIP_TASKBAR")) << *window;
  EXPECT_FALSE(window->Decorated()) << *window;
  EXPECT_EQ(window->frameGeometry, window->geometry) << *window;
}

// Whichever tick is on the screen, the frame is exactly the picture of one
// tick: every pixel as the program put it, nothing blended or scaled.
TEST_F(WineFloor, FrameIsThePictureAsPut) {
  auto program = wine.Start(floor, logs.path(), {"300", "200"});
  const auto window = wine.WaitForWindow(*program, "Floor");
  ASSERT_TRUE(window) << program->Output();
  ASSERT_EQ(window->geometry.width, win32_floor::kSize);
  ASSERT_EQ(window->geometry.height, win32_floor::kSize);
  std::string last;
  ASSERT_TRUE(WaitUntil([&] {
    const auto shot = wine.X().GrabSettled(window->geometry);
    if (!shot) return false;
    if (TickShown(*shot)) return true;
    std::ostringstream seen;
    seen << std::hex << "pixels (0,0) " << shot->At(0, 0) << ", (31,31) " << shot->At(31, 31);
    last = seen.str();
    return false;
  })) << "no tick's picture on the screen; last capture: " << last;
}

// The window manager's close (WM_DELETE_WINDOW) is the window's WM_CLOSE:
// the floor ends as a program does when its window closes, and says how
// many ticks it put.
TEST_F(WineFloor, WindowManagersCloseEndsTheProgram) {
  auto program = wine.Start(floor, logs.path(), {"500", "300"});
  const auto window = wine.WaitForWindow(*program, "Floor");
  ASSERT_TRUE(window) << program->Output();
  // A later tick's picture on the screen, so that the count shows the timer
  // ran (before its first paint the window shows no picture at all).
  ASSERT_TRUE(WaitUntil([&] {
    const auto shot = wine.X().GrabSettled(window->geometry);
    const auto tick = shot ? TickShown(*shot) : std::nullopt;
    return tick && *tick > 0;
  }));
  SendWindowManagerClose(wine.X().Dpy(), window->id);
  const auto status = program->WaitForExit(kWaitTimeout);
  ASSERT_TRUE(status) << "the floor did not end\n" << program->Output();
  EXPECT_TRUE(status->Ok()) << Describe(*status) << "\n" << program->Output();
  const std::string out = program->Stdout();
  ASSERT_EQ(out.rfind("ticks ", 0), 0u) << out;
  EXPECT_GE(std::stoi(out.substr(6)), 1) << out;
}

}  // namespace
}  // namespace e2e
