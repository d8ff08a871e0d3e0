#pragma once
// The desktop's monitors as the toolkit and the X server show them.
#include <vector>

#include <QRect>

#include "host/host.h"

class QScreen;

namespace host::qt {

// The monitor's rectangle on the desktop, in the toolkit's pixels. A server
// that shows no monitor at all (RandR's only output off) leaves the toolkit
// one screen of no size: the root window is then the one monitor.
QRect MonitorGeometry(const QScreen& screen);

// Every monitor, the primary first, each with the height panels leave free
// on it; none without an application object.
std::vector<Monitor> DesktopMonitors();

}  // namespace host::qt
