#include "platform/ending.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "platform/forms.h"
#include "platform/runtime.h"

#include <xcb/xcb.h>

namespace platform {
namespace {

// The signal handler's only work: a byte into this pipe, which the event loop
// watches. Everything else waits for the loop, where it is safe to do.
int gWake[2] = {-1, -1};

extern "C" void Wake(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
  errno = saved;
}

std::function<void()>& DisplayLostSlot() {
  static std::function<void()> handler;
  return handler;
}

// The toolkit ends the program with exit(1) when its own connection breaks,
// which runs the exit handlers: this one keeps what must be kept, then ends at
// once, before the rest of them touch the dead connection.
void AtExit() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 && x11->connection() && xcb_connection_has_error(x11->connection())) DisplayLost();
}

}  // namespace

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
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup, a background job
    struct sigaction action {};
    action.sa_handler = Wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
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

void SetDisplayLostHandler(std::function<void()> handler) {
  static const bool registered = std::atexit(AtExit) == 0;
  (void)registered;
  DisplayLostSlot() = std::move(handler);
}

void DisplayLost() {
  static bool ran = false;
  if (!ran) {
    ran = true;
    if (auto handler = DisplayLostSlot()) handler();
  }
  End(kFatalExitCode);
}

}  // namespace platform
