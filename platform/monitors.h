#pragma once
// The desktop's monitors: where the primary one stands, how much of its
// height panels leave free, and whether a window would show on any of them.
#include <QPoint>
#include <QSize>

#include "types.h"

class QScreen;

namespace platform {

namespace Screen {
// The primary monitor's top-left corner on the desktop, in twips.
Long LeftTwips();
Long TopTwips();
// Whether at least one pixel of a window at (left, top) with that size, all
// in twips, would lie on a monitor.
bool ShowsOnAMonitor(Single left, Single top, Single width, Single height);
}  // namespace Screen

// For the platform's own use.
// The height of the monitor that panels leave free, in the toolkit's pixels.
int WorkAreaHeight(QScreen& screen);
// The nearest place to `at` (the toolkit's pixels) that the window system can
// hold for a window of `size` at `scale` device pixels per pixel.
QPoint KeepWithinWindowSystem(QPoint at, QSize size, double scale);

}  // namespace platform
