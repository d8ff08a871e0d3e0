#pragma once
// Windows as the X server and the window manager describe them.
#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Xlib's own types, without pulling its macros (None, Bool, Status ...) into
// every test.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace e2e {

using WindowId = XID;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r);

// What the X server and the window manager say about one client window.
struct WindowInfo {
  WindowId id = 0;
  std::string title;                // _NET_WM_NAME, else WM_NAME
  std::string netTitle;             // _NET_WM_NAME as it stands (UTF-8); empty when missing
  // WM_NAME, which window managers of the older kind read, in whatever
  // encoding it names, as UTF-8: empty when it is missing or undecodable.
  std::string legacyTitle;
  std::string legacyEncoding;       // the name of WM_NAME's encoding: STRING, COMPOUND_TEXT ...
  pid_t pid = 0;                    // _NET_WM_PID, 0 when not set
  Rect geometry;                    // the client area, in root coordinates
  bool viewable = false;
  bool overrideRedirect = false;
  std::vector<std::string> netWmState;       // _NET_WM_STATE atom names
  std::vector<std::string> windowType;       // _NET_WM_WINDOW_TYPE atom names
  std::optional<std::vector<long>> frameExtents;  // _NET_FRAME_EXTENTS: left, right, top, bottom
  WindowId frame = 0;               // the ancestor that is a child of the root
  Rect frameGeometry;

  bool HasState(const std::string& atom) const;
  // Whether the window manager drew anything around the client.
  bool Decorated() const;
};
std::ostream& operator<<(std::ostream& os, const WindowInfo& w);

struct WindowQuery {
  std::string title;                // WM_NAME or _NET_WM_NAME, exactly
  std::optional<pid_t> pid;         // _NET_WM_PID
  bool viewable = true;             // only mapped and viewable windows
};

// Sends `window` the close a window manager sends for its close command
// (Alt+F4, a task manager, the end of the session): WM_DELETE_WINDOW.
void SendWindowManagerClose(Display* d, WindowId window);

}  // namespace e2e
