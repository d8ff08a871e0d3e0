// Preloaded into a program under test (LD_PRELOAD), this makes its writes to
// one folder fail, or stop, where a test says, so that a test can see what a
// failing disk or a process killed halfway through a write leaves behind.
//
//   QUIBBET_FAULTS_FOLDER        only files whose path starts with this count
//   QUIBBET_FAULTS_FAIL_FSYNC=n  the n-th fsync of such a file fails with EIO
//   QUIBBET_FAULTS_STOP_AT=n     the process stops itself (SIGSTOP) just before
//                                its n-th step: an fsync or a rename of such a
//                                file; it goes on when it is continued
//
// Steps are counted from 1, in the order the program makes them.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<int> gSteps{0};
std::atomic<int> gFsyncs{0};

int Setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : 0;
}

bool InFolder(const char* path) {
  const char* folder = std::getenv("QUIBBET_FAULTS_FOLDER");
  return folder && *folder && path && std::strncmp(path, folder, std::strlen(folder)) == 0;
}

bool FdInFolder(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return InFolder(target);
}

void Step() {
  if (gSteps.fetch_add(1) + 1 == Setting("QUIBBET_FAULTS_STOP_AT")) ::raise(SIGSTOP);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  if (FdInFolder(fd)) {
    Step();
    if (gFsyncs.fetch_add(1) + 1 == Setting("QUIBBET_FAULTS_FAIL_FSYNC")) {
      errno = EIO;
      return -1;
    }
  }
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  if (InFolder(to)) Step();
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (InFolder(to)) Step();
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (InFolder(to)) Step();
  return real(fromDir, from, toDir, to, flags);
}

}  // extern "C"
