#pragma once
// The X11 connection: its name, and what Xlib does when the server goes
// away.
#include <string>

struct _XDisplay;

namespace host::x11 {

// Xlib keeps one handler for the whole process for a connection that broke:
// it covers the toolkit's connection (the key feed's own is plain xcb, on
// the same server, and reads nothing once it is gone). `lost`
// never returns (exit() would run the exit handlers, which touch the dead
// connection).
void OnConnectionLost(void (*lost)());

// The display's name as the connection was opened with it (":1", say).
std::string DisplayName(::_XDisplay* d);

}  // namespace host::x11
