/*
 * Makes the host and the windows that tests work on, waits for what the host reports, and reads
 * back what the screen shows. A test's window is looked up again by class and title, so that its
 * handle can be checked apart from the seam. Input goes through SendInput into the system's queue,
 * so its effect is seen only after events are pumped. The program also serves as its own helper
 * process: main looks for the helper arguments before it runs any test.
 */
#include "support.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <string_view>

#include "host/win32/text.h"

namespace win32_test {

void HostTest::SetUp() {
  int argc = 1;
  char name[] = "quibbet_win32_host_test";
  char* argv[] = {name, nullptr};
  host_ = host::Make(argc, argv, {"quibbet-test", "Quibbet test", {}});
  // A failed assertion leaves SetUp here, so the listeners are never set on a null host.
  ASSERT_TRUE(host_);
  host_->SetLoopEvents(&loop_);
  host_->SetKeyEvents(&keys_);
}

// host_ is declared before loop_ and keys_, so left to the destructor it would go after the
// listeners it was given.
void HostTest::TearDown() { host_.reset(); }

bool HostTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    host_->ProcessEvents(false);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wakes for input already in the queue too, and after 10 ms at the latest, so a condition that
    // no message announces is still looked at again.
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

std::unique_ptr<host::Window> HostTest::GameWindow(RecordingWindow& events, int x, int y, const std::string& title) {
  auto w = host_->MakeWindow(events, "Form1");
  events.window = w.get();
  events.width = events.height = 32;
  // A test may fill its own 32 x 32 frame beforehand; it is kept.
  if (events.frame.empty()) events.frame = TestFrame(32, 32);
  w->SetTitle(title);
  w->SetBorderless(true);
  w->SetInTaskbar(false);
  w->SetGeometry({x, y, 32, 32});
  w->KeepAbove(true);
  return w;
}

namespace {

struct Search {
  const wchar_t* className;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK Match(HWND w, LPARAM l) {
  auto* s = reinterpret_cast<Search*>(l);
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  // TRUE goes on to the next window; FALSE below stops at the first match.
  if (std::wstring_view(name) != s->className) return TRUE;
  if (!s->title.empty()) {
    std::wstring text(256, L'\0');
    // Cut to the length copied, or the padding zeros would make equal titles differ.
    text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), 256)));
    if (text != s->title) return TRUE;
  }
  s->found = w;
  return FALSE;
}

}  // namespace

// Among this thread's windows only: other test programs may run beside this one.
HWND ThreadWindow(const wchar_t* className, const std::string& title) {
  Search s{className, host::win32::Wide(title)};
  EnumThreadWindows(GetCurrentThreadId(), Match, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WindowTitled(const std::string& title) { return ThreadWindow(L"QuibbetWindow", title); }

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// MulDiv rounds to the nearest: 5 pixels at 144 per inch give 8.
int AtScreenDpi(int pixels) { return MulDiv(pixels, ScreenDpi(), 96); }

COLORREF PixelAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

// With seed 0 the pixel at (1, 2) is 0xFF081007; seed 77 makes it 0xFF551054, its green unchanged.
std::vector<std::uint32_t> TestFrame(int width, int height, std::uint32_t seed) {
  std::vector<std::uint32_t> f(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      f[static_cast<std::size_t>(y * width + x)] =
          0xFF000000u | ((static_cast<std::uint32_t>(x * 8 + seed) & 0xFF) << 16) |
          ((static_cast<std::uint32_t>(y * 8) & 0xFF) << 8) | ((static_cast<std::uint32_t>(x + y * 3 + seed) & 0xFF));
  return f;
}

COLORREF ColourOf(std::uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

void MovePointer(int x, int y) {
  // Absolute moves are in 65536ths of the primary monitor, taken back to
  // pixels by cutting: rounded up here, they land on the pixel itself.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // On a width of 1920, x = 310 gives 10582, which cuts back to 310; 10581 would land on 309.
  in.mi.dx = static_cast<LONG>((x * 65536LL + w - 1) / w);
  in.mi.dy = static_cast<LONG>((y * 65536LL + h - 1) / h);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

void Button(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  SendInput(1, &in, sizeof in);
}

void Key(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  // Page Up to Down in key code order share scan codes with the numeric keypad; the flag tells
  // them apart.
  in.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (vk >= VK_PRIOR && vk <= VK_DOWN ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &in, sizeof in);
}

}  // namespace win32_test

namespace win32_test {

int RunSelf(const std::string& argument) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The argument stays unquoted, so a space in it makes two. CreateProcessW may write to this
  // buffer, hence a string of its own.
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + host::win32::Wide(argument);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  // This thread handles no messages until the child ends.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

}  // namespace win32_test

namespace {

// Another program in the foreground, where a key is pressed and let go: a
// window of its own, activated, then the key. 0 when the key went to it.
int KeyFromTheForeground(WORD vk) {
  HWND w = CreateWindowExW(0, L"STATIC", L"foreground", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!w) return 2;
  SetForegroundWindow(w);
  const ULONGLONG deadline = GetTickCount64() + 5000;
  MSG m;
  while (GetForegroundWindow() != w) {
    // Messages are handled between looks, since activating the window needs its thread to answer.
    if (GetTickCount64() > deadline) return 3;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(10);
  }
  win32_test::Key(vk, true);
  win32_test::Key(vk, false);
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  DestroyWindow(w);
  return 0;
}

}  // namespace

// The tests, and what a test must have done by another process: a process
// keeps what it read of the user's settings, and the keyboard's focus is
// another program's only when another program has it.
int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--full-window-drag") {
    BOOL on = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &on, 0);
    return on ? 1 : 0;
  }
  if (argc == 3 && std::string_view(argv[1]) == "--key-from-the-foreground")
    return KeyFromTheForeground(static_cast<WORD>(std::atoi(argv[2])));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
