/*
 * Builds a modal window from a description: labels and buttons become system controls, while
 * pictures and rules are painted by hand. The constructor makes the window first, then its
 * children, scaled by the DPI found on it. Show disables the thread's other windows and enters the
 * dialog in the shared context's list; Hide undoes both. Messages find their object through a
 * pointer in the window's user data, and clicks and close requests are only passed to the
 * listener, so nothing here hides the dialog by itself short of its destruction. The context
 * supplies owner and instance, so it must be set before construction.
 */
#include "host/win32/dialog.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "host/win32/context.h"
#include "host/win32/icon.h"
#include "host/win32/monitors.h"
#include "host/win32/scale.h"
#include "host/win32/text.h"
#include "host/win32/timer.h"

namespace host::win32 {
namespace {

constexpr wchar_t kClass[] = L"QuibbetDialog";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Above the game window, which is topmost itself.
constexpr DWORD kExStyle = WS_EX_TOPMOST;
// Ids start above the system's own IDOK (1) and IDCANCEL (2), so that Escape is not taken for a
// button.
constexpr int kFirstButtonId = 100;

int CALLBACK Found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration: one match is enough.
  return 0;
}

bool Installed(HDC dc, const std::wstring& family) {
  // An empty name would make the enumeration list every family and so count as installed; one of
  // LF_FACESIZE characters or more leaves no room for the terminator.
  if (family.empty() || family.size() >= LF_FACESIZE) return false;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc, &lf, Found, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// Without metrics from the system the height starts from -12 and the other fields stay zero. From
// a system DPI of 96 to a dialog at 144, -12 becomes -18.
LOGFONTW MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW lf{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) lf = metrics.lfMessageFont;
  // The metrics are at the system's DPI, the dialog at its monitor's.
  lf.lfHeight = MulDiv(lf.lfHeight ? lf.lfHeight : -12, static_cast<int>(dpi), static_cast<int>(DpiOfWindow(nullptr)));
  return lf;
}

// The first of the families that is installed; else the system's message
// font, at the size and weight asked for.
HFONT MakeFont(const Font& font, UINT dpi) {
  LOGFONTW lf = MessageFont(dpi);
  HDC screen = GetDC(nullptr);
  for (const std::string& family : font.families) {
    const std::wstring name = Wide(family);
    if (screen && Installed(screen, name)) {
      std::wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
      lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
      // The message font's own character set could steer the choice to another face, so it is
      // dropped along with its name.
      lf.lfCharSet = DEFAULT_CHARSET;
      break;
    }
  }
  if (screen) ReleaseDC(nullptr, screen);
  // A negative height asks for the character height, without the internal leading. 9 points at 96
  // DPI give -12; with no points asked for, the message font's height stays.
  if (font.points > 0) lf.lfHeight = -static_cast<LONG>(std::lround(font.points * dpi / 72.0));
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  return CreateFontIndirectW(&lf);
}

class Win32Dialog : public Dialog {
 public:
  Win32Dialog(const DialogDescription& d, DialogEvents& events) : description_(d), events_(events) {
    Context* c = Current();
    const HINSTANCE instance = c ? c->instance : GetModuleHandleW(nullptr);
    Register(instance);
    // Created with no size, since the DPI that scales it is known only once the window exists. The
    // last argument hands the object to WM_NCCREATE.
    hwnd_ = CreateWindowExW(kExStyle, kClass, Wide(d.title).c_str(), kStyle, 0, 0, 0, 0, c ? c->window : nullptr,
                            nullptr, instance, this);
    // After a failure hwnd_ is null, and Show, Hide and the destructor leave the window alone.
    if (!hwnd_) return;
    dpi_ = DpiOfWindow(hwnd_);
    icon_ = MakeIcon(d.icon, GetSystemMetrics(SM_CXICON));
    smallIcon_ = MakeIcon(d.icon, GetSystemMetrics(SM_CXSMICON));
    // The window does not take ownership of its icons; the destructor destroys them.
    if (icon_) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    if (smallIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    RECT outer{0, 0, Scaled(d.size.width), Scaled(d.size.height)};
    OuterRect(outer, kStyle, kExStyle, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const LOGFONTW message = MessageFont(dpi_);
    buttonFont_ = CreateFontIndirectW(&message);
    // Last, because Add needs dpi_ and buttonFont_.
    for (const DialogControl& control : d.controls) Add(control);
  }

  ~Win32Dialog() override {
    if (hwnd_) {
      Hide();
      // Messages sent during the destruction then go to the default procedure and not to an object
      // that is going away.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
    }
    // Fonts and icons go after the window, whose controls use them until then.
    for (HFONT f : fonts_) DeleteObject(f);
    if (buttonFont_) DeleteObject(buttonFont_);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
  }

  void Show() override {
    // A second Show must not enter the dialog in the context's list twice.
    if (!hwnd_ || IsWindowVisible(hwnd_)) return;
    Context* c = Current();
    // Modal to the whole program: the thread's other windows take no input
    // until the dialog is hidden.
    if (c) EnumThreadWindows(c->thread, &Win32Dialog::Disable, reinterpret_cast<LPARAM>(this));
    Centre();
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    if (HWND button = GetDlgItem(hwnd_, defaultId_)) SetFocus(button);
    if (c) c->dialogs.push_back(hwnd_);
  }

  // May be called again, or on a dialog never shown: there is then nothing to erase or enable. The
  // destructor relies on this.
  void Hide() override {
    if (!hwnd_) return;
    if (Context* c = Current()) std::erase(c->dialogs, hwnd_);
    // Enabled again first, so that the window below becomes the active one.
    for (HWND w : disabled_)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    disabled_.clear();
    ShowWindow(hwnd_, SW_HIDE);
  }

 private:
  static void Register(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The class is registered once and shared by later dialogs. The query may have written to wc,
    // so it is cleared before being filled.
    if (GetClassInfoExW(instance, kClass, &wc)) return;
    wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Win32Dialog::Procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour serves as a class brush by its index plus one, so that index 0 differs from
    // no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
  }

  static BOOL CALLBACK Disable(HWND w, LPARAM self) {
    auto* d = reinterpret_cast<Win32Dialog*>(self);
    // Windows that were disabled already are not recorded, so Hide does not enable what someone
    // else had disabled.
    if (w != d->hwnd_ && IsWindowVisible(w) && IsWindowEnabled(w)) {
      EnableWindow(w, FALSE);
      d->disabled_.push_back(w);
    }
    return TRUE;
  }

  int Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
  // Edges are scaled, not widths, so that touching boxes still touch after rounding. At 120 DPI a
  // box at x 1, 1 wide, runs from 1 to 3, where its neighbour at x 2 starts; a scaled width would
  // end it at 2.
  RECT Box(const Rect& r) const { return {Scaled(r.x), Scaled(r.y), Scaled(r.x + r.width), Scaled(r.y + r.height)}; }

  void Add(const DialogControl& control) {
    const RECT box = Box(control.box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    switch (control.kind) {
      case DialogControl::Kind::kLabel: {
        // A form label's text starts in its top-left corner; '&' is a letter.
        HWND label = CreateWindowExW(0, L"STATIC", Wide(control.text).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                     box.left, box.top, width, height, hwnd_, nullptr, instance, nullptr);
        HFONT font = MakeFont(control.font, dpi_);
        // The control only borrows its font, so it is kept here until the window is gone.
        if (font) fonts_.push_back(font);
        if (label && font) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        break;
      }
      case DialogControl::Kind::kButton: {
        // The id follows from the place in buttons_, so the name must be pushed for each button,
        // even if its window fails: the third one gets 102 and is found again at index 2.
        const int id = kFirstButtonId + static_cast<int>(buttons_.size());
        buttons_.push_back(control.name);
        if (control.isDefault) defaultId_ = id;
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (control.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = CreateWindowExW(0, L"BUTTON", Wide(control.text).c_str(), style, box.left, box.top, width, height,
                                      hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (button && buttonFont_) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
        break;
      }
      case DialogControl::Kind::kPicture:
      case DialogControl::Kind::kRule:
        break;  // drawn by Paint
    }
  }

  void Paint(HDC dc) {
    const int line = std::max(1, Scaled(1));
    for (const DialogControl& c : description_.controls) {
      const RECT box = Box(c.box);
      if (c.kind == DialogControl::Kind::kRule) {
        // One line of white above two of dark: 1 and 2 pixels at 96 DPI, 2 and 4 at 192. The box's
        // height plays no part.
        RECT white{box.left, box.top, box.right, box.top + line};
        RECT dark{box.left, box.top + line, box.right, box.top + 3 * line};
        FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FillRect(dc, &dark, GetSysColorBrush(COLOR_WINDOWTEXT));
      } else if (c.kind == DialogControl::Kind::kPicture && c.picture.width > 0 && c.picture.height > 0 &&
                 c.picture.pixels.size() >= static_cast<std::size_t>(c.picture.width * c.picture.height)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = c.picture.width;
        // A negative height means that the rows run from the top down.
        info.bmiHeader.biHeight = -c.picture.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Pixels are repeated or dropped when stretched, not blended.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, c.picture.width,
                      c.picture.height, c.picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
      }
    }
  }

  void Centre() {
    RECT outer{};
    GetWindowRect(hwnd_, &outer);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!Screens().empty()) screen = Screens().front().device;
    const int w = outer.right - outer.left, h = outer.bottom - outer.top;
    // The screen's own corner is added, as it need not be at 0. On a screen from 0 to 1920 a
    // window 400 wide goes to 760.
    SetWindowPos(hwnd_, nullptr, screen.left + (screen.right - screen.left - w) / 2,
                 screen.top + (screen.bottom - screen.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Win32Dialog*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      // CreateWindowExW has not returned yet, but the messages that follow during creation already
      // use hwnd_.
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->Handle(message, w, l) : DefWindowProcW(hwnd, message, w, l);
  }

  LRESULT Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Paint(dc);
        // EndPaint validates the area; without the pair WM_PAINT would keep coming.
        EndPaint(hwnd_, &ps);
        return 0;
      }
      case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The label's background matches the dialog's. This is the system's brush and must not be
        // deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      case DM_GETDEFID:
        // The dialog manager asks which button Enter presses.
        return defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
      case WM_COMMAND: {
        const int id = LOWORD(w);
        // An id below the first wraps to a huge index here, so the test below checks the id as
        // well before using it.
        const std::size_t i = static_cast<std::size_t>(id - kFirstButtonId);
        // Escape comes as IDCANCEL and does nothing: there is no cancel button.
        if (id >= kFirstButtonId && i < buttons_.size() && HIWORD(w) == BN_CLICKED) events_.Clicked(buttons_[i]);
        return 0;
      }
      case WM_CLOSE:
        // The close box: whether the dialog goes is the form's to decide.
        events_.CloseRequested();
        // The default procedure would destroy the window, so the message ends here.
        return 0;
      case WM_SYSCOMMAND:
      case WM_CONTEXTMENU: {
        // The system's own loops run inside: the window menu's, a move's by
        // the title bar.
        SystemLoop systemLoop;
        return DefWindowProcW(hwnd_, message, w, l);
      }
      default:
        return DefWindowProcW(hwnd_, message, w, l);
    }
  }

  // A copy, since Paint reads it long after the constructor has returned.
  DialogDescription description_;
  // Only referred to: the listener must outlive the dialog's messages.
  DialogEvents& events_;
  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;
  HICON icon_ = nullptr, smallIcon_ = nullptr;
  HFONT buttonFont_ = nullptr;
  std::vector<HFONT> fonts_;
  std::vector<std::string> buttons_;  // by id, from kFirstButtonId
  int defaultId_ = 0;
  // Windows disabled by Show, for Hide to enable.
  std::vector<HWND> disabled_;
};

}  // namespace

// The result is not null even when the window could not be made; such a dialog shows nothing.
std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events) {
  return std::make_unique<Win32Dialog>(description, events);
}

}  // namespace host::win32
