#include "core/handles.h"

#include <vector>

namespace core {
namespace {

// Small numbers are left free: 0 means "no window" to every caller.
constexpr HWND kFirstWindow = 0x10;

// A surface's window handle is kFirstWindow plus twice its place here. A place
// is never given again, so a handle kept after its surface went names none;
// the list grows by one pointer for every surface ever made. The drawing calls
// of every sprite look their surfaces up here: one read from a short array.
std::vector<Surface*>& Surfaces() {
  static std::vector<Surface*> surfaces;
  return surfaces;
}

Surface** Place(HWND hwnd) {
  if (hwnd < kFirstWindow || (hwnd - kFirstWindow) % 2 != 0) return nullptr;
  auto& all = Surfaces();
  const auto i = static_cast<std::size_t>((hwnd - kFirstWindow) / 2);
  return i < all.size() ? &all[i] : nullptr;
}

}  // namespace

HWND RegisterSurface(Surface& surface) {
  auto& all = Surfaces();
  all.push_back(&surface);
  return kFirstWindow + 2 * static_cast<HWND>(all.size() - 1);
}

void UnregisterSurface(HWND hwnd) {
  if (Surface** p = Place(hwnd)) *p = nullptr;
}

Surface* SurfaceOfWindow(HWND hwnd) {
  Surface** p = Place(hwnd);
  return p ? *p : nullptr;
}

Surface* SurfaceOfDeviceContext(HDC hdc) { return SurfaceOfWindow(WindowOfDeviceContext(hdc)); }

}  // namespace core
