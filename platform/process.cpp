#include "platform/process.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/forms.h"
#include "platform/internal.h"
#include "platform/runtime.h"

// X11's headers define macros that clash with the toolkit's: they come last.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

int ConnectionLost(Display*) { XServerLost(); }

// The ending signals that the program takes: those not ignored when it
// started (nohup, a background job).
sigset_t gEnding;
bool gHeld = false;  // and at least one of them taken

// A thread of its own waits for them and hands each to the event loop, where
// it is safe to unload the forms. A descriptor watched by the loop instead
// (a pipe written by a signal handler) costs the toolkit a walk over its
// whole table of watched descriptors at every pass of its loop, two passes a
// tick: a tenth of the instructions of a playing tick.
void EndSessionOnSignals() {
  static bool started = false;
  if (!gHeld || started) return;
  started = true;
  std::thread([] {
    for (;;) {
      int signal = 0;
      if (sigwait(&gEnding, &signal) != 0) continue;
      // The application object stays until the program ends: End never
      // returns, and the loop is never left.
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { EndSession(); }, Qt::QueuedConnection);
    }
  }).detach();
}

}  // namespace

void HoldEndingSignals() {
  sigemptyset(&gEnding);
  bool any = false;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&gEnding, signal);
    any = true;
  }
  gHeld = any && ::pthread_sigmask(SIG_BLOCK, &gEnding, nullptr) == 0;
}

namespace {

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
