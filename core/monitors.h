#pragma once
// The desktop's monitors: where the primary one stands, and whether a window
// would show on any of them.
#include "core/geometry.h"
#include "core/types.h"

namespace core {

namespace Screen {
// The primary monitor's top-left corner on the desktop, in twips.
Long LeftTwips();
Long TopTwips();
// Whether at least one pixel of a window at (left, top) with that size, all
// in twips, would lie on a monitor.
bool ShowsOnAMonitor(Single left, Single top, Single width, Single height);
}  // namespace Screen

// The nearest place to `at` (pixels) that the window system can hold for a
// window of `size` at `scale` device pixels per pixel.
Point KeepWithinWindowSystem(Point at, Size size, double scale);

}  // namespace core
