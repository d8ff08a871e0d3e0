// The window's drag: started from a left press only once the pointer has
// left the system's drag threshold with the button held, as the system's own
// move (a press on a title bar) from where the button went down; the user's
// full-window-drag setting on for the move and back as it was on every way
// out. The test's hook on the window takes the move as it starts and ends
// it there, so the setting is read while the move is on.
#include <gmock/gmock.h>

#include <exception>
#include <functional>
#include <thread>

#include "support.h"

namespace win32_test {
namespace {

BOOL FullWindowDrag() {
  BOOL on = FALSE;
  SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &on, 0);
  return on;
}

// As a program that starts now would see it: this one keeps what it read.
BOOL FullWindowDragAfresh() { return RunSelf("--full-window-drag") == 1; }

// For this logon only, as the host itself sets it.
void SetFullWindowDrag(BOOL on) { SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, static_cast<UINT>(on), nullptr, 0); }

// The value in the user's profile, which outlives the logon.
std::wstring InProfile() {
  wchar_t value[16] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"DragFullWindows", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

void SetInProfile(const std::wstring& value) {
  if (value == L"(none)") {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"DragFullWindows");
    return;
  }
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"DragFullWindows", REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

struct MoveSeen {
  bool started = false;
  BOOL fullWindow = FALSE;
  std::wstring profile;
  POINT from{};
  RECT window{};
  std::function<void()> during;
};

MoveSeen* g_seen = nullptr;
WNDPROC g_original = nullptr;

LRESULT CALLBACK TakeTheMove(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_SYSCOMMAND && (w & 0xFFF0) == SC_MOVE && g_seen) {
    g_seen->started = true;
    g_seen->fullWindow = FullWindowDrag();
    g_seen->profile = InProfile();
    g_seen->from = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    GetWindowRect(hwnd, &g_seen->window);
    if (g_seen->during) g_seen->during();
    return 0;
  }
  return CallWindowProcW(g_original, hwnd, message, w, l);
}

class DragTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    userSetting_ = FullWindowDrag();
  }
  void TearDown() override {
    Button(MOUSEEVENTF_LEFTUP);
    g_seen = nullptr;
    window_.reset();
    SetFullWindowDrag(userSetting_);
    HostTest::TearDown();
  }

  // Presses the left button 5 pixels into the window, moves the pointer by
  // (dx, dy) with the button held, and lets it go only once the drag has
  // returned (or before, when `releaseFirst`).
  void PressAndMove(int dx, int dy, bool releaseFirst) {
    window_ = GameWindow(events_, kX, kY, "drag");
    HWND hwnd = WindowTitled("drag");
    ASSERT_TRUE(hwnd);
    g_original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TakeTheMove)));
    g_seen = &seen_;
    events_.onPress = [&](const Press& p) {
      if (p.button != host::kLeftButton) return;
      host_->Drag(*window_);
      returned_ = true;
    };
    ASSERT_TRUE(PumpUntil([&] { return events_.exposes > 0; }));
    // The threshold is the screen's; the window's place is in the seam's pixels.
    k_ = static_cast<int>(window_->Scale());
    MovePointer((kX + 5) * k_, (kY + 5) * k_);
    Button(MOUSEEVENTF_LEFTDOWN);
    MovePointer((kX + 5) * k_ + dx, (kY + 5) * k_ + dy);
    if (releaseFirst) Button(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&] { return returned_; }));
    Button(MOUSEEVENTF_LEFTUP);
  }

  static constexpr int kX = 300, kY = 200;
  int k_ = 1;
  BOOL userSetting_ = TRUE;
  RecordingWindow events_;
  std::unique_ptr<host::Window> window_;
  MoveSeen seen_;
  bool returned_ = false;
};

TEST_F(DragTest, AClickIsNoDragAndTouchesNoSetting) {
  SetFullWindowDrag(FALSE);
  PressAndMove(0, 0, true);
  EXPECT_FALSE(seen_.started);
  EXPECT_FALSE(FullWindowDrag());
  EXPECT_EQ(window_->Geometry(), (host::Rect{kX, kY, 32, 32}));
}

TEST_F(DragTest, MovesWithinTheThresholdAreStillAClick) {
  PressAndMove(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG), true);
  EXPECT_FALSE(seen_.started);
}

// The window has followed the pointer's way from the press when the system's
// move takes it over from where the pointer is: nothing of the way is lost.
TEST_F(DragTest, PastTheThresholdTheSystemMovesTheWindowOnFromWhereThePointerIs) {
  SetFullWindowDrag(FALSE);
  // Off in the profile too, where a write of the drag's setting would show.
  const std::wstring profile = InProfile();
  SetInProfile(L"0");
  const int dx = GetSystemMetrics(SM_CXDRAG) + 1;
  PressAndMove(dx, 2, false);
  SetInProfile(profile);
  ASSERT_TRUE(seen_.started);
  EXPECT_EQ(seen_.from.x, (kX + 5) * k_ + dx);
  EXPECT_EQ(seen_.from.y, (kY + 5) * k_ + 2);
  EXPECT_EQ(seen_.window.left, kX * k_ + dx);
  EXPECT_EQ(seen_.window.top, kY * k_ + 2);
  // Whole windows while it moves, for this logon only; the user's setting
  // again afterwards.
  EXPECT_TRUE(seen_.fullWindow);
  EXPECT_EQ(seen_.profile, L"0");
  EXPECT_FALSE(FullWindowDrag());
}

TEST_F(DragTest, ASettingThatWasOnStaysOn) {
  SetFullWindowDrag(TRUE);
  PressAndMove(0, GetSystemMetrics(SM_CYDRAG) + 1, false);
  ASSERT_TRUE(seen_.started);
  EXPECT_TRUE(seen_.fullWindow);
  EXPECT_TRUE(FullWindowDrag());
}

// The program ended in the middle of the move, by its own Exit and by a
// crash: the setting is the user's again all the same.
TEST_F(DragTest, TheSettingComesBackWhenTheProgramEndsDuringTheMove) {
  SetFullWindowDrag(FALSE);
  ASSERT_FALSE(FullWindowDragAfresh());
  seen_.during = [this] { host_->Exit(3); };
  EXPECT_EXIT(PressAndMove(10, 10, false), ::testing::ExitedWithCode(3), "");
  EXPECT_FALSE(FullWindowDragAfresh());
}

// A fault no handler takes (on a thread of its own, out of GoogleTest's
// reach), and a C++ exception that ends in std::terminate.
TEST_F(DragTest, TheSettingComesBackWhenTheProgramCrashesDuringTheMove) {
  SetFullWindowDrag(FALSE);
  seen_.during = [] {
    std::thread([] { RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr); }).join();
  };
  EXPECT_EXIT(PressAndMove(10, 10, false), [](int code) { return code != 0; }, "");
  EXPECT_FALSE(FullWindowDragAfresh());
  seen_.during = [] { std::terminate(); };
  EXPECT_EXIT(PressAndMove(10, 10, false), [](int code) { return code != 0; }, "");
  EXPECT_FALSE(FullWindowDragAfresh());
}

}  // namespace
}  // namespace win32_test
