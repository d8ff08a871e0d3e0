#include "host/qt/drag.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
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

// Where the server has the window now, in the toolkit's pixels.
std::optional<QPoint> PlaceOnServer(::_XDisplay* d, const QWidget& w) {
  const std::optional<Point> at = x11::PlaceOnScreen(d, static_cast<unsigned long>(w.winId()));
  if (!at) return std::nullopt;
  return QPoint(at->x, at->y) / w.devicePixelRatioF();
}

}  // namespace

void Drag(QtWindow& w, const std::function<void()>& pump) {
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
  const bool manager = handle && d && x11::WindowManagerRuns(d);
  const QPoint origin = w.pos();
  bool handed = false;
  if (manager) {
    // The move becomes the window manager's only once the pointer has gone
    // past the desktop's drag threshold with the button held: handed over at
    // the press, a click whose release came before the manager took the
    // pointer left the manager moving the window, and the next click ended
    // that move instead of reaching the game. Until then the game waits, and
    // a release is a click, whose second one, soon enough, is a double-click.
    // The pointer is followed from where the button went down (the press may
    // be handled late, after the pointer moved on), in device pixels.
    const qreal scale = w.devicePixelRatioF();
    const QPoint start = LastPressOnScreen() * scale;
    const int threshold = static_cast<int>(std::max(1, QGuiApplication::styleHints()->startDragDistance()) * scale);
    x11::Pointer p = x11::PointerNow(d);
    auto way = [&] { return QPoint(p.at.x, p.at.y) - start; };
    while (p.leftDown && way().manhattanLength() < threshold) {
      pump();
      Pause();
      p = x11::PointerNow(d);
    }
    if (!p.leftDown) return;
    // The window goes the pointer's way so far, and the manager takes it on
    // from there (its own request would start from wherever the pointer is
    // when the manager gets it).
    w.move(origin + way() / scale);
    handed = x11::AskWindowManagerToMove(d, static_cast<unsigned long>(w.winId()), p.at);
    // The window manager moves the window; the call returns only when the
    // button is up, as the caller expects. Meanwhile the window's place is
    // read from the server at every pass: an end that comes during the move
    // (a signal, a lost display) keeps where the window is, not where the
    // move began.
    while (handed && LeftButtonDown()) {
      w.SetMovedTo(PlaceOnServer(d, w));
      pump();
      Pause();
    }
  }
  if (!handed) {
    // No window manager to ask: follow the pointer ourselves, from where the
    // button went down (the pointer may have moved on before the press was
    // handled).
    const QPoint start = LastPressOnScreen();
    w.grabMouse();
    while (LeftButtonDown()) {
      w.move(origin + (QCursor::pos() - start));
      pump();
      Pause();
    }
    w.releaseMouse();
  }
  // Let the final configure notification arrive so Left and Top are current.
  if (handed) w.SetMovedTo(PlaceOnServer(d, w));
  for (int i = 0; i < 10; ++i) {
    pump();
    Pause();
  }
  w.SetMovedTo(std::nullopt);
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
