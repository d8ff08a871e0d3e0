/*
 * Gives each surface a window handle and finds the surface again from that handle or a device
 * context, null when unknown.
 */
#include "platform/handles.h"

#include <unordered_map>

namespace platform {
namespace {

struct Registry {
  std::unordered_map<HWND, Surface*> windows;
  // Small numbers are left free: 0 means "no window" to every caller.
  HWND next = 0x10;
};

Registry& Surfaces() {
  static Registry r;
  return r;
}

}  // namespace

HWND RegisterSurface(Surface& surface) {
  Registry& r = Surfaces();
  const HWND hwnd = r.next;
  // The counter only goes up (16, 18, 20), so an erased handle is not soon given to another
  // surface.
  r.next += 2;
  r.windows.emplace(hwnd, &surface);
  return hwnd;
}

// The map does not own its surfaces: erase the entry before the surface dies, or lookups return a
// dangling pointer.
void UnregisterSurface(HWND hwnd) { Surfaces().windows.erase(hwnd); }

Surface* SurfaceOfWindow(HWND hwnd) {
  auto& w = Surfaces().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second;
}

Surface* SurfaceOfDeviceContext(HDC hdc) { return SurfaceOfWindow(WindowOfDeviceContext(hdc)); }

}  // namespace platform
