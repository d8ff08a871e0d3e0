#include "host/win32/window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/win32/context.h"
#include "host/win32/monitors.h"
#include "host/win32/scale.h"
#include "host/win32/text.h"
#include "host/win32/timer.h"

namespace host::win32 {
namespace {

constexpr wchar_t kClass[] = L"QuibbetWindow";

int X(LPARAM l) { return static_cast<short>(LOWORD(l)); }
int Y(LPARAM l) { return static_cast<short>(HIWORD(l)); }

// The frame's rows as a top-down 32-bit DIB: GDI takes the words 0xAARRGGBB
// as they lie (blue, green, red, unused), the alpha byte ignored.
BITMAPINFO RowsOf(const FrameView& frame, int rows) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(frame.stride);
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

void Win32Window::Register(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, kClass, &wc)) return;
  wc = {};
  wc.cbSize = sizeof wc;
  // Double-clicks come as messages of their own only when the class asks.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &Win32Window::Procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
}

Win32Window::Win32Window(WindowEvents& events, const std::string&) : events_(events) {
  Context* c = Current();
  const HINSTANCE instance = c ? c->instance : GetModuleHandleW(nullptr);
  Register(instance);
  hwnd_ = CreateWindowExW(ExStyle(), kClass, L"", Style(), 0, 0, 0, 0, nullptr, nullptr, instance, this);
  if (!hwnd_) return;
  scale_ = ScaleOfWindow(hwnd_);
  if (c && c->bigIcon) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(c->bigIcon));
  if (c && c->smallIcon) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(c->smallIcon));
  ApplySize();
}

Win32Window::~Win32Window() {
  if (!hwnd_) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

DWORD Win32Window::Style() const {
  return borderless_ ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

DWORD Win32Window::ExStyle() const { return inTaskbar_ ? 0 : WS_EX_TOOLWINDOW; }

Rect Win32Window::Geometry() const {
  if (!hwnd_) return {};
  RECT inside{};
  GetClientRect(hwnd_, &inside);
  POINT corner{0, 0};
  ClientToScreen(hwnd_, &corner);
  const Point at = ToPixels(corner);
  return {at.x, at.y, static_cast<int>(inside.right / scale_), static_cast<int>(inside.bottom / scale_)};
}

void Win32Window::SetGeometry(Rect r) {
  size_ = {std::max(0, r.width), std::max(0, r.height)};
  if (!hwnd_) return;
  const POINT corner = ToDevice({r.x, r.y});
  RECT outer{corner.x, corner.y, corner.x + size_.width * scale_, corner.y + size_.height * scale_};
  if (!borderless_) OuterRect(outer, Style(), ExStyle(), DpiOfWindow(hwnd_));
  SetWindowPos(hwnd_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The inside keeps its size in pixels of the seam when the frame or the scale
// changes.
void Win32Window::ApplySize() {
  if (!hwnd_) return;
  POINT corner{0, 0};
  ClientToScreen(hwnd_, &corner);
  RECT outer{corner.x, corner.y, corner.x + size_.width * scale_, corner.y + size_.height * scale_};
  if (!borderless_) OuterRect(outer, Style(), ExStyle(), DpiOfWindow(hwnd_));
  SetWindowPos(hwnd_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ApplyShape();
}

bool Win32Window::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

void Win32Window::SetVisible(bool visible) {
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

void Win32Window::Close() { SetVisible(false); }

void Win32Window::SetTitle(const std::string& title) {
  if (hwnd_) SetWindowTextW(hwnd_, Wide(title).c_str());
}

void Win32Window::SetBorderless(bool borderless) {
  if (borderless == borderless_) return;
  borderless_ = borderless;
  if (!hwnd_) return;
  const LONG_PTR visible = GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(Style()) | visible);
  ApplySize();
}

void Win32Window::SetInTaskbar(bool inTaskbar) {
  if (inTaskbar == inTaskbar_) return;
  inTaskbar_ = inTaskbar;
  if (!hwnd_) return;
  const LONG_PTR topmost = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST;
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyle()) | topmost);
  ApplySize();
}

void Win32Window::KeepAbove(bool show) {
  if (!hwnd_) return;
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_NOACTIVATE));
}

void Win32Window::SetShape(const std::vector<Rect>* rects) {
  if (rects) {
    shape_ = *rects;
  } else {
    shape_.reset();
  }
  ApplyShape();
}

void Win32Window::ApplyShape() {
  if (!hwnd_) return;
  if (!shape_) {
    SetWindowRgn(hwnd_, nullptr, TRUE);
    return;
  }
  // The region is in the window's coordinates, the rectangles in its inside's.
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  POINT corner{0, 0};
  ClientToScreen(hwnd_, &corner);
  const LONG dx = corner.x - outer.left, dy = corner.y - outer.top;
  const std::size_t count = shape_->size();
  std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + std::max<std::size_t>(count, 1) * sizeof(RECT));
  auto* head = reinterpret_cast<RGNDATAHEADER*>(data.data());
  head->dwSize = sizeof(RGNDATAHEADER);
  head->iType = RDH_RECTANGLES;
  head->nCount = static_cast<DWORD>(count);
  head->nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
  RECT bounds{0, 0, 0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const Rect& r = (*shape_)[i];
    const RECT d{dx + r.x * scale_, dy + r.y * scale_, dx + (r.x + r.width) * scale_, dy + (r.y + r.height) * scale_};
    std::memcpy(data.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), &d, sizeof d);
    UnionRect(&bounds, &bounds, &d);
  }
  head->rcBound = bounds;
  // An empty list makes an empty region: nothing of the window shows.
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  if (region && !SetWindowRgn(hwnd_, region, TRUE)) DeleteObject(region);
}

