#pragma once
#include <windows.h>

#include <memory>

#include "host/host.h"

namespace host::win32 {

std::unique_ptr<Timer> MakeTimer(TimerEvents& events);
// The window the firings are posted to (kTimerFired); null when the host ends.
void SetTimerWindow(HWND window);
// The host window's kTimerFired.
void TimerMessage(WPARAM id, LPARAM generation);
// The thread is about to wait: the timers stopped since are stopped at the
// system's too (context.cpp's FramesDue calls it through the context).
void SettleTimers();

}  // namespace host::win32
