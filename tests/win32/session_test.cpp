// The program's end from outside and from itself, and the desktop it runs on.
#include <gmock/gmock.h>

#include <cstdio>

#include "support.h"

namespace win32_test {
namespace {

class RecordingEnding : public host::EndingEvents {
 public:
  int sessionEnding = 0, displayLost = 0;
  void SessionEnding() override { ++sessionEnding; }
  void DisplayLost() override { ++displayLost; }
};

class SessionTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host_->SetEndingEvents(&ending_);
    window_ = ThreadWindow(L"QuibbetHost");
    ASSERT_TRUE(window_);
  }
  RecordingEnding ending_;
  HWND window_ = nullptr;
};

TEST_F(SessionTest, EndsOnlyWhenTheSessionEndsForCertain) {
  // Asked first: the program does not stand in the way, and waits.
  EXPECT_EQ(SendMessageW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(ending_.sessionEnding, 0);
  // Called off by some other program.
  SendMessageW(window_, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_EQ(ending_.sessionEnding, 0);
  SendMessageW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(ending_.sessionEnding, 1);
  EXPECT_EQ(ending_.displayLost, 0);
}

struct Noisy {
  ~Noisy() { std::fputs("unwound\n", stderr); }
};

TEST_F(SessionTest, ExitEndsTheProcessAtOnceWithTheCodeGiven) {
  EXPECT_EXIT(
      {
        static Noisy kept;
        Noisy local;
        host_->Exit(5);
      },
      ::testing::ExitedWithCode(5), ::testing::Not(::testing::HasSubstr("unwound")));
}

using DesktopTest = HostTest;

TEST_F(DesktopTest, ThePrimaryMonitorComesFirstWithTheHeightThatPanelsLeave) {
  const std::vector<host::Monitor> monitors = host_->Monitors();
  ASSERT_FALSE(monitors.empty());
  // In the seam's pixels: the device's shrunk by a window's scale there.
  RecordingWindow events;
  const int k = static_cast<int>(GameWindow(events, 0, 0, "scale")->Scale());
  EXPECT_EQ(monitors[0].geometry,
            (host::Rect{0, 0, GetSystemMetrics(SM_CXSCREEN) / k, GetSystemMetrics(SM_CYSCREEN) / k}));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(monitors[0].workAreaHeight, (work.bottom - work.top) / k);
  EXPECT_EQ(static_cast<int>(monitors.size()), GetSystemMetrics(SM_CMONITORS));
}

}  // namespace
}  // namespace win32_test
