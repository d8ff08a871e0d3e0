#pragma once
// What the host's parts share: the listeners the core and app/ set, the
// host's own hidden window, and the dialogs whose keys the loop hands to the
// dialog manager. One host runs at a time, on the thread that made it.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host::win32 {

// Messages the host posts to its own window.
inline constexpr UINT kTimerFired = WM_APP + 1;     // wParam: the timer's id, lParam: its generation
inline constexpr UINT kSessionEnding = WM_APP + 2;  // the console's control handler, from its thread
// A timer id: key activity where raw input is refused; and a message: key
// activity that the key feed found while the core queried.
inline constexpr UINT kKeyPoll = WM_APP + 3;

struct Context {
  HINSTANCE instance = nullptr;
  DWORD thread = 0;  // the user-interface thread
  LoopEvents* loop = nullptr;
  KeyEvents* keys = nullptr;
  EndingEvents* ending = nullptr;
  // A hidden top-level window: the session's end is told only to top-level
  // windows, and it owns the dialogs so that they stay off the taskbar. It
  // also takes the timers' firings and the raw key input.
  HWND window = nullptr;
  std::vector<HWND> dialogs;  // shown ones, newest last
  // Counts the messages the host's loops handed on: the key feed takes in
  // the raw input waiting once after each.
  std::uint64_t handled = 0;
  // Run before every wait of the thread, with the frames: the timers'
  // stops take effect at the system's (timer.h, SettleTimers).
  void (*settleTimers)() = nullptr;
  HICON bigIcon = nullptr, smallIcon = nullptr;
  ProgramFacts facts;
};

// The running host's, or null when none runs.
Context* Current();
void SetCurrent(Context* context);

// The core puts the frames drawn since it last did: a loop of the host's is
// about to wait or to handle waiting events. The timers settle first.
void FramesDue();

}  // namespace host::win32
