#pragma once
// Scaled displays. The program asks for per-monitor awareness (version 2), so
// Win32 speaks device pixels everywhere; the seam speaks pixels of a 96th of
// an inch. A monitor's scale is a whole number, the nearest to its DPI over
// 96 (150 % gives 2), so that the 32 x 32 window is drawn at whole multiples
// of its pixels and stays crisp.
#include <windows.h>

namespace host::win32 {

// Called once, before any window is made; a manifest that asked for it
// already wins.
void BecomeDpiAware();

int ScaleOfDpi(UINT dpi);
// The scale the window is drawn at: that of the monitor it is on.
int ScaleOfWindow(HWND window);
int ScaleOfMonitor(HMONITOR monitor);
UINT DpiOfWindow(HWND window);

// AdjustWindowRectExForDpi where the system has it.
void OuterRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace host::win32
