#include "core/monitors.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/current.h"
#include "core/units.h"

namespace core {

namespace Screen {

Long LeftTwips() {
  const std::vector<host::Monitor> all = Host().Monitors();
  return all.empty() ? 0 : static_cast<Long>(std::lround(all[0].geometry.x * TwipsPerPixelX()));
}

Long TopTwips() {
  const std::vector<host::Monitor> all = Host().Monitors();
  return all.empty() ? 0 : static_cast<Long>(std::lround(all[0].geometry.y * TwipsPerPixelY()));
}

bool ShowsOnAMonitor(Single left, Single top, Single width, Single height) {
  const std::vector<host::Monitor> all = Host().Monitors();
  if (all.empty()) return true;
  // Cut to pixels as the window's own place and size will be.
  const int x = TwipsToPixels(left, TwipsPerPixelX()), y = TwipsToPixels(top, TwipsPerPixelY());
  const int w = TwipsToPixels(width, TwipsPerPixelX()), h = TwipsToPixels(height, TwipsPerPixelY());
  if (w <= 0 || h <= 0) return false;
  for (const host::Monitor& m : all) {
    const host::Rect& g = m.geometry;
    if (!g.Empty() && x < g.x + g.width && g.x < x + w && y < g.y + g.height && g.y < y + h) return true;
  }
  return false;
}

}  // namespace Screen

Point KeepWithinWindowSystem(Point at, Size size, double scale) {
  // X11 carries a window's place in 16 bits: a place beyond them wraps round
  // to the far side (40000 becomes -25536), and is read back from there.
  constexpr double kLow = -32768, kHigh = 32767;
  auto keep = [&](int v, int extent) {
    const int low = static_cast<int>(std::ceil(kLow / scale));
    const int high = std::max(low, static_cast<int>(std::floor(kHigh / scale)) - extent);
    return std::clamp(v, low, high);
  };
  return {keep(at.x, size.width), keep(at.y, size.height)};
}

}  // namespace core
