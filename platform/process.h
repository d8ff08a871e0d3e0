#pragma once
// Process-wide policy: how the whole process answers signals and the loss of
// its X connections. It is all set here, once, at start-up, and nowhere else
// in the program.
#include <functional>

namespace platform {

// Called by main before the toolkit's application object is made: SIGTERM,
// SIGHUP and SIGINT are held back from the main thread and from every thread
// made after it (the toolkit's own among them), so that only the thread that
// SetProcessPolicy starts for them takes them. A signal that comes before
// then waits for it.
void HoldEndingSignals();

// Called by main right after the toolkit's application object is made: the
// toolkit installs X handlers of its own when it connects, and these must
// replace them. Besides those:
//
// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) close the
// program as the window manager's close of its windows does (EndSession),
// once HoldEndingSignals has held them. The signal is handed to the event
// loop; the forms are unloaded there, in whatever the program is doing
// (inside the loop of a menu or a dialog too). A signal ignored when the
// program started (nohup, a background job) stays ignored.
void SetProcessPolicy();

// Every loaded form unloaded, in the order they were loaded, as at the end of
// a session; then End(0).
[[noreturn]] void EndSession();

// What must be kept when the X server goes away: runs once, just before the
// program ends, and must touch no window. Null clears it.
void SetXServerLostHandler(std::function<void()> handler);

// The X server is gone: nothing is left to show, and exit() would run the
// exit handlers, which touch the dead connection. The handler above keeps what
// must be kept (once, however often this is called), and the program ends at
// once, as a fatal failure. Xlib's handler comes here, and so does any part of
// the platform that finds the toolkit's connection broken.
[[noreturn]] void XServerLost();

}  // namespace platform
