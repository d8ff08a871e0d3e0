// Timers and the loop: firings that come on time and in order, none after a
// stop, one (not a burst) for a thread that was busy, and the host's Sleep.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support.h"

namespace win32_test {
namespace {

using TimerTest = HostTest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST_F(TimerTest, FiresEveryPeriodAndNeverEarly) {
  CountingTimer events;
  std::vector<Clock::time_point> at;
  events.onFire = [&] { at.push_back(Clock::now()); };
  auto timer = host_->MakeTimer(events);
  const auto started = Clock::now();
  timer->Start(25);
  ASSERT_TRUE(PumpUntil([&] { return events.fired >= 4; }));
  // A firing may come late, never before its time on the grid.
  for (std::size_t i = 0; i < at.size(); ++i)
    EXPECT_GE(at[i] - started, milliseconds(25 * static_cast<int>(i + 1)) - milliseconds(1)) << i;
}

TEST_F(TimerTest, NothingFiresAfterAStopNorAfterTheTimerIsGone) {
  CountingTimer stopped, gone, witness;
  auto a = host_->MakeTimer(stopped);
  auto b = host_->MakeTimer(gone);
  auto w = host_->MakeTimer(witness);
  a->Start(5);
  b->Start(5);
  // The thread is busy long enough for both firings to be posted.
  host_->Sleep(30);
  a->Stop();
  b.reset();
  w->Start(20);
  ASSERT_TRUE(PumpUntil([&] { return witness.fired >= 3; }));
  EXPECT_EQ(stopped.fired, 0);
  EXPECT_EQ(gone.fired, 0);
}

TEST_F(TimerTest, AThreadBusyForManyPeriodsGetsOneFiringNotABurst) {
  CountingTimer events;
  auto timer = host_->MakeTimer(events);
  timer->Start(5);
  host_->Sleep(60);
  host_->ProcessEvents(false);
  EXPECT_EQ(events.fired, 1);
  // And the timer goes on.
  ASSERT_TRUE(PumpUntil([&] { return events.fired >= 3; }));
}

TEST_F(TimerTest, AStartAgainCountsItsPeriodFromThen) {
  CountingTimer events;
  Clock::time_point fired{};
  events.onFire = [&] { fired = Clock::now(); };
  auto timer = host_->MakeTimer(events);
  timer->Start(1000);
  host_->Sleep(20);
  const auto restarted = Clock::now();
  timer->Start(40);
  ASSERT_TRUE(PumpUntil([&] { return events.fired >= 1; }));
  EXPECT_GE(fired - restarted, milliseconds(39));
}

TEST_F(TimerTest, SleepBlocksForItsTimeAndLetsNothingRun) {
  CountingTimer events;
  auto timer = host_->MakeTimer(events);
  timer->Start(1);
  const auto before = Clock::now();
  host_->Sleep(50);
  EXPECT_GE(Clock::now() - before, milliseconds(49));
  EXPECT_EQ(events.fired, 0);
}

// In the program's loop the timers fire from the loop's own wait, also in a
// dialog's wait inside it; in a loop of the system's opened from there (a
// popup menu's), as messages that loop hands on; and the loop ends on
// WM_QUIT.
TEST_F(TimerTest, InTheProgramsLoopAndInAMenuOpenedFromItTimersFire) {
  RecordingWindow events;
  auto window = GameWindow(events, 300, 300, "loop");
  CountingTimer tick, inDialog, inMenu;
  auto a = host_->MakeTimer(tick);
  auto b = host_->MakeTimer(inDialog);
  auto c = host_->MakeTimer(inMenu);
  host::MenuEntry item;
  item.caption = "item";
  item.id = 1;
  int chosen = 0;
  tick.onFire = [&] {
    if (tick.fired != 2) return;
    a->Stop();
    // A modal dialog's wait: the core's ProcessEvents(true) until it is done.
    b->Start(10);
    while (inDialog.fired < 3) host_->ProcessEvents(true);
    b->Stop();
    c->Start(10);
    chosen = host_->PopupMenu(*window, {item});
    c->Stop();
    PostQuitMessage(0);
  };
  inMenu.onFire = [&] {
    if (inMenu.fired == 3) EndMenu();
  };
  a->Start(10);
  host_->Run();
  EXPECT_EQ(tick.fired, 2);
  EXPECT_EQ(inDialog.fired, 3);
  EXPECT_EQ(inMenu.fired, 3);
  EXPECT_EQ(chosen, -1);
}

// A firing posted while the thread was busy, then made stale by a start
// again before it was handed on, takes nothing from the timer's next
// firings, which in the program's loop come from the loop's own wait.
TEST_F(TimerTest, AFiringMadeStaleBeforeItRanKeepsNoLaterFiringAway) {
  CountingTimer restarted, guard;
  auto a = host_->MakeTimer(restarted);
  auto g = host_->MakeTimer(guard);
  a->Start(5);
  host_->Sleep(30);  // a firing is posted meanwhile, and waits
  a->Stop();
  a->Start(10);
  const auto end = [&] {
    a->Stop();
    g->Stop();
    PostQuitMessage(0);
  };
  restarted.onFire = end;
  // Only so that a timer that never fires ends the loop.
  guard.onFire = [&] {
    if (guard.fired == 100) end();
  };
  g->Start(20);
  host_->Run();
  EXPECT_EQ(restarted.fired, 1);
  EXPECT_LT(guard.fired, 100);
}

// The window menu of a window with a title bar, opened from the program's
// loop as Alt+Space opens it: the timers fire in the menu's loop, and again
// in the program's after it.
TEST_F(TimerTest, InTheWindowMenuOfAWindowTimersFire) {
  RecordingWindow events;
  auto window = GameWindow(events, 300, 300, "window menu");
  window->SetBorderless(false);
  ASSERT_TRUE(PumpUntil([&] { return events.exposes > 0; }));
  HWND hwnd = WindowTitled("window menu");
  ASSERT_TRUE(hwnd);
  CountingTimer opener, inMenu, after;
  auto a = host_->MakeTimer(opener);
  auto b = host_->MakeTimer(inMenu);
  auto c = host_->MakeTimer(after);
  opener.onFire = [&] {
    a->Stop();
    b->Start(10);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
    b->Stop();
    c->Start(10);
  };
  inMenu.onFire = [&] {
    if (inMenu.fired == 3) EndMenu();
  };
  after.onFire = [&] {
    c->Stop();
    PostQuitMessage(0);
  };
  // Only so that a menu in which no timer fires is closed.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread closer([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    for (int i = 0; i < 2; ++i) PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  a->Start(10);
  host_->Run();
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  closer.join();
  EXPECT_EQ(opener.fired, 1);
  EXPECT_EQ(inMenu.fired, 3);
  EXPECT_EQ(after.fired, 1);
}

TEST_F(TimerTest, TheLoopSaysFramesAreDueBeforeItWaits) {
  CountingTimer events;
  auto timer = host_->MakeTimer(events);
  timer->Start(10);
  const int before = loop_.due;
  host_->ProcessEvents(true);  // waits for the firing
  EXPECT_GT(loop_.due, before);
}

}  // namespace
}  // namespace win32_test
