#pragma once
// The ways the program is told to end when it did not ask to: the end of
// the user's session (Windows asks every top-level window, then tells it),
// and a console's Ctrl+C, Ctrl+Break or closing for a program started from
// one. Each comes to EndingEvents::SessionEnding on the user-interface
// thread, inside whatever loop the thread is running.
#include <windows.h>

namespace host::win32 {

// The host window's messages of the session's end; true when it was one.
bool SessionMessage(UINT message, WPARAM w, LPARAM l, LRESULT& result);
// The console's control events go to `window` from now on; null: to the
// system, which ends the process.
void WatchConsole(HWND window);

}  // namespace host::win32
