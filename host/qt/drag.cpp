#include "host/qt/drag.h"

#include <chrono>
#include <thread>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "host/qt/monitors.h"
#include "host/qt/toolkit_x11.h"
#include "host/qt/window.h"
#include "host/x11/wm.h"

namespace host::qt {
namespace {

bool LeftButtonDown() {
  if (::_XDisplay* d = ToolkitDisplay()) return x11::LeftButtonDown(d);
  return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

}  // namespace

void Drag(QWidget& w, const std::function<void()>& pump) {
  if (!LeftButtonDown()) return;
  QWindow* handle = w.windowHandle();
  if (handle && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // Only the compositor moves a window here, and it tells the program
    // neither when the move ends nor where the window went: the game goes on
    // at once, and Left and Top keep what they were.
    handle->startSystemMove();
    return;
  }
  ::_XDisplay* d = ToolkitDisplay();
  // The window manager's move starts from where the button went down, in
  // device pixels; the toolkit's own request starts from where the pointer
  // is when it is made.
  const QPoint at = LastPressOnScreen() * w.devicePixelRatioF();
  if (handle && d && x11::WindowManagerRuns(d) &&
      x11::AskWindowManagerToMove(d, static_cast<unsigned long>(w.winId()), {at.x(), at.y()})) {
    // The window manager moves the window; the call returns only when the
    // button is up, as the caller expects.
    while (LeftButtonDown()) {
      pump();
      Pause();
    }
  } else {
    // No window manager to ask: follow the pointer ourselves, from where the
    // button went down (the pointer may have moved on before the press was
    // handled).
    const QPoint start = LastPressOnScreen();
    const QPoint origin = w.pos();
    w.grabMouse();
    while (LeftButtonDown()) {
      w.move(origin + (QCursor::pos() - start));
      pump();
      Pause();
    }
    w.releaseMouse();
  }
  // Let the final configure notification arrive so Left and Top are current.
  for (int i = 0; i < 10; ++i) {
    pump();
    Pause();
  }
}

void CentreOnScreen(QWidget& window, const std::function<void()>& pump) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  auto place = [&] {
    const QRect area = MonitorGeometry(*screen);
    const QSize outer = window.frameGeometry().size();
    window.move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  };
  place();
  ::_XDisplay* d = ToolkitDisplay();
  if (!window.isVisible() || !window.windowHandle() || !d || !x11::WindowManagerRuns(d)) return;
  // The frame's size is known only once the window manager has taken the
  // window; a manager that draws no frame leaves the margins empty for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (window.isVisible() && window.windowHandle()->frameMargins().isNull() &&
         std::chrono::steady_clock::now() < deadline) {
    pump();
    Pause();
  }
  if (window.isVisible()) place();
}

}  // namespace host::qt
