#pragma once
// How the program ends when the session, the terminal or the display goes
// away under it. Set once at start-up, next to main.
#include <functional>

namespace platform {

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) close the
// program as the window manager's close of its windows does: every loaded form
// is unloaded, in the order they were loaded, and the program ends with
// status 0. The signal only wakes the event loop; the forms are unloaded there,
// in whatever the program is doing (inside the loop of a menu or a dialog
// too). A signal ignored when the program started stays ignored. Needs the
// application object.
void EndSessionOnSignals();

// The forms unloaded as at the end of a session, then End(0).
[[noreturn]] void EndSession();

// What must be kept when the display goes away: runs once, just before the
// program ends with kFatalExitCode, and must touch no window. Null clears it.
void SetDisplayLostHandler(std::function<void()> handler);

// The connection to the display is gone: runs the handler (once, however often
// this is called) and ends the program.
[[noreturn]] void DisplayLost();

}  // namespace platform
