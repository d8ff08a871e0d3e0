#pragma once
// How the Qt host ends the program when the display goes away.

namespace host::qt {

// The display is gone: nothing is left to show, and exit() would run the
// exit handlers, which touch the dead connection. The program's
// EndingEvents::DisplayLost keeps what must be kept (once, however often
// this is called), and the program ends at once with kFatalExitCode. Xlib's
// handler comes here, and so does any part of the host that finds the
// toolkit's connection broken.
[[noreturn]] void DisplayGone();

}  // namespace host::qt
