#pragma once
// The keyboard as the X server sees it, whichever window has the focus:
// XInput2 raw key presses and releases on the root window, taken from the
// toolkit's own X connection, so the keys are seen on the display the
// program's windows are on, during other clients' grabs too.
#include <functional>
#include <memory>

#include "host/host.h"

struct xcb_connection_t;

namespace host::x11 {

class XInputKeys : public KeyFeed {
 public:
  // Every event the connection receives, as xcb delivers it: the feed keeps
  // what concerns the keys and ignores the rest.
  virtual void Take(const void* xcbEvent) = 0;
};

// Null unless the server has XInput 2. `activity` runs whenever a key goes
// down or up, or the keyboard must be read afresh (host::KeyEvents).
std::unique_ptr<XInputKeys> MakeXInputKeys(xcb_connection_t* c, std::function<void()> activity);

}  // namespace host::x11
