// Preloaded into one of the measured programs (LD_PRELOAD), it splits the CPU
// of the program's main thread by the calls a tick makes into the kernel: the
// wait for the next tick (a poll with a timeout over a millisecond), the
// polls that do not wait, the writes to the X server and the reads from it.
// Each call is timed with the thread's own CPU clock, so what a wait costs is
// the kernel's work to put the thread to sleep and wake it again, not the
// time asleep. After every 100 waits it writes, to
// $QUIBBET_SYSCALL_CPU_OUT (or /tmp/quibbet-syscall-cpu.PID.txt), the CPU
// per pass of the loop (wait to wait) and each kind's share of it, then
// starts counting again.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

enum { kWait, kNoWait, kWrite, kRead, kKinds };
const char* const kNames[kKinds] = {"wait", "poll, no wait", "writev", "recvmsg"};
long long sum[kKinds], calls[kKinds], passes, passCpu, lastWaitEnd = -1;

long long ThreadCpu() {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Only the main thread's calls count: the toolkit's X reader thread waits
// in poll() for as long as nothing comes.
bool OnMainThread() {
  static thread_local const bool onMain = gettid() == getpid();
  return onMain;
}

void Report() {
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "/tmp/quibbet-syscall-cpu.%d.txt", static_cast<int>(getpid()));
  const char* out = std::getenv("QUIBBET_SYSCALL_CPU_OUT");
  if (std::FILE* f = std::fopen(out ? out : fallback, "w")) {
    std::fprintf(f, "passes %lld, CPU per pass %lld ns\n", passes, passCpu / passes);
    for (int k = 0; k < kKinds; ++k)
      std::fprintf(f, "%-14s %5.2f calls a pass, %7lld ns a call, %7lld ns a pass\n", kNames[k],
                   static_cast<double>(calls[k]) / static_cast<double>(passes), calls[k] ? sum[k] / calls[k] : 0,
                   sum[k] / passes);
    std::fclose(f);
  }
  for (int k = 0; k < kKinds; ++k) sum[k] = calls[k] = 0;
  passes = passCpu = 0;
}

void Count(int kind, long long from, long long to) {
  sum[kind] += to - from;
  ++calls[kind];
  if (kind != kWait) return;
  if (lastWaitEnd >= 0) {
    ++passes;
    passCpu += to - lastWaitEnd;
  }
  lastWaitEnd = to;
  if (passes == 100) Report();
}

// The C library's own definition of `name`.
template <typename F>
F* Real(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

// Makes the call, counted as `kind` when the main thread makes it.
template <typename Call>
auto Timed(int kind, Call call) {
  if (!OnMainThread()) return call();
  const long long from = ThreadCpu();
  const auto result = call();
  Count(kind, from, ThreadCpu());
  return result;
}

}  // namespace

extern "C" {

int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
  static const auto next = Real<decltype(ppoll)>("ppoll");
  const bool waits = !timeout || timeout->tv_sec > 0 || timeout->tv_nsec > 1000000;
  return Timed(waits ? kWait : kNoWait, [&] { return next(fds, n, timeout, mask); });
}

int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
  static const auto next = Real<decltype(poll)>("poll");
  return Timed(timeoutMs > 1 ? kWait : kNoWait, [&] { return next(fds, n, timeoutMs); });
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
  static const auto next = Real<decltype(writev)>("writev");
  return Timed(kWrite, [&] { return next(fd, iov, n); });
}

ssize_t recvmsg(int fd, struct msghdr* msg, int flags) {
  static const auto next = Real<decltype(recvmsg)>("recvmsg");
  return Timed(kRead, [&] { return next(fd, msg, flags); });
}

}  // extern "C"
