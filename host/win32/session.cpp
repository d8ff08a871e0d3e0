#include "host/win32/session.h"

#include <atomic>

#include "host/win32/context.h"

namespace host::win32 {
namespace {

// The host window while someone listens, for the console's handler, which
// runs on a thread of its own.
std::atomic<HWND> g_window{nullptr};
std::atomic<bool> g_ending{false};

void Ending() {
  Context* c = Current();
  if (!c || !c->ending) return;
  c->ending->SessionEnding();
}

BOOL WINAPI OnConsole(DWORD event) {
  const HWND window = g_window.load();
  if (!window) return FALSE;  // the system's own: the process ends
  if (!g_ending.exchange(true)) PostMessageW(window, kSessionEnding, 0, 0);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The process ends as this returns: the user-interface thread is given
    // the system's grace to save and end first.
    ::Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

bool SessionMessage(UINT message, WPARAM w, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // Nothing stands in the way; the end itself may still be called off.
      result = TRUE;
      return true;
    case WM_ENDSESSION:
      // The session ends for certain once this returns.
      if (w) Ending();
      result = 0;
      return true;
    case kSessionEnding:
      g_ending.store(false);
      Ending();
      result = 0;
      return true;
    default:
      return false;
  }
}

void WatchConsole(HWND window) {
  g_window.store(window);
  static bool watching = false;
  if (watching) return;
  watching = true;
  SetConsoleCtrlHandler(OnConsole, TRUE);
}

}  // namespace host::win32
