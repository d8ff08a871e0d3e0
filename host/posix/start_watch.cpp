#include "host/posix/start_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace host::posix {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE};

// The signal handlers read this: it is plain data, set before they are
// installed.
struct StartWatch {
  bool on = false;
  int server = -1;      // the socket to the display server
  int stderrCopy = -1;  // standard error, while fd 2 writes into `held`
  int held = -1;
  int code = 1;
  char line[512] = {};
  std::size_t lineLength = 0;
  std::atomic<bool> over{false};
  std::atomic_flag telling = ATOMIC_FLAG_INIT;
  struct sigaction previous[std::size(kFatalSignals)] = {};
};
StartWatch g_watch;

// The server closes each of its connections as it goes: the toolkit's may
// have met its end a moment before this one.
bool ServerGone() {
  pollfd p{g_watch.server, POLLIN | POLLRDHUP, 0};
  int ready;
  do ready = poll(&p, 1, 200);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  if (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) return true;
  char byte;
  return recv(g_watch.server, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

[[noreturn]] void SayServerGoneAndEnd() {
  // One line, however many threads meet the loss.
  if (g_watch.telling.test_and_set()) {
    for (;;) pause();
  }
  (void)!write(g_watch.stderrCopy >= 0 ? g_watch.stderrCopy : 2, g_watch.line, g_watch.lineLength);
  _exit(g_watch.code);
}

// Standard error as it was, with what was held back written to it.
void ReleaseStandardError() {
  if (g_watch.stderrCopy < 0) return;
  dup2(g_watch.stderrCopy, 2);
  char buffer[4096];
  off_t at = 0;
  ssize_t got;
  while ((got = pread(g_watch.held, buffer, sizeof buffer, at)) > 0) {
    at += got;
    for (ssize_t put = 0, n; put < got; put += n)
      if ((n = write(2, buffer + put, static_cast<std::size_t>(got - put))) <= 0) break;
  }
  close(g_watch.held);
  close(g_watch.stderrCopy);
  g_watch.held = g_watch.stderrCopy = -1;
}

void RestoreFatalSignals() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &g_watch.previous[i], nullptr);
}

void OnFatalSignal(int signal) {
  if (ServerGone()) SayServerGoneAndEnd();
  ReleaseStandardError();
  // The failure takes its course: the signal comes again once this returns.
  RestoreFatalSignals();
  raise(signal);
}

void OnExitDuringStart() {
  if (g_watch.over) return;
  if (ServerGone()) SayServerGoneAndEnd();
  ReleaseStandardError();
}

}  // namespace

void WatchStart(int server, const std::string& line, int code) {
  if (g_watch.on) return;
  g_watch.on = true;
  g_watch.server = server;
  g_watch.code = code;
  g_watch.lineLength = std::min(line.size(), sizeof g_watch.line);
  std::memcpy(g_watch.line, line.data(), g_watch.lineLength);
  const int held = memfd_create("quibbet-start", MFD_CLOEXEC);
  const int copy = held >= 0 ? fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
  if (copy >= 0 && dup2(held, 2) == 2) {
    g_watch.held = held;
    g_watch.stderrCopy = copy;
  } else {
    if (copy >= 0) close(copy);
    if (held >= 0) close(held);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::atexit(OnExitDuringStart);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &action, &g_watch.previous[i]);
}

void EndStartWatch() {
  if (!g_watch.on || g_watch.over) return;
  RestoreFatalSignals();
  g_watch.over = true;
  ReleaseStandardError();
  g_watch.server = -1;
}

}  // namespace host::posix
