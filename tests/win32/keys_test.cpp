// The key feed: GetAsyncKeyState's two bits per query, exactly as the core
// reads them, with keys sent as the keyboard's while the game window has the
// focus, once the thread has handled its messages (as a tick runs from one);
// and the key activity that wakes a sleeping timer.
#include "host/win32/context.h"
#include "support.h"

namespace host {
// Where GoogleTest looks for them.
bool operator==(KeyState a, KeyState b) { return a.held == b.held && a.pressed == b.pressed; }
void PrintTo(KeyState k, std::ostream* os) { *os << "{held " << k.held << ", pressed " << k.pressed << "}"; }
}  // namespace host

namespace win32_test {
namespace {

class KeysTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    window_ = GameWindow(events_, 700, 100, "keys");
    HWND hwnd = WindowTitled("keys");
    ASSERT_TRUE(hwnd);
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
    for (int vk : {VK_SPACE, VK_RETURN, VK_LEFT}) host_->Keys().Query(vk);
  }
  void TearDown() override {
    for (WORD vk : {VK_SPACE, VK_RETURN, VK_LEFT}) Key(vk, false);
    window_.reset();
    HostTest::TearDown();
  }
  // The keys sent are in the queue.
  bool Queued() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (HIWORD(GetQueueStatus(QS_RAWINPUT)) == 0)
      if (std::chrono::steady_clock::now() > until) return false;
    return true;
  }
  // Handles the raw input that is waiting: the activity it brings is counted.
  void Drain() {
    PumpUntil([] { return HIWORD(GetQueueStatus(QS_RAWINPUT | QS_KEY)) == 0; });
    host_->ProcessEvents(false);
  }
  host::KeyState Query(int vk) { return host_->Keys().Query(vk); }

  RecordingWindow events_;
  std::unique_ptr<host::Window> window_;
};

constexpr host::KeyState kNone{false, false}, kHeldAndNew{true, true}, kHeld{true, false}, kTapped{false, true};

TEST_F(KeysTest, APressBetweenTwoQueriesShowsOnceThoughTheKeyIsUpAgain) {
  Key(VK_SPACE, true);
  Key(VK_SPACE, false);
  Drain();
  EXPECT_EQ(Query(VK_SPACE), kTapped);
  EXPECT_EQ(Query(VK_SPACE), kNone);
}

TEST_F(KeysTest, AHeldKeyIsNewOnlyToTheFirstQuery) {
  Key(VK_LEFT, true);
  Drain();
  EXPECT_EQ(Query(VK_LEFT), kHeldAndNew);
  EXPECT_EQ(Query(VK_LEFT), kHeld);
  EXPECT_EQ(Query(VK_LEFT), kHeld);
  Key(VK_LEFT, false);
  Drain();
  EXPECT_EQ(Query(VK_LEFT), kNone);
}

TEST_F(KeysTest, EachKeyKeepsItsOwnPress) {
  Key(VK_RETURN, true);
  Key(VK_RETURN, false);
  Drain();
  EXPECT_EQ(Query(VK_SPACE), kNone);
  EXPECT_EQ(Query(VK_RETURN), kTapped);
}

TEST_F(KeysTest, AskingWhetherAKeyIsHeldLeavesItsPressForTheNextQuery) {
  Key(VK_SPACE, true);
  Key(VK_SPACE, false);
  Drain();
  EXPECT_FALSE(host_->Keys().IsHeld(VK_SPACE));
  EXPECT_EQ(Query(VK_SPACE), kTapped);
  Key(VK_SPACE, true);
  Drain();
  EXPECT_TRUE(host_->Keys().IsHeld(VK_SPACE));
  EXPECT_TRUE(host_->Keys().IsHeld(VK_SPACE));
  EXPECT_EQ(Query(VK_SPACE), kHeldAndNew);
}

// A tick runs from a message the thread handled; keys that came before it
// may still wait in the queue behind it (the system hands out posted
// messages first): the tick's first query takes them in, and tells the core
// of them from the loop, not from inside the query.
TEST_F(KeysTest, KeysWaitingInTheQueueWhenATickStartsAreTakenInByItsFirstQuery) {
  Drain();
  const int before = keys_.activity;
  Key(VK_RETURN, true);
  Key(VK_RETURN, false);
  Key(VK_LEFT, true);
  ASSERT_TRUE(Queued());
  const HWND host = ThreadWindow(L"QuibbetHost");
  PostMessageW(host, host::win32::kTimerFired, 0, 0);  // no timer's: a message handled, nothing more
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, host, host::win32::kTimerFired, host::win32::kTimerFired, PM_REMOVE));
  DispatchMessageW(&m);
  EXPECT_EQ(Query(VK_RETURN), kTapped);
  EXPECT_EQ(Query(VK_LEFT), kHeldAndNew);
  EXPECT_EQ(keys_.activity, before);
  ASSERT_TRUE(PumpUntil([&] { return keys_.activity > before; }));
}

TEST_F(KeysTest, KeysOutsideTheTableAreNeverDown) {
  EXPECT_EQ(Query(-1), kNone);
  EXPECT_EQ(Query(256), kNone);
  EXPECT_FALSE(host_->Keys().IsHeld(1000));
}

TEST_F(KeysTest, AKeyThatGoesDownOrUpWakesTheCoreOnceEachWay) {
  Drain();
  const int before = keys_.activity;
  Key(VK_RETURN, true);
  Key(VK_RETURN, true);  // the keyboard's repeat: no news
  Key(VK_RETURN, false);
  ASSERT_TRUE(PumpUntil([&] { return keys_.activity - before >= 2; }));
  Drain();
  EXPECT_EQ(keys_.activity - before, 2);
}

// A key let go while the program was not active may have gone up unseen
// (under Wine, in another program's window): once the program is activated
// again, its going down is news, though no going up came between.
TEST_F(KeysTest, AfterAChangeOfActivationAKeysGoingDownIsNewsAgain) {
  Drain();
  const int before = keys_.activity;
  Key(VK_RETURN, true);
  ASSERT_TRUE(PumpUntil([&] { return keys_.activity - before == 1; }));
  SendMessageW(ThreadWindow(L"QuibbetHost"), WM_ACTIVATEAPP, TRUE, 0);
  Key(VK_RETURN, true);
  ASSERT_TRUE(PumpUntil([&] { return keys_.activity - before >= 2; }));
  Drain();
  EXPECT_EQ(keys_.activity - before, 2);
}

// Raw input comes also while another program has the focus, and the key
// state is the keyboard's, not the program's.
TEST_F(KeysTest, AKeyPressedInAnotherProgramIsSeenAndWakesTheCore) {
  Drain();
  const int before = keys_.activity;
  ASSERT_EQ(RunSelf("--key-from-the-foreground 13"), 0);
  ASSERT_TRUE(PumpUntil([&] { return keys_.activity - before >= 2; }));
  EXPECT_EQ(Query(VK_RETURN), kTapped);
}

TEST_F(KeysTest, AKeyTheCoreNeverAskedAboutWakesNothing) {
  Drain();
  const int before = keys_.activity;
  Key('Q', true);
  Key('Q', false);
  Key(VK_SPACE, true);  // asked about in SetUp: the last of the three
  ASSERT_TRUE(PumpUntil([&] { return keys_.activity > before; }));
  Drain();
  EXPECT_EQ(keys_.activity - before, 1);
}

}  // namespace
}  // namespace win32_test
