#include "host/win32/drag.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "host/win32/context.h"
#include "host/win32/loop.h"
#include "host/win32/timer.h"
#include "host/win32/window.h"

namespace host::win32 {
namespace {

// What the setting was before a drag switched it on, or -1 when no drag
// changed it.
std::atomic<int> g_saved{-1};

LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  RestoreDragSetting();
  return g_previousFilter ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
  RestoreDragSetting();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

// Waits, handling the thread's messages meanwhile, until the pointer has
// moved past the drag threshold from `start` with the left button held (true,
// and `at` where it is then) or the button is up first (false). The window
// holds the mouse meanwhile so that neither the moves nor the release go
// elsewhere.
bool PastThreshold(HWND window, POINT start, POINT& at) {
  // A release already taken from the queue (by a loop that ran inside the
  // press's handler) shows in the thread's own key state.
  if (GetKeyState(VK_LBUTTON) >= 0) return false;
  const int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
  SetCapture(window);
  for (;;) {
    if (GetCapture() != window) return false;  // taken by someone else: no drag
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      FramesDue();
      WaitForMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.hwnd == window && m.message == WM_LBUTTONUP) break;
    if (m.hwnd == window && m.message == WM_MOUSEMOVE) {
      // A release that came as no message of its own (the capture taken
      // from us, say) shows in the moves' button state.
      if (!(m.wParam & MK_LBUTTON)) break;
      if (std::abs(m.pt.x - start.x) > dx || std::abs(m.pt.y - start.y) > dy) {
        at = m.pt;
        return true;
      }
      continue;
    }
    Dispatch(m);
  }
  if (GetCapture() == window) ReleaseCapture();
  return false;
}

}  // namespace

void Drag(Win32Window& w) {
  const HWND window = w.Handle();
  if (!window) return;
  const POINT start = w.LastPress();
  POINT at{};
  if (!PastThreshold(window, start, at)) return;
  BOOL full = TRUE;
  if (SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &full, 0) && !full) {
    // No SPIF_UPDATEINIFILE: the change lasts for this logon at most, so a
    // kill in the middle of the move cannot change the user's profile.
    g_saved.store(0);
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
  }
  ReleaseCapture();
  // The window first catches up with the pointer's way from the press, then
  // the move starts from where the pointer is now. (Windows' own move would
  // start from a point it is given, but Wine's starts from where the pointer
  // was at the last message taken, which is this one.)
  RECT outer{};
  GetWindowRect(window, &outer);
  SetWindowPos(window, nullptr, outer.left + at.x - start.x, outer.top + at.y - start.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  {
    SystemLoop moveLoop;
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
  }
  RestoreDragSetting();
}

void RestoreDragSetting() {
  const int saved = g_saved.exchange(-1);
  if (saved >= 0) SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, static_cast<UINT>(saved), nullptr, 0);
}

void RestoreDragSettingOnCrash() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_previousFilter = SetUnhandledExceptionFilter(OnCrash);
  g_previousTerminate = std::set_terminate(OnTerminate);
}

}  // namespace host::win32
