#include "host/win32/scale.h"

#include <algorithm>

namespace host::win32 {
namespace {

// The calls of Windows 10 (1607 and later) are looked up, not imported: the
// program still starts where they are missing, unscaled.
template <class F>
F Find(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using SetProcessContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using WindowDpi = UINT(WINAPI*)(HWND);
using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace

void BecomeDpiAware() {
  if (auto set = Find<SetProcessContext>("SetProcessDpiAwarenessContext"))
    set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

int ScaleOfDpi(UINT dpi) { return std::max(1, static_cast<int>((dpi + 48) / 96)); }

UINT DpiOfWindow(HWND window) {
  static const WindowDpi dpiOf = Find<WindowDpi>("GetDpiForWindow");
  const UINT dpi = dpiOf && window ? dpiOf(window) : 0;
  return dpi ? dpi : SystemDpi();
}

int ScaleOfWindow(HWND window) { return ScaleOfDpi(DpiOfWindow(window)); }

int ScaleOfMonitor(HMONITOR monitor) {
  // No call of user32's gives a monitor's DPI: a thread that is not DPI aware
  // sees each monitor shrunk by its own scale, and the two sizes give it.
  static const SetThreadContext setThread = Find<SetThreadContext>("SetThreadDpiAwarenessContext");
  MONITORINFO aware{};
  aware.cbSize = sizeof aware;
  if (!setThread || !GetMonitorInfoW(monitor, &aware)) return ScaleOfDpi(SystemDpi());
  const DPI_AWARENESS_CONTEXT was = setThread(DPI_AWARENESS_CONTEXT_UNAWARE);
  MONITORINFO unaware{};
  unaware.cbSize = sizeof unaware;
  const BOOL got = GetMonitorInfoW(monitor, &unaware);
  if (was) setThread(was);
  const LONG device = aware.rcMonitor.right - aware.rcMonitor.left;
  const LONG seen = unaware.rcMonitor.right - unaware.rcMonitor.left;
  if (!got || seen <= 0 || device <= 0) return ScaleOfDpi(SystemDpi());
  return ScaleOfDpi(static_cast<UINT>(MulDiv(device, 96, seen)));
}

void OuterRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  static const AdjustForDpi adjust = Find<AdjustForDpi>("AdjustWindowRectExForDpi");
  if (adjust) {
    adjust(&rect, style, FALSE, exStyle, dpi);
  } else {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
}

}  // namespace host::win32
