/*
 * Turns window descriptions into text, answers questions about their state and frame, and sends a
 * window its close request without waiting for a reply.
 */
#include "windows.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace e2e {

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

bool WindowInfo::HasState(const std::string& atom) const {
  return std::find(netWmState.begin(), netWmState.end(), atom) != netWmState.end();
}

bool WindowInfo::Decorated() const {
  // Missing or all-zero extents do not settle it: the sizes then decide, so a 200x100 client in a
  // 204x124 frame counts as decorated.
  if (frameExtents && std::any_of(frameExtents->begin(), frameExtents->end(), [](long e) { return e != 0; }))
    return true;
  return frameGeometry.width != geometry.width || frameGeometry.height != geometry.height;
}

std::ostream& operator<<(std::ostream& os, const WindowInfo& w) {
  // std::hex sticks to the stream, so std::dec must follow or the pid would print in hex.
  os << "window 0x" << std::hex << w.id << std::dec << " '" << w.title << "' pid " << w.pid << " at "
     << w.geometry << (w.viewable ? " viewable" : " not viewable")
     << (w.overrideRedirect ? " override-redirect" : "") << " frame " << w.frameGeometry << " extents";
  if (w.frameExtents)
    for (long e : *w.frameExtents) os << " " << e;
  else
    os << " none";
  os << " state";
  for (const auto& s : w.netWmState) os << " " << s;
  os << " type";
  for (const auto& t : w.windowType) os << " " << t;
  return os;
}

void SendWindowManagerClose(Display* d, WindowId window) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window.
  XSendEvent(d, window, False, NoEventMask, &ev);
  XFlush(d);
}

}  // namespace e2e
