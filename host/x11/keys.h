#pragma once
// The keyboard as the X server sees it, whichever window has the focus:
// XInput2 raw key presses and releases on the root window, read on a
// connection of the feed's own to the display the program's windows are on,
// so the keys are seen during other clients' grabs too, and a key event in
// play wakes nobody.
#include <cstdint>
#include <functional>
#include <memory>

#include "host/host.h"

struct _XDisplay;
struct xcb_connection_t;

namespace host::x11 {

// What the toolkit's loop tells the feed besides the queries; all on the
// user-interface thread.
class XInputKeys : public KeyFeed {
 public:
  // Every event the toolkit's connection receives, as xcb delivers it: the
  // feed keeps what concerns the keys and ignores the rest.
  virtual void Take(const void* xcbEvent) = 0;
  // The event loop has woken (a pass begins): key events may have come on
  // the feed's own connection since it was last read; the next query reads
  // them.
  virtual void LoopAwake() = 0;
  // The event loop is about to wait. `ticksRunning`: whether one of the
  // host's timers runs, whose firings query the keys. While none does, the
  // toolkit's connection takes the raw key events as well, so that each
  // wakes the loop and is told at once (the listener may start a timer).
  virtual void BeforeTheLoopWaits(bool ticksRunning) = 0;
  // A window of the program's own has its X window now: it asks for no key
  // events of its own, each of which would wake the program for nothing.
  virtual void WindowMade(std::uint32_t window) = 0;
};

// A new connection to the display the Xlib connection `display` is on; null
// when it cannot be made.
xcb_connection_t* ConnectToTheSameDisplay(::_XDisplay* display);

// Asks at once, without waiting, what the feed asks first on `own`, the
// connection it will take over: the answer comes meanwhile.
void PrepareKeyFeedConnection(xcb_connection_t* own);

// Null unless the server has XInput 2. `toolkit` is the toolkit's connection;
// `own` a connection of the same display that the feed takes over (closed
// with it, or at once when it returns null). `activity` runs whenever a key
// goes down or up, or the keyboard must be read afresh (host::KeyEvents).
std::unique_ptr<XInputKeys> MakeXInputKeys(xcb_connection_t* toolkit, xcb_connection_t* own,
                                           std::function<void()> activity);

}  // namespace host::x11
