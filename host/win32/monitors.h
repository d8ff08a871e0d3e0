#pragma once
// The monitors as the seam sees them. Each monitor keeps its top-left corner
// where Windows puts it, in device pixels, and everything inside it shrinks
// by the monitor's scale: a place on a monitor at scale 2 that lies 100
// device pixels right of its corner lies 50 pixels right of it. Places on no
// monitor go by the nearest.
#include <windows.h>

#include <vector>

#include "host/host.h"

namespace host::win32 {

struct Screen {
  RECT device{};  // the whole monitor
  RECT work{};    // what panels leave free
  int scale = 1;
  bool primary = false;
};

// The monitors, the primary first; read again after the desktop changed.
const std::vector<Screen>& Screens();
// The display's layout, its scale or its panels changed.
void ScreensChanged();

std::vector<Monitor> Monitors();

Point ToPixels(POINT device);
POINT ToDevice(Point at);

}  // namespace host::win32
