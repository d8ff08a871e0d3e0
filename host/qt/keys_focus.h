#pragma once
// The keyboard as the program reads it. Where there is no X11 (Wayland
// alone): the keys the program's own windows receive, the best there is where
// the window system offers no global keyboard state.
#include <functional>
#include <memory>

#include "host/host.h"

namespace host::qt {

// `activity` runs whenever a key goes down or up (host::KeyEvents).
std::unique_ptr<KeyFeed> MakeFocusKeys(std::function<void()> activity);

// The desktop's keyboard: X11's (host/x11/keys.h) where the toolkit itself
// runs on X11, fed the toolkit's events, else the program's own windows' key
// events. Chosen by the platform the toolkit runs on, never by the
// environment: with its Wayland platform an X display may be there too
// (XWayland), but it sees none of the keys typed into Wayland windows, the
// game's own included. Call it once the application object exists.
std::unique_ptr<KeyFeed> MakeDesktopKeys(std::function<void()> activity);
// X11's alone: null unless the toolkit runs on X11 and the server has
// XInput 2.
std::unique_ptr<KeyFeed> MakeX11Keys(std::function<void()> activity);

}  // namespace host::qt
