#include "platform/process.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>

#include "platform/runtime.h"

namespace platform {
namespace {

// The X server is gone: nothing is left to save or show, and exit() would
// run the exit handlers, which touch the dead connection and so come back
// here. End at once.
int ConnectionLost(Display*) { std::_Exit(kFatalExitCode); }

}  // namespace

void SetProcessPolicy() {
  // A write to a server that has gone must come back as an error, which ends
  // the program through ConnectionLost, not kill it with SIGPIPE halfway
  // through a request.
  std::signal(SIGPIPE, SIG_IGN);
  // Xlib keeps one such handler for the whole process: it covers the
  // toolkit's connection, which the key source shares.
  XSetIOErrorHandler(ConnectionLost);
}

}  // namespace platform
