#include "platform/monitors.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include "platform/internal.h"
#include "platform/runtime.h"

// X11's headers define macros that clash with the toolkit's: they come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

QScreen* Primary() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }

// What a panel keeps for itself at the desktop's top or bottom edge, in the
// X server's pixels.
struct Reserved {
  QRect rows;
  bool top;
};

// Each panel says which part of which edge it reserves
// (_NET_WM_STRUT_PARTIAL; _NET_WM_STRUT is a whole edge).
std::vector<Reserved> PanelReservations(::Display* d) {
  std::vector<Reserved> found;
  const ::Window root = DefaultRootWindow(d);
  ::Window rootReturn;
  int x, y;
  unsigned int width = 0, height = 0, border, depth;
  if (!XGetGeometry(d, root, &rootReturn, &x, &y, &width, &height, &border, &depth)) return found;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  for (long client : Property32(d, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto window = static_cast<::Window>(client);
    std::vector<long> s = Property32(d, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL);
    if (s.size() < 12) {
      s = Property32(d, window, "_NET_WM_STRUT", XA_CARDINAL);
      if (s.size() < 4) continue;
      s.resize(12, 0);
      s[8] = 0, s[9] = w - 1, s[10] = 0, s[11] = w - 1;
    }
    const long top = s[2], bottom = s[3];
    if (top > 0) found.push_back({QRect(QPoint(s[8], 0), QPoint(s[9], top - 1)), true});
    if (bottom > 0) found.push_back({QRect(QPoint(s[10], h - bottom), QPoint(s[11], h - 1)), false});
  }
  return found;
}

}  // namespace

namespace Screen {

Long LeftTwips() {
  QScreen* s = Primary();
  return s ? static_cast<Long>(std::lround(s->geometry().x() * TwipsPerPixelX())) : 0;
}

Long TopTwips() {
  QScreen* s = Primary();
  return s ? static_cast<Long>(std::lround(s->geometry().y() * TwipsPerPixelY())) : 0;
}

bool ShowsOnAMonitor(Single left, Single top, Single width, Single height) {
  if (!qGuiApp) return true;
  // Cut to pixels as the window's own place and size will be.
  const QRect window(TwipsToPixels(left, TwipsPerPixelX()), TwipsToPixels(top, TwipsPerPixelY()),
                     TwipsToPixels(width, TwipsPerPixelX()), TwipsToPixels(height, TwipsPerPixelY()));
  for (const QScreen* s : QGuiApplication::screens())
    if (s->geometry().intersects(window)) return true;
  return false;
}

}  // namespace Screen

int WorkAreaHeight(QScreen& screen) {
  ::Display* d = ToolkitDisplay();
  if (!d || QGuiApplication::screens().size() < 2) return screen.availableGeometry().height();
  // With several monitors the toolkit gives each its whole height: the window
  // manager's one work-area rectangle spans them all, panels of every monitor
  // taken off. Only the panels that stand on this monitor count here.
  const double scale = screen.devicePixelRatio();
  const QRect g = screen.geometry();
  const QRect monitor(g.topLeft(), QSize(static_cast<int>(std::lround(g.width() * scale)),
                                         static_cast<int>(std::lround(g.height() * scale))));
  int top = monitor.top(), bottom = monitor.bottom();
  for (const Reserved& r : PanelReservations(d)) {
    if (!r.rows.intersects(monitor)) continue;
    if (r.top) {
      top = std::max(top, r.rows.bottom() + 1);
    } else {
      bottom = std::min(bottom, r.rows.top() - 1);
    }
  }
  return static_cast<int>(std::lround(std::max(0, bottom - top + 1) / scale));
}

QPoint KeepWithinWindowSystem(QPoint at, QSize size, double scale) {
  // X11 carries a window's place in 16 bits: a place beyond them wraps round
  // to the far side (40000 becomes -25536), and is read back from there.
  constexpr double kLow = -32768, kHigh = 32767;
  auto keep = [&](int v, int extent) {
    const int low = static_cast<int>(std::ceil(kLow / scale));
    const int high = std::max(low, static_cast<int>(std::floor(kHigh / scale)) - extent);
    return std::clamp(v, low, high);
  };
  return {keep(at.x(), size.width()), keep(at.y(), size.height())};
}

}  // namespace platform