bool Win32Window::PutFrame(const FrameView& frame, Rect area) {
  if (!hwnd_ || !IsWindowVisible(hwnd_) || !frame.pixels) return false;
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, frame.width), bottom = std::min(area.y + area.height, frame.height);
  if (right <= left || bottom <= top) return true;
  const int width = right - left, height = bottom - top;
  HDC dc = paintDc_ ? paintDc_ : GetDC(hwnd_);
  if (!dc) return false;
  // Only the box's rows are handed over, as a DIB of their own: its first row
  // is the box's top, whichever way GDI counts a DIB's rows.
  const BITMAPINFO info = RowsOf(frame, height);
  const void* bits = frame.Row(top);
  int done;
  if (scale_ == 1) {
    done = SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(width), static_cast<DWORD>(height), left, 0, 0,
                             static_cast<UINT>(height), bits, &info, DIB_RGB_COLORS);
  } else {
    // Each pixel a square of whole device pixels, never blended.
    SetStretchBltMode(dc, COLORONCOLOR);
    done = StretchDIBits(dc, left * scale_, top * scale_, width * scale_, height * scale_, left, 0, width, height, bits,
                         &info, DIB_RGB_COLORS, SRCCOPY);
  }
  if (!paintDc_) ReleaseDC(hwnd_, dc);
  return done != 0;
}

void Win32Window::Repaint() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

PointF Win32Window::At(LPARAM l) const {
  return {static_cast<double>(X(l)) / scale_, static_cast<double>(Y(l)) / scale_};
}

void Win32Window::Press(int button, WPARAM w, LPARAM l) {
  const int shift = (w & MK_SHIFT ? kShift : 0) | (w & MK_CONTROL ? kControl : 0) |
                    (GetKeyState(VK_MENU) < 0 ? kAlt : 0);
  events_.Pressed(button, shift, At(l));
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->Handle(message, w, l) : DefWindowProcW(hwnd, message, w, l);
}

LRESULT Win32Window::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      paintDc_ = BeginPaint(hwnd_, &ps);
      // The window keeps no pixels of its own: the core puts the whole frame.
      events_.Exposed();
      paintDc_ = nullptr;
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the frame covers it all
    case WM_LBUTTONDOWN: {
      lastPress_ = {X(l), Y(l)};
      ClientToScreen(hwnd_, &lastPress_);
      Press(kLeftButton, w, l);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      events_.DoubleClicked(At(l));
      return 0;
    // Only the left button double-clicks: for the others the second press is
    // a press like the first (two right clicks in quick succession must not
    // end the game while its menu opens).
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Press(kRightButton, w, l);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      Press(kMiddleButton, w, l);
      return 0;
    case WM_CLOSE:
      // Closing is the core's to decide.
      events_.CloseRequested();
      return 0;
    case WM_ENTERIDLE:
      // A popup menu of this window waits for input.
      FramesDue();
      return 0;
    case WM_DPICHANGED: {
      ScreensChanged();
      scale_ = ScaleOfDpi(LOWORD(w));
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      ApplySize();
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    }
    case WM_SYSCOMMAND:
    case WM_CONTEXTMENU: {
      // The system's own loops run inside: the window menu's, a move's or a
      // size's by the frame.
      SystemLoop systemLoop;
      return DefWindowProcW(hwnd_, message, w, l);
    }
    default:
      return DefWindowProcW(hwnd_, message, w, l);
  }
}

}  // namespace host::win32
