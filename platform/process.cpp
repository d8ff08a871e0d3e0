#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "platform/forms.h"
#include "platform/internal.h"
#include "platform/runtime.h"

// X11's headers define macros that clash with the toolkit's: they come last.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

int ConnectionLost(Display*) { XServerLost(); }

// The signal handler's only work: a byte into this pipe, which the event loop
// watches. Everything else waits for the loop, where it is safe to do.
int gWake[2] = {-1, -1};

extern "C" void Wake(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
  errno = saved;
}

void EndSessionOnSignals() {
  if (gWake[0] >= 0 || !QCoreApplication::instance()) return;
  if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gWake[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    unsigned char bytes[64];
    while (::read(gWake[0], bytes, sizeof bytes) > 0) {
    }
    EndSession();
  });
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = Wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

std::function<void()>& XServerLostSlot() {
  static std::function<void()> handler;
  return handler;
}

// The toolkit ends the program with exit(1) when it finds its connection
// broken without going through Xlib, which runs the exit handlers: this one
// keeps what must be kept, then ends at once, before the rest of them touch
// the dead connection.
void AtExit() {
  xcb_connection_t* c = ToolkitConnection();
  if (c && xcb_connection_has_error(c)) XServerLost();
}

}  // namespace

void SetProcessPolicy() {
  // A write to a server that has gone must come back as an error, which ends
  // the program through ConnectionLost, not kill it with SIGPIPE halfway
  // through a request.
  std::signal(SIGPIPE, SIG_IGN);
  // Xlib keeps one such handler for the whole process: it covers the
  // toolkit's connection, which the key source shares.
  XSetIOErrorHandler(ConnectionLost);
  EndSessionOnSignals();
}

void EndSession() {
  // A form's unload may unload others, or end the program: each is looked up
  // again before it is unloaded.
  const std::vector<Form*> forms = Forms();
  for (Form* form : forms) {
    const auto& now = Forms();
    if (std::find(now.begin(), now.end(), form) != now.end()) Unload(*form);
  }
  End(0);
}

void SetXServerLostHandler(std::function<void()> handler) {
  static const bool registered = std::atexit(AtExit) == 0;
  (void)registered;
  XServerLostSlot() = std::move(handler);
}

void XServerLost() {
  static bool ran = false;
  if (!ran) {
    ran = true;
    if (auto handler = XServerLostSlot()) handler();
  }
  End(kFatalExitCode);
}

}  // namespace platform
