#include "host/x11/connection.h"

#include <X11/Xlib.h>

namespace host::x11 {
namespace {

void (*gLost)() = nullptr;

int ConnectionLost(Display*) {
  gLost();
  return 0;
}

}  // namespace

void OnConnectionLost(void (*lost)()) {
  gLost = lost;
  XSetIOErrorHandler(ConnectionLost);
}

std::string DisplayName(::Display* d) {
  const char* name = DisplayString(d);
  return name ? name : "";
}

}  // namespace host::x11
