#pragma once
// A watch over a start-up that a display server's going away can end in any
// way at all: a crash on an answer that never came, an abort with a page of
// advice, an exit with lines of a library's own. Whatever it is, the user is
// told in one line.
#include <string>

namespace host::posix {

// From now until EndStartWatch, `server` (a connected socket to the display
// server, open until then) tells whether the server is still there; what is
// written to standard error is held back; and a crash (SIGSEGV, SIGBUS,
// SIGABRT, SIGILL, SIGFPE) or an exit while the server is gone writes `line`
// alone to standard error and ends the process with `code`. Any other end
// takes its course, with what was held back written first. Broken pipes are
// ignored from now on: a write to a server that has gone must fail, not end
// the process. Call it once, on the main thread, before the toolkit starts.
void WatchStart(int server, const std::string& line, int code);

// The program's own handling of a lost display is in place: the watch ends,
// and what was written to standard error meanwhile goes out. The socket is
// the caller's to close afterwards. Does nothing when no watch runs.
void EndStartWatch();

}  // namespace host::posix
