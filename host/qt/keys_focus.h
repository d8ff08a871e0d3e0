#pragma once
// The keyboard as the program reads it. Where there is no X11 (Wayland
// alone): the keys the program's own windows receive, the best there is where
// the window system offers no global keyboard state.
#include <cstdint>
#include <functional>
#include <memory>

#include "host/host.h"

namespace host::qt {

// A feed the toolkit's windows tell of themselves.
class QtKeyFeed : public KeyFeed {
 public:
  // A window of the program's own has its native window now (an X window's
  // id): a feed that reads every key from elsewhere has it ask for no key
  // events of its own, each of which would wake the program for nothing.
  virtual void WindowMade(std::uintptr_t /*nativeWindow*/) {}
};

// `activity` runs whenever a key goes down or up (host::KeyEvents).
std::unique_ptr<QtKeyFeed> MakeFocusKeys(std::function<void()> activity);

// The desktop's keyboard: X11's (host/x11/keys.h) where the toolkit itself
// runs on X11, else the program's own windows' key events. Chosen by the
// platform the toolkit runs on, never by the environment: with its Wayland
// platform an X display may be there too (XWayland), but it sees none of the
// keys typed into Wayland windows, the game's own included. Call it once the
// application object exists. `ticksRunning` says whether one of the host's
// timers runs, whose firings query the keys (none: never).
std::unique_ptr<QtKeyFeed> MakeDesktopKeys(std::function<void()> activity, std::function<bool()> ticksRunning = {});
// X11's alone: null unless the toolkit runs on X11 and the server has
// XInput 2. Its keys are read on a connection of its own: the display
// check's (TakeDisplayCheck), else a new one to the toolkit's display.
std::unique_ptr<QtKeyFeed> MakeX11Keys(std::function<void()> activity, std::function<bool()> ticksRunning = {});

}  // namespace host::qt
