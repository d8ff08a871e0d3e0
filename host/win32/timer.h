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

// For its life the thread's own loop waits for the timers itself
// (WaitForMessageOrFiring); the program's loop (Run) makes one.
class OwnLoop {
 public:
  OwnLoop();
  ~OwnLoop();
  OwnLoop(const OwnLoop&) = delete;
  OwnLoop& operator=(const OwnLoop&) = delete;
};
// Around a loop of the system's (TrackPopupMenu, MessageBox, the system's
// move): the firings come as messages again, which that loop hands on.
class SystemLoop {
 public:
  SystemLoop();
  ~SystemLoop();
  SystemLoop(const SystemLoop&) = delete;
  SystemLoop& operator=(const SystemLoop&) = delete;
};
// Waits for a message; where the thread waits for the timers itself, or for
// a timer, which then fires (true).
bool WaitForMessageOrFiring();

}  // namespace host::win32
