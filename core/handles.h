#pragma once
// The window and device-context handles of surfaces, and the one table that
// turns them back into surfaces for the region and drawing calls.
#include "core/types.h"

namespace core {

class Surface;

// Every surface has two handles: its window's, and its device context's,
// which is always the window's plus one. Window handles go up in steps of two,
// so a device context never shares its number with another surface's window,
// and either handle names exactly one surface.
constexpr HDC DeviceContextOf(HWND hwnd) { return hwnd + 1; }
constexpr HWND WindowOfDeviceContext(HDC hdc) { return hdc - 1; }

// A new window handle for `surface`, valid until it is unregistered.
HWND RegisterSurface(Surface& surface);
void UnregisterSurface(HWND hwnd);

// The surface a handle names; null for a handle that names none.
Surface* SurfaceOfWindow(HWND hwnd);
Surface* SurfaceOfDeviceContext(HDC hdc);

}  // namespace core
