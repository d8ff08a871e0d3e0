// Preloaded into a program under test (LD_PRELOAD), this gives it the
// machine id in the file QUIBBET_MACHINE_ID_FILE names: its opens of
// /etc/machine-id and of D-Bus's own copy open that file instead. A fresh
// system has no machine id until it first boots, and D-Bus starts no session
// bus for a program on a machine without one; the test makes the id rather
// than needing the machine to have one, and changes nothing of the machine.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

const char* Redirected(const char* path) {
  if (!path || (std::strcmp(path, "/etc/machine-id") != 0 && std::strcmp(path, "/var/lib/dbus/machine-id") != 0))
    return path;
  const char* own = std::getenv("QUIBBET_MACHINE_ID_FILE");
  return own && *own ? own : path;
}

using Open = int (*)(const char*, int, ...);

int Forward(const char* name, const char* path, int flags, va_list rest) {
  const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
  return real(Redirected(path), flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = Forward("open", path, flags, rest);
  va_end(rest);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = Forward("open64", path, flags, rest);
  va_end(rest);
  return fd;
}

}  // extern "C"
