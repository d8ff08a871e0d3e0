#pragma once
// Process-wide policy: how the whole process answers signals and the loss of
// its X connections. It is all set here, once, at start-up, and nowhere else
// in the program; any further policy of that kind (which signals end the
// game, and how) belongs here too.

namespace platform {

// Called by main right after the toolkit's application object is made: the
// toolkit installs X handlers of its own when it connects, and these must
// replace them.
void SetProcessPolicy();

// The X server is gone: nothing is left to save or show, and exit() would run
// the exit handlers, which touch the dead connection. The program ends at
// once, as a fatal failure. Xlib's handler comes here, and so does any part
// of the platform that finds the toolkit's connection broken.
[[noreturn]] void XServerLost();

}  // namespace platform
