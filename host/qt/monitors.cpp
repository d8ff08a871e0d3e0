#include "host/qt/monitors.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

#include "host/qt/toolkit_x11.h"
#include "host/x11/wm.h"

namespace host::qt {
namespace {

Monitor MonitorOf(const QScreen& screen, qsizetype screens) {
  const QRect g = MonitorGeometry(screen);
  Monitor m{{g.x(), g.y(), g.width(), g.height()}, screen.availableGeometry().height()};
  // With several monitors the toolkit gives each its whole height, and with
  // none its screen has no height to give: the panels that stand on this
  // one are taken off here.
  ::_XDisplay* d = ToolkitDisplay();
  if (d && (screens >= 2 || screen.geometry().isEmpty())) {
    const double scale = screen.devicePixelRatio();
    const Rect device{g.x(), g.y(), static_cast<int>(std::lround(g.width() * scale)),
                      static_cast<int>(std::lround(g.height() * scale))};
    m.workAreaHeight = x11::WorkAreaHeight(d, device, scale);
  }
  return m;
}

}  // namespace

QRect MonitorGeometry(const QScreen& screen) {
  const QRect g = screen.geometry();
  ::_XDisplay* d = g.isEmpty() ? ToolkitDisplay() : nullptr;
  if (!d) return g;
  // Asked of the server: it changes as monitors come and go.
  const Size root = x11::RootSize(d);
  const double scale = screen.devicePixelRatio();
  return {0, 0, static_cast<int>(root.width / scale), static_cast<int>(root.height / scale)};
}

std::vector<Monitor> DesktopMonitors() {
  std::vector<Monitor> all;
  QScreen* primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
  if (!primary) return all;
  const QList<QScreen*> screens = QGuiApplication::screens();
  all.push_back(MonitorOf(*primary, screens.size()));
  for (const QScreen* s : screens)
    if (s != primary) all.push_back(MonitorOf(*s, screens.size()));
  return all;
}

}  // namespace host::qt
