/*
 * Keeps a list of the monitors and converts points between device pixels and the seam's. The list
 * is filled at the first request and refilled at the first one after ScreensChanged. Each
 * conversion picks a screen, by its device rectangle one way and by its shrunk rectangle the
 * other, then scales the offset from that screen's corner. The list is one static without a lock,
 * and a refill invalidates references into it.
 */
#include "host/win32/monitors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "host/win32/scale.h"

namespace host::win32 {
namespace {

struct Cache {
  std::vector<Screen> screens;
  bool fresh = false;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

BOOL CALLBACK Add(HMONITOR monitor, HDC, LPRECT, LPARAM into) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // A monitor that can't be read is left out; TRUE lets the enumeration go on to the next.
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  Screen s;
  s.device = info.rcMonitor;
  s.work = info.rcWork;
  s.scale = ScaleOfMonitor(monitor);
  s.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  reinterpret_cast<std::vector<Screen>*>(into)->push_back(s);
  return TRUE;
}

// Rounds down where plain division rounds toward zero: one device pixel left of the corner at
// scale 2, FloorDiv(-1, 2) gives -1, not the corner's own 0.
long FloorDiv(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The monitor's rectangle in pixels of the seam: its corner kept, its size shrunk.
RECT InPixels(const Screen& s) {
  return {s.device.left, s.device.top, s.device.left + (s.device.right - s.device.left) / s.scale,
          s.device.top + (s.device.bottom - s.device.top) / s.scale};
}

// How far a point lies outside a rectangle (0 inside), in either direction.
long long Distance(const RECT& r, long x, long y) {
  // Right and bottom are exclusive, so x == r.right is already 1 away. The result is the squared
  // distance, which outgrows a 32-bit long: 50000 squared is 2.5 billion.
  const long long dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
  const long long dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// The screen whose rectangle holds the point, else the nearest; null without any.
template <class RectOf>
const Screen* Holding(long x, long y, RectOf rectOf) {
  const Screen* best = nullptr;
  long long bestDistance = LLONG_MAX;
  for (const Screen& s : Screens()) {
    const long long d = Distance(rectOf(s), x, y);
    // On a tie the earlier screen stays, so the primary, listed first, wins over the others.
    if (d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

const std::vector<Screen>& Screens() {
  Cache& c = TheCache();
  if (!c.fresh) {
    c.screens.clear();
    EnumDisplayMonitors(nullptr, nullptr, Add, reinterpret_cast<LPARAM>(&c.screens));
    std::stable_partition(c.screens.begin(), c.screens.end(), [](const Screen& s) { return s.primary; });
    c.fresh = true;
  }
  return c.screens;
}

void ScreensChanged() { TheCache().fresh = false; }

std::vector<Monitor> Monitors() {
  std::vector<Monitor> out;
  for (const Screen& s : Screens()) {
    const RECT r = InPixels(s);
    out.push_back({{r.left, r.top, r.right - r.left, r.bottom - r.top}, (s.work.bottom - s.work.top) / s.scale});
  }
  return out;
}

Point ToPixels(POINT device) {
  const Screen* s = Holding(device.x, device.y, [](const Screen& s) { return s.device; });
  if (!s) return {static_cast<int>(device.x), static_cast<int>(device.y)};
  return {static_cast<int>(s->device.left + FloorDiv(device.x - s->device.left, s->scale)),
          static_cast<int>(s->device.top + FloorDiv(device.y - s->device.top, s->scale))};
}

POINT ToDevice(Point at) {
  const Screen* s = Holding(at.x, at.y, InPixels);
  if (!s) return {at.x, at.y};
  const long long x = s->device.left + static_cast<long long>(at.x - s->device.left) * s->scale;
  const long long y = s->device.top + static_cast<long long>(at.y - s->device.top) * s->scale;
  // Half of int's range leaves the caller room to add a window's size without overflow.
  return {static_cast<LONG>(std::clamp<long long>(x, INT_MIN / 2, INT_MAX / 2)),
          static_cast<LONG>(std::clamp<long long>(y, INT_MIN / 2, INT_MAX / 2))};
}

}  // namespace host::win32
