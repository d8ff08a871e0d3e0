// The key helper (send_keys.cpp) as the game's key tests will use it: a
// Wine window of the test's own has the focus, the helper runs as a program
// of its own, and its keys arrive both as messages and in the key state that
// GetAsyncKeyState polls.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(10);

std::vector<WPARAM> keyDowns, keyUps;

LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) keyDowns.push_back(wParam);
  if (message == WM_KEYUP) keyUps.push_back(wParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Pumps messages until `done` holds or the time is up.
template <typename F>
bool PumpUntil(F done) {
  const auto deadline = Clock::now() + kTimeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    Pump();
  }
  return true;
}

std::wstring HelperPath() {
  wchar_t self[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  std::wstring dir(self, n);
  return dir.substr(0, dir.find_last_of(L'\\') + 1) + L"quibbet_send_keys.exe";
}

// Runs the helper with `steps`, pumping this thread's messages meanwhile;
// its exit code, or -1 when it could not start or did not end.
long Send(const std::wstring& steps) {
  const std::wstring program = HelperPath();
  std::wstring command = L"\"" + program + L"\" " + steps;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child))
    return -1;
  CloseHandle(child.hThread);
  const bool ended = PumpUntil([&] { return WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0; });
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  return ended ? static_cast<long>(code) : -1;
}

class SendKeys : public testing::Test {
 protected:
  void SetUp() override {
    keyDowns.clear();
    keyUps.clear();
    WNDCLASSW c{};
    c.lpfnWndProc = Record;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"QuibbetKeyTarget";
    RegisterClassW(&c);
    window_ = CreateWindowExW(0, c.lpszClassName, L"Key target", WS_OVERLAPPEDWINDOW, 200, 200, 120, 80, nullptr,
                              nullptr, c.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    // The keys go where the focus is: wait until the window manager has
    // handed it to this window.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window_ && GetFocus() == window_; }))
        << "the test's window never got the focus";
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    Pump();
  }
  HWND window_ = nullptr;
};

TEST_F(SendKeys, PressAndReleaseArriveAndShowInTheKeyState) {
  ASSERT_EQ(Send(L"+LEFT"), 0);
  EXPECT_TRUE(PumpUntil([] { return !keyDowns.empty(); }));
  EXPECT_EQ(keyDowns, std::vector<WPARAM>{VK_LEFT});
  EXPECT_NE(GetAsyncKeyState(VK_LEFT) & 0x8000, 0) << "held";
  ASSERT_EQ(Send(L"-LEFT"), 0);
  EXPECT_TRUE(PumpUntil([] { return !keyUps.empty(); }));
  EXPECT_EQ(keyUps, std::vector<WPARAM>{VK_LEFT});
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT) & 0x8000, 0) << "released";
}

// A tap is a press and a release in one go, and several keys keep their
// order: Return, then Down by its code.
TEST_F(SendKeys, StepsArriveInOrder) {
  ASSERT_EQ(Send(L"RETURN 0x28"), 0);
  EXPECT_TRUE(PumpUntil([] { return keyUps.size() >= 2; }));
  EXPECT_EQ(keyDowns, (std::vector<WPARAM>{VK_RETURN, VK_DOWN}));
  EXPECT_EQ(keyUps, (std::vector<WPARAM>{VK_RETURN, VK_DOWN}));
  EXPECT_EQ(GetAsyncKeyState(VK_DOWN) & 0x8000, 0);
}

TEST_F(SendKeys, UnreadableStepIsRefused) {
  EXPECT_EQ(Send(L"+NOSUCHKEY"), 2);
  EXPECT_EQ(Send(L""), 2);
  Pump();
  EXPECT_TRUE(keyDowns.empty());
}

}  // namespace
