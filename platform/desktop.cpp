#include "platform/desktop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/forms.h"
#include "platform/internal.h"
#include "platform/runtime.h"
#include "platform/toolkit_window.h"

// X11's headers define macros that clash with the toolkit's: they come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

// The toolkit's X11 interface, or null where it does not run on X11. Asked
// for at every frame put, and the toolkit's lookup is dearer than the put
// itself: it is looked up once per application object, which it outlives.
QNativeInterface::QX11Application* ToolkitX11() {
  static const QGuiApplication* askedOf = nullptr;
  static QNativeInterface::QX11Application* x11 = nullptr;
  auto* app = qGuiApp;
  if (app != askedOf) {
    askedOf = app;
    x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  }
  return x11;
}

}  // namespace

Display* ToolkitDisplay() {
  auto* x11 = ToolkitX11();
  return x11 ? x11->display() : nullptr;
}

xcb_connection_t* ToolkitConnection() {
  auto* x11 = ToolkitX11();
  return x11 ? x11->connection() : nullptr;
}

std::vector<long> Property32(Display* d, unsigned long w, const char* name, unsigned long type) {
  Atom actual;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    values.assign(v, v + count);
  }
  if (data) XFree(data);
  return values;
}

namespace {

DragHandler& Handler() {
  static DragHandler handler;
  return handler;
}

bool WindowManagerRuns(Display* d) {
  return !Property32(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

// The EWMH states that keep the window above others and off taskbars and
// pagers. Before the window is mapped they go straight into its property,
// which the window manager reads when it maps the window; afterwards only a
// request to the window manager changes them.
void AddNetWmStates(QWidget& widget, bool skipTaskbar, bool mapped) {
  Display* d = ToolkitDisplay();
  if (!d) return;
  const ::Window xid = static_cast<::Window>(widget.winId());
  // All the names in one round trip: the first window waits for it.
  char* names[] = {const_cast<char*>("_NET_WM_STATE"), const_cast<char*>("_NET_WM_STATE_ABOVE"),
                   const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"), const_cast<char*>("_NET_WM_STATE_SKIP_PAGER")};
  Atom atoms[4] = {};
  const int named = skipTaskbar ? 4 : 2;
  if (!XInternAtoms(d, names, named, False, atoms)) return;
  const Atom netWmState = atoms[0];
  const std::vector<Atom> states(atoms + 1, atoms + named);
  if (!mapped || !WindowManagerRuns(d)) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> all;
    if (XGetWindowProperty(d, xid, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      all.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
    for (Atom a : states)
      if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
    XChangeProperty(d, xid, netWmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(all.data()),
                    static_cast<int>(all.size()));
  }
  if (mapped) {
    for (std::size_t i = 0; i < states.size(); i += 2) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = xid;
      ev.xclient.message_type = netWmState;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = 1;  // add
      ev.xclient.data.l[1] = static_cast<long>(states[i]);
      ev.xclient.data.l[2] = i + 1 < states.size() ? static_cast<long>(states[i + 1]) : 0;
      ev.xclient.data.l[3] = 1;  // a normal application
      XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
  }
  XFlush(d);
}

bool LeftButtonDown() {
  if (Display* d = ToolkitDisplay()) {
    ::Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return (mask & Button1Mask) != 0;
  }
  return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// Hands the move to the window manager (_NET_WM_MOVERESIZE), starting from
// where the button went down: a press handled late, after the pointer moved
// on, must still move the window by the whole way the pointer goes. The
// toolkit's own request starts from where the pointer is when it is made.
bool AskWindowManagerToMove(Display* d, QWidget& w) {
  const qreal scale = w.devicePixelRatioF();
  const QPoint at = LastPressOnScreen() * scale;
  // The press gave this program the pointer; the window manager needs it.
  XUngrabPointer(d, CurrentTime);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = static_cast<::Window>(w.winId());
  ev.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = at.x();
  ev.xclient.data.l[1] = at.y();
  ev.xclient.data.l[2] = 8;  // move
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // a normal application
  const bool sent = XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
                               &ev) != 0;
  XFlush(d);
  return sent;
}

}  // namespace

void SetTopMost(Window& window, bool show) {
  QWidget* w = window.Widget();
  if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
    const bool wasVisible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) w->show();
  }
  const bool mapped = w->isVisible();
  if (!mapped) {
    w->winId();  // the native window must exist to carry the states
    AddNetWmStates(*w, !window.ShowInTaskbar(), false);
  }
  if (show) w->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  if (mapped) AddNetWmStates(*w, !window.ShowInTaskbar(), true);
}

void KeepAboveAndOffTaskbar(QWidget& window) {
  if (!(window.windowFlags() & Qt::WindowStaysOnTopHint)) {
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.show();
  }
  AddNetWmStates(window, true, window.isVisible());
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) window.raise();
}

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  auto place = [&] {
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    window.move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  };
  place();
  Display* d = ToolkitDisplay();
  if (!window.isVisible() || !window.windowHandle() || !d || !WindowManagerRuns(d)) return;
  // The frame's size is known only once the window manager has taken the
  // window; a manager that draws no frame leaves the margins empty for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (window.isVisible() && window.windowHandle()->frameMargins().isNull() &&
         std::chrono::steady_clock::now() < deadline) {
    DoEvents();
    Pause();
  }
  if (window.isVisible()) place();
}

void SetDragHandler(DragHandler handler) { Handler() = std::move(handler); }

void DragWindow(Window& window) {
  if (Handler()) {
    Handler()(window);
    return;
  }
  QWidget* w = window.Widget();
  if (!LeftButtonDown()) return;
  QWindow* handle = w->windowHandle();
  if (handle && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // Only the compositor moves a window here, and it tells the program
    // neither when the move ends nor where the window went: the game goes on
    // at once, and Left and Top keep what they were.
    handle->startSystemMove();
    return;
  }
  Display* d = ToolkitDisplay();
  if (handle && d && WindowManagerRuns(d) && AskWindowManagerToMove(d, *w)) {
    // The window manager moves the window; the call returns only when the
    // button is up, as the caller expects.
    while (LeftButtonDown()) {
      DoEvents();
      Pause();
    }
  } else {
    // No window manager to ask: follow the pointer ourselves, from where the
    // button went down (the pointer may have moved on before the press was
    // handled).
    const QPoint start = LastPressOnScreen();
    const QPoint origin = w->pos();
    w->grabMouse();
    while (LeftButtonDown()) {
      w->move(origin + (QCursor::pos() - start));
      DoEvents();
      Pause();
    }
    w->releaseMouse();
  }
  // Let the final configure notification arrive so Left and Top are current.
  for (int i = 0; i < 10; ++i) {
    DoEvents();
    Pause();
  }
}

}  // namespace platform
