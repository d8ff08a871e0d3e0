#include "host/win32/loop.h"

#include <cstdint>

#include "host/win32/context.h"
#include "host/win32/timer.h"

namespace host::win32 {
namespace {

// The flag of a precise timer (Windows 10, 1803 and later); older systems
// refuse it and are given a plain one.
constexpr DWORD kHighResolution = 0x00000002;

HANDLE SleepTimer() {
  static HANDLE timer = [] {
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
    return t ? t : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

}  // namespace

void Dispatch(MSG& message) {
  if (Context* c = Current()) {
    ++c->handled;
    for (auto it = c->dialogs.rbegin(); it != c->dialogs.rend(); ++it)
      if (IsDialogMessageW(*it, &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void WaitForMessage() { WaitForMessageOrFiring(); }

void ProcessEvents(bool wait) {
  MSG message;
  if (wait && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    FramesDue();
    WaitForMessage();
  }
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program's own loop ends on it, not this one.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

// The frames go out before each wait; a firing that ends the wait has run,
// and the next wait comes at once (it ends at once for a message that came
// meanwhile), else the messages waiting are handed on.
void Run() {
  OwnLoop own;
  for (;;) {
    FramesDue();
    if (WaitForMessageOrFiring()) continue;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      Dispatch(message);
    }
  }
}

void Sleep(int ms) {
  if (ms <= 0) return;
  // Sleep itself ends on the system's clock tick, up to a whole tick late.
  HANDLE timer = SleepTimer();
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<std::int64_t>(ms) * 10000;  // relative, in 100 ns
  if (timer && SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0) &&
      WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0)
    return;
  ::Sleep(static_cast<DWORD>(ms));
}

}  // namespace host::win32
