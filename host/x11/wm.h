#pragma once
// The window manager's side of X11: the EWMH states that keep a window above
// others and off taskbars, its move of a window, its close request
// (WM_DELETE_WINDOW), and the panels' struts that make a monitor's work area.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"

struct _XDisplay;
struct xcb_connection_t;

namespace host::x11 {

// A window's property of 32-bit items of `type` (an X atom), by the
// property's name; empty when the window has none of that type.
std::vector<long> Property32(::_XDisplay* d, unsigned long window, const char* name, unsigned long type);

// The root window's size, in the X server's pixels; asked of the server,
// which changes it when monitors come and go. 0 x 0 when it cannot say.
Size RootSize(::_XDisplay* d);

// Whether a window manager that speaks EWMH runs on the display.
bool WindowManagerRuns(::_XDisplay* d);

// Adds _NET_WM_STATE_ABOVE, and with `skipTaskbar` the states that keep the
// window off taskbars and pagers. Before the window is mapped they go
// straight into its property, which the window manager reads when it maps
// the window; afterwards only a request to the window manager changes them.
void AddNetWmStates(::_XDisplay* d, unsigned long window, bool skipTaskbar, bool mapped);

// Hands the move of `window` to the window manager (_NET_WM_MOVERESIZE),
// starting from `at`, where the pointer is on the screen in device pixels:
// the caller has put the window where the pointer's way so far takes it, so
// that a press handled late still moves the window by the whole way the
// pointer goes. False when it could not be asked.
bool AskWindowManagerToMove(::_XDisplay* d, unsigned long window, Point at);

// Where the server has `window`'s inside on the screen now, in device
// pixels; none when it cannot say.
std::optional<Point> PlaceOnScreen(::_XDisplay* d, unsigned long window);

// Where the pointer is on the screen, in device pixels, and whether its left
// button is down, as the server sees them now.
struct Pointer {
  Point at;
  bool leftDown = false;
};
Pointer PointerNow(::_XDisplay* d);

// Whether the pointer's left button is down now, as the server sees it.
bool LeftButtonDown(::_XDisplay* d);

// The window manager's close (WM_DELETE_WINDOW) as it comes in a client
// message: the atoms are asked for together, one round trip.
class CloseRequests {
 public:
  explicit CloseRequests(xcb_connection_t* c);
  // The window a raw xcb event asks to close, or 0 when it is no close request.
  std::uint32_t WindowToClose(const void* event) const;

 private:
  std::uint32_t protocols_ = 0;
  std::uint32_t close_ = 0;
};

// What the X server says of a window's map, its frame and its place, as it
// comes in a raw xcb event to the window itself (StructureNotify).
struct PlaceReport {
  enum class Kind { kNone, kMapped, kUnmapped, kReparented, kConfigured };
  Kind kind = Kind::kNone;
  std::uint32_t window = 0;
  bool intoFrame = false;  // kReparented: into a window manager's frame, not back to a root
  std::uint32_t parent = 0;  // kReparented: the new parent
  bool sent = false;       // kConfigured: a report another client sent (the window manager's)
};
class PlaceReports {
 public:
  explicit PlaceReports(xcb_connection_t* c);
  PlaceReport Read(const void* event) const;

 private:
  std::vector<std::uint32_t> roots_;
};

// Whether the X server has the window standing, on its root, exactly where
// the window asked to stand (the position of its WM_NORMAL_HINTS, when it
// gave one). One round trip on a server of one screen; false when the
// server cannot say.
bool StandsWhereAsked(xcb_connection_t* c, std::uint32_t window);
// Asks for the frame's own moves (its ConfigureNotify), which its child is
// not told of.
void WatchFrame(xcb_connection_t* c, std::uint32_t frame);

// The height of a monitor that panels leave free, in pixels: `monitor` is
// its geometry in device pixels, `scale` device pixels per pixel. With
// several monitors the window manager's one work-area rectangle spans them
// all, panels of every monitor taken off: only the panels (their struts)
// that stand on this monitor count here.
int WorkAreaHeight(::_XDisplay* d, Rect monitor, double scale);

}  // namespace host::x11
