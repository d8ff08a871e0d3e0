#include "host/posix/signals.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <thread>

namespace host::posix {
namespace {

// The ending signals that the program takes: those not ignored when it
// started (nohup, a background job).
sigset_t gEnding;
bool gHeld = false;  // and at least one of them taken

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

void TakeEndingSignals(std::function<void()> taken) {
  static bool started = false;
  if (!gHeld || started) return;
  started = true;
  std::thread([taken = std::move(taken)] {
    for (;;) {
      int signal = 0;
      if (sigwait(&gEnding, &signal) != 0) continue;
      taken();
    }
  }).detach();
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace host::posix
