// The Windows host: what the program needs of the desktop, in Win32 and GDI
// calls, each subject in a file of its own.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "host/win32/context.h"
#include "host/win32/dialog.h"
#include "host/win32/drag.h"
#include "host/win32/files.h"
#include "host/win32/icon.h"
#include "host/win32/keys.h"
#include "host/win32/loop.h"
#include "host/win32/menu.h"
#include "host/win32/message_box.h"
#include "host/win32/monitors.h"
#include "host/win32/paths.h"
#include "host/win32/scale.h"
#include "host/win32/session.h"
#include "host/win32/timer.h"
#include "host/win32/window.h"

namespace host::win32 {
namespace {

constexpr wchar_t kHostClass[] = L"QuibbetHost";

class Win32Host : public Host {
 public:
  explicit Win32Host(const ProgramFacts& facts) : files_(facts.title) {
    context_.instance = GetModuleHandleW(nullptr);
    context_.thread = GetCurrentThreadId();
    context_.facts = facts;
    context_.settleTimers = &SettleTimers;
    context_.bigIcon = MakeIcon(facts.icon, GetSystemMetrics(SM_CXICON));
    context_.smallIcon = MakeIcon(facts.icon, GetSystemMetrics(SM_CXSMICON));
    SetCurrent(&context_);
    ScreensChanged();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(context_.instance, kHostClass, &wc)) {
      wc = {};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &Win32Host::Procedure;
      wc.hInstance = context_.instance;
      wc.lpszClassName = kHostClass;
      RegisterClassExW(&wc);
    }
    // Hidden and top-level: told of the session's end and of the display's
    // changes, which a message-only window is not.
    context_.window = CreateWindowExW(WS_EX_TOOLWINDOW, kHostClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      context_.instance, this);
    SetTimerWindow(context_.window);
    keys_ = std::make_unique<win32::Keys>(context_.window);
    paths_ = FindProgram(facts.name);
  }

  ~Win32Host() override {
    WatchConsole(nullptr);
    SetTimerWindow(nullptr);
    keys_.reset();
    if (context_.window) {
      SetWindowLongPtrW(context_.window, GWLP_USERDATA, 0);
      DestroyWindow(context_.window);
    }
    if (context_.bigIcon) DestroyIcon(context_.bigIcon);
    if (context_.smallIcon) DestroyIcon(context_.smallIcon);
    SetCurrent(nullptr);
  }

  void SetLoopEvents(LoopEvents* events) override { context_.loop = events; }
  void SetKeyEvents(KeyEvents* events) override { context_.keys = events; }
  void SetEndingEvents(EndingEvents* events) override {
    context_.ending = events;
    WatchConsole(events ? context_.window : nullptr);
  }

  std::unique_ptr<Window> MakeWindow(WindowEvents& events, const std::string& name) override {
    return std::make_unique<Win32Window>(events, name);
  }
  std::unique_ptr<Timer> MakeTimer(TimerEvents& events) override { return win32::MakeTimer(events); }
  std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events) override {
    return win32::MakeDialog(description, events);
  }

  void ProcessEvents(bool wait) override { win32::ProcessEvents(wait); }
  void Run() override { win32::Run(); }
  void Sleep(int ms) override { win32::Sleep(ms); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }

  KeyFeed& Keys() override { return *keys_; }

  int PopupMenu(Window& owner, const std::vector<MenuEntry>& entries) override {
    auto* w = dynamic_cast<Win32Window*>(&owner);
    return win32::PopupMenu(w && w->Handle() ? w->Handle() : context_.window, entries);
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    win32::ShowMessage(context_.facts.name, title, text);
  }
  void Drag(Window& window) override {
    if (auto* w = dynamic_cast<Win32Window*>(&window)) win32::Drag(*w);
  }

  std::vector<Monitor> Monitors() override { return win32::Monitors(); }
  ProgramPaths Program() override { return paths_; }
  FileSystem& Files() override { return files_; }

  [[noreturn]] void Exit(int code) override {
    RestoreDragSetting();
    std::fflush(nullptr);
    std::_Exit(code);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (self && SessionMessage(message, w, l, result)) return result;
    switch (message) {
      case kTimerFired:
        // A firing handled in a loop of the system's (a menu's, a message
        // box's) is a message handled too.
        if (self) ++self->context_.handled;
        TimerMessage(w, l);
        return 0;
      case kKeyPoll:
        if (self && self->keys_) self->keys_->Poll();
        return 0;
      case WM_INPUT:
        if (self && self->keys_) self->keys_->RawInput(reinterpret_cast<HRAWINPUT>(l));
        break;  // the system frees the input's data
      case WM_TIMER:
        if (w == kKeyPoll && self && self->keys_) self->keys_->Poll();
        return 0;
      case WM_ACTIVATEAPP:
        if (self && self->keys_) self->keys_->Forget();
        break;
      case WM_DISPLAYCHANGE:
      case WM_SETTINGCHANGE:
      case WM_DPICHANGED:
        ScreensChanged();
        break;
      default:
        break;
    }
    return DefWindowProcW(hwnd, message, w, l);
  }

  Context context_;
  std::unique_ptr<win32::Keys> keys_;
  win32::Files files_;
  ProgramPaths paths_;
};

// A service's window station has no desktop that anyone sees: a window
// there would wait for a click that never comes.
bool DesktopShown() {
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace
}  // namespace host::win32

namespace host {

std::unique_ptr<Host> Make(int&, char**, const ProgramFacts& facts) {
  if (!win32::DesktopShown()) {
    std::fprintf(stderr, "%s: cannot show a window: this session has no desktop of its own that anyone sees\n",
                 facts.name.c_str());
    return nullptr;
  }
  win32::BecomeDpiAware();
  win32::RestoreDragSettingOnCrash();
  return std::make_unique<win32::Win32Host>(facts);
}

}  // namespace host
