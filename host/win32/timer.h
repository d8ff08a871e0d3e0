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

}  // namespace host::win32
