#pragma once
// The thread's message loop: the program's own, the waits of a modal dialog,
// the events let through in the middle of a tick, and the host's own loops
// (the drag's wait for the pointer) all hand their messages on here.
#include <windows.h>

namespace host::win32 {

// A shown dialog's keys (Tab, Enter for its default button) go to the dialog
// manager first; everything else to its window.
void Dispatch(MSG& message);
// Waits for a message, also one that a look without taking it saw already;
// in the program's loop a timer that comes due meanwhile fires from here.
void WaitForMessage();

void ProcessEvents(bool wait);
void Run();
void Sleep(int ms);

}  // namespace host::win32
