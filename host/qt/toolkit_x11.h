#pragma once
// The toolkit's own X11 connection, for the host's X11 parts.

// The X11 connection types, without X11's macros.
struct _XDisplay;
struct xcb_connection_t;

namespace host::qt {

// The X display the toolkit talks to, and the same connection as xcb sees
// it; null where the toolkit does not use X11.
::_XDisplay* ToolkitDisplay();
::xcb_connection_t* ToolkitConnection();

}  // namespace host::qt
