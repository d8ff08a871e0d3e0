#include "platform/process.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>

#include "platform/runtime.h"

namespace platform {
namespace {

int ConnectionLost(Display*) { XServerLost(); }

}  // namespace

void XServerLost() { std::_Exit(kFatalExitCode); }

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
