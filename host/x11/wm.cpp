#include "host/x11/wm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <xcb/xcb.h>
// X11's headers define macros that clash with other headers: they come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::x11 {
namespace {

// What a panel keeps for itself at the desktop's top or bottom edge, in the
// X server's pixels: its columns, and how many rows from the edge.
struct Reserved {
  int left, right;  // columns, both inclusive
  int first, last;  // rows, both inclusive
  bool top;
};

// Each panel says which part of which edge it reserves
// (_NET_WM_STRUT_PARTIAL; _NET_WM_STRUT is a whole edge).
std::vector<Reserved> PanelReservations(::Display* d) {
  std::vector<Reserved> found;
  const ::Window root = DefaultRootWindow(d);
  const Size size = RootSize(d);
  if (size.width <= 0 || size.height <= 0) return found;
  const int w = size.width, h = size.height;
  for (long client : Property32(d, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto window = static_cast<::Window>(client);
    std::vector<long> s = Property32(d, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL);
    if (s.size() < 12) {
      s = Property32(d, window, "_NET_WM_STRUT", XA_CARDINAL);
      if (s.size() < 4) continue;
      s.resize(12, 0);
      s[8] = 0, s[9] = w - 1, s[10] = 0, s[11] = w - 1;
    }
    const long top = s[2], bottom = s[3];
    if (top > 0) found.push_back({int(s[8]), int(s[9]), 0, int(top - 1), true});
    if (bottom > 0) found.push_back({int(s[10]), int(s[11]), int(h - bottom), h - 1, false});
  }
  return found;
}

xcb_atom_t Answer(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

xcb_intern_atom_cookie_t Ask(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

}  // namespace

std::vector<long> Property32(::Display* d, unsigned long w, const char* name, unsigned long type) {
  Atom actual;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    values.assign(v, v + count);
  }
  if (data) XFree(data);
  return values;
}

Size RootSize(::Display* d) {
  ::Window rootReturn;
  int x, y;
  unsigned int width = 0, height = 0, border, depth;
  if (!XGetGeometry(d, DefaultRootWindow(d), &rootReturn, &x, &y, &width, &height, &border, &depth)) return {};
  return {static_cast<int>(width), static_cast<int>(height)};
}

bool WindowManagerRuns(::Display* d) {
  return !Property32(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

void AddNetWmStates(::Display* d, unsigned long window, bool skipTaskbar, bool mapped) {
  const auto xid = static_cast<::Window>(window);
  // All the names in one round trip: the first window waits for it.
  char* names[] = {const_cast<char*>("_NET_WM_STATE"), const_cast<char*>("_NET_WM_STATE_ABOVE"),
                   const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"), const_cast<char*>("_NET_WM_STATE_SKIP_PAGER")};
  Atom atoms[4] = {};
  const int named = skipTaskbar ? 4 : 2;
  if (!XInternAtoms(d, names, named, False, atoms)) return;
  const Atom netWmState = atoms[0];
  const std::vector<Atom> states(atoms + 1, atoms + named);
  if (!mapped || !WindowManagerRuns(d)) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> all;
    if (XGetWindowProperty(d, xid, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      all.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
    for (Atom a : states)
      if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
    XChangeProperty(d, xid, netWmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(all.data()),
                    static_cast<int>(all.size()));
  }
  if (mapped) {
    for (std::size_t i = 0; i < states.size(); i += 2) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = xid;
      ev.xclient.message_type = netWmState;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = 1;  // add
      ev.xclient.data.l[1] = static_cast<long>(states[i]);
      ev.xclient.data.l[2] = i + 1 < states.size() ? static_cast<long>(states[i + 1]) : 0;
      ev.xclient.data.l[3] = 1;  // a normal application
      XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
  }
  XFlush(d);
}

bool AskWindowManagerToMove(::Display* d, unsigned long window, Point at) {
  // The press gave this program the pointer; the window manager needs it.
  XUngrabPointer(d, CurrentTime);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = static_cast<::Window>(window);
  ev.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = at.x;
  ev.xclient.data.l[1] = at.y;
  ev.xclient.data.l[2] = 8;  // move
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // a normal application
  const bool sent = XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
                               &ev) != 0;
  XFlush(d);
  return sent;
}

std::optional<Point> PlaceOnScreen(::Display* d, unsigned long window) {
  ::Window child;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(d, static_cast<::Window>(window), DefaultRootWindow(d), 0, 0, &x, &y, &child))
    return std::nullopt;
  return Point{x, y};
}

Pointer PointerNow(::Display* d) {
  ::Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned int mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {{rx, ry}, (mask & Button1Mask) != 0};
}

bool LeftButtonDown(::Display* d) { return PointerNow(d).leftDown; }

CloseRequests::CloseRequests(xcb_connection_t* c) {
  // Both asked before either answer is awaited: one round trip.
  const xcb_intern_atom_cookie_t protocols = Ask(c, "WM_PROTOCOLS"), close = Ask(c, "WM_DELETE_WINDOW");
  protocols_ = Answer(c, protocols);
  close_ = Answer(c, close);
}

std::uint32_t CloseRequests::WindowToClose(const void* message) const {
  if (!protocols_ || !close_) return 0;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return 0;
  const auto* m = static_cast<const xcb_client_message_event_t*>(message);
  if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != close_) return 0;
  return m->window;
}

PlaceReports::PlaceReports(xcb_connection_t* c) {
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) roots_.push_back(it.data->root);
}

PlaceReport PlaceReports::Read(const void* message) const {
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  PlaceReport r;
  // Only what a window is told of itself: events of the same kinds come to
  // a parent about its children.
  const auto about = [&](xcb_window_t to, xcb_window_t window, PlaceReport::Kind kind) {
    if (to != window) return;
    r.kind = kind;
    r.window = window;
  };
  switch (event->response_type & 0x7F) {
    case XCB_MAP_NOTIFY: {
      const auto* e = static_cast<const xcb_map_notify_event_t*>(message);
      about(e->event, e->window, PlaceReport::Kind::kMapped);
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* e = static_cast<const xcb_unmap_notify_event_t*>(message);
      about(e->event, e->window, PlaceReport::Kind::kUnmapped);
      break;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto* e = static_cast<const xcb_reparent_notify_event_t*>(message);
      about(e->event, e->window, PlaceReport::Kind::kReparented);
      r.parent = e->parent;
      r.intoFrame = std::find(roots_.begin(), roots_.end(), e->parent) == roots_.end();
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = static_cast<const xcb_configure_notify_event_t*>(message);
      about(e->event, e->window, PlaceReport::Kind::kConfigured);
      r.sent = (event->response_type & 0x80) != 0;
      break;
    }
    default:
      break;
  }
  return r;
}

bool StandsWhereAsked(xcb_connection_t* c, std::uint32_t window) {
  // Asked of the first screen's root with the rest, in the same round trip:
  // the window is on that screen unless the server has more than one. It is
  // asked at a map, with the window's first expose next in the queue.
  const xcb_window_t guessedRoot = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_get_property_cookie_t hintsAsked =
      xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
  const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, window);
  const xcb_translate_coordinates_cookie_t placeAsked = xcb_translate_coordinates(c, window, guessedRoot, 0, 0);
  xcb_get_property_reply_t* hints = xcb_get_property_reply(c, hintsAsked, nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(c, placeAsked, nullptr);
  std::optional<std::pair<std::int32_t, std::int32_t>> asked;
  // flags, then x and y: what USPosition or PPosition say the window asked.
  constexpr std::uint32_t kPosition = 1 | 4;
  if (hints && hints->format == 32 && xcb_get_property_value_length(hints) >= 3 * 4) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(hints));
    if (v[0] & kPosition) asked.emplace(static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[2]));
  }
  bool there = false;
  if (asked && geometry) {
    if (geometry->root != guessedRoot) {
      std::free(at);
      at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr);
    }
    there = at && at->same_screen && at->dst_x == asked->first && at->dst_y == asked->second;
  }
  std::free(at);
  std::free(hints);
  std::free(geometry);
  return there;
}

void WatchFrame(xcb_connection_t* c, std::uint32_t frame) {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

int WorkAreaHeight(::Display* d, Rect monitor, double scale) {
  int top = monitor.y, bottom = monitor.y + monitor.height - 1;
  for (const Reserved& r : PanelReservations(d)) {
    const bool meets = r.left <= monitor.x + monitor.width - 1 && monitor.x <= r.right &&
                       r.first <= monitor.y + monitor.height - 1 && monitor.y <= r.last;
    if (!meets || r.right < r.left || r.last < r.first) continue;
    if (r.top) {
      top = std::max(top, r.last + 1);
    } else {
      bottom = std::min(bottom, r.first - 1);
    }
  }
  return static_cast<int>(std::lround(std::max(0, bottom - top + 1) / scale));
}

}  // namespace host::x11
