// The Windows floor: the least a Win32 program does to show a 32 x 32 frame
// every 80 ms. A borderless topmost tool window; a timer of 80 ms, at each
// tick two cells of the picture change and the whole frame is put with
// SetDIBitsToDevice, as it is on WM_PAINT; between ticks the program waits in
// GetMessage. The game's measurements under Wine are set beside it
// (bench/measure-wine.sh).
//
//   quibbet_win32_floor [X Y | -geometry +X+Y]
//
// opens the window at X, Y (0, 0 when not given); the second form is the
// game's, so that a measurement starts both alike. The picture is the Linux
// floors' (tests/support/e2e/floor_picture.h). Closing the window prints
// "ticks N" on standard output and ends the program.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "support/e2e/floor_picture.h"

namespace {

using win32_floor::kSize;

win32_floor::Frame pixels = win32_floor::FrameAt(0);
BITMAPINFO frame;
int ticks = 0;

void Put(HDC dc) {
  SetDIBitsToDevice(dc, 0, 0, kSize, kSize, 0, 0, 0, kSize, pixels.data(), &frame, DIB_RGB_COLORS);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      ++ticks;
      win32_floor::Advance(pixels, ticks);
      const HDC dc = GetDC(window);
      Put(dc);
      ReleaseDC(window, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      Put(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      std::printf("ticks %d\n", ticks);
      std::fflush(stdout);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  int x = 0, y = 0;
  int argc = 0;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    if (argc == 3 && std::wcscmp(argv[1], L"-geometry") == 0) {
      if (std::swscanf(argv[2], L"+%d+%d", &x, &y) != 2) x = y = 0;
    } else if (argc == 3) {
      x = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
      y = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    }
    LocalFree(argv);
  }
  frame.bmiHeader.biSize = sizeof frame.bmiHeader;
  frame.bmiHeader.biWidth = kSize;
  frame.bmiHeader.biHeight = -kSize;  // top row first
  frame.bmiHeader.biPlanes = 1;
  frame.bmiHeader.biBitCount = 32;
  frame.bmiHeader.biCompression = BI_RGB;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.lpszClassName = L"QuibbetFloor";
  if (!RegisterClassW(&windowClass)) return 1;
  const HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Floor",
                                      WS_POPUP, x, y, kSize, kSize, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, show);
  if (!SetTimer(window, 1, win32_floor::kPeriodMs, nullptr)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
