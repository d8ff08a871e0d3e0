#include "host/qt/window.h"

#include <cmath>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "host/qt/ending.h"
#include "host/qt/toolkit_x11.h"
#include "host/x11/frame_put.h"
#include "host/x11/wm.h"

namespace host::qt {
namespace {

int MouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
  }
}

int ShiftState(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kControl : 0) |
         (m & Qt::AltModifier ? kAlt : 0);
}

// The close runs from the event loop, as the toolkit's own would.
class CloseRequests : public QAbstractNativeEventFilter {
 public:
  explicit CloseRequests(xcb_connection_t* c) : requests_(c) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const WId id = requests_.WindowToClose(message);
    if (id == 0 || !dynamic_cast<QtWindow*>(QWidget::find(id))) return false;
    QMetaObject::invokeMethod(
        qApp,
        [id] {
          if (auto* w = dynamic_cast<QtWindow*>(QWidget::find(id))) w->RequestClose();
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  x11::CloseRequests requests_;
};

// What the X server says of our windows' maps, frames and places, read
// before the toolkit handles it.
class PlaceReportFilter : public QAbstractNativeEventFilter {
 public:
  explicit PlaceReportFilter(xcb_connection_t* c) : connection_(c), reports_(c) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const x11::PlaceReport r = reports_.Read(message);
    if (r.kind == x11::PlaceReport::Kind::kNone) return false;
    if (const auto frame = frames_.find(r.window); frame != frames_.end()) {
      if (r.kind != x11::PlaceReport::Kind::kConfigured) return false;
      if (auto* w = dynamic_cast<QtWindow*>(QWidget::find(frame->second))) w->FrameMoved();
      return false;
    }
    auto* w = dynamic_cast<QtWindow*>(QWidget::find(r.window));
    if (!w) return false;
    switch (r.kind) {
      case x11::PlaceReport::Kind::kMapped: w->Mapped(true); break;
      case x11::PlaceReport::Kind::kUnmapped: w->Mapped(false); break;
      case x11::PlaceReport::Kind::kReparented:
        // Only the window is told of its own place: the frame's moves are
        // asked for. A frame is one of its manager's windows, never ours.
        if (r.intoFrame && frames_.emplace(r.parent, r.window).second) x11::WatchFrame(connection_, r.parent);
        w->Reparented(r.intoFrame);
        break;
      case x11::PlaceReport::Kind::kConfigured: w->Configured(r.sent); break;
      case x11::PlaceReport::Kind::kNone: break;
    }
    return false;
  }

 private:
  xcb_connection_t* connection_;
  x11::PlaceReports reports_;
  std::map<std::uint32_t, WId> frames_;  // window managers' frames, to our windows in them
};

void WatchPlaceReports() {
  static const QCoreApplication* watching = nullptr;
  if (watching == qApp || !qApp) return;
  xcb_connection_t* c = ToolkitConnection();
  if (!c) return;
  watching = qApp;
  // Lives as long as the application.
  qApp->installNativeEventFilter(new PlaceReportFilter(c));
}

// Windows the X server has reported mapped or placed since the event loop
// last woke.
std::vector<QtWindow*>& SettlingWindows() {
  static std::vector<QtWindow*> settling;
  return settling;
}

// The toolkit takes in what the X server reported, the window's place among
// it, at the end of the pass of the event loop that read it, and anything
// may run in between (a frame put, which may find the server gone and save
// the place): a window counts as placed only from the next pass on.
void SettleWhenTheLoopWakes(QtWindow* w) {
  auto& settling = SettlingWindows();
  if (std::find(settling.begin(), settling.end(), w) == settling.end()) settling.push_back(w);
  static const QAbstractEventDispatcher* connected = nullptr;
  if (!QCoreApplication::instance()) return;
  QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  if (!d || d == connected) return;
  connected = d;
  QObject::connect(d, &QAbstractEventDispatcher::awake, [] {
    // Settle changes no list; a copy all the same, since windows come and go.
    const std::vector<QtWindow*> windows = std::exchange(SettlingWindows(), {});
    for (QtWindow* settled : windows) settled->Settle();
  });
}

}  // namespace

void WatchCloseRequests() {
  static const QCoreApplication* watching = nullptr;
  if (watching == qApp || !qApp) return;
  xcb_connection_t* c = ToolkitConnection();
  if (!c) return;
  watching = qApp;
  // Lives as long as the application.
  qApp->installNativeEventFilter(new CloseRequests(c));
}

QtWindow::QtWindow(WindowEvents& events, const std::string& name, bool direct,
                   std::function<void(std::uintptr_t)> made)
    : QWidget(nullptr), events_(events), direct_(direct), made_(std::move(made)) {
  setObjectName(QString::fromStdString(name));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Nothing of the toolkit's paints this window: no backing store.
  if (direct_) setAttribute(Qt::WA_PaintOnScreen);
  // Not the toolkit's default 640 x 480.
  resize(0, 0);
  WatchCloseRequests();
  WatchPlaceReports();
}

QtWindow::~QtWindow() {
  auto& settling = SettlingWindows();
  settling.erase(std::remove(settling.begin(), settling.end(), this), settling.end());
}

bool QtWindow::Placed() const {
  if (!ToolkitConnection()) return isVisible();
  return isVisible() && mapped_ && !unreported_;
}

// What makes a window unplaced counts at once, what places it once the
// toolkit has taken it in (Settle). An unmap changes no place (the server
// unmaps a window to hand it back to the root when its manager goes): once
// mapped, a window stays so for this purpose, and a hidden one is no
// longer shown.
void QtWindow::Mapped(bool mapped) {
  mapping_ = mapped;
  if (!mapped) return;
  SettleWhenTheLoopWakes(this);
  // Its frame may have come to the place before the window was mapped.
  FrameMoved();
}

void QtWindow::Reparented(bool intoFrame) {
  // Back on the root (its manager gone), a window stays where its frame
  // stood: unplaced, if the manager went before it reported.
  if (!intoFrame) return;
  framed_ = unreported_ = true;
  reporting_ = false;
}

// A manager that puts a window in a frame and moves the frame to where the
// window asked to stand may never send the report (XWayland's under weston
// does not): the server showing the window there, once mapped, says as much.
void QtWindow::FrameMoved() {
  if (!framed_ || !unreported_ || !(mapping_ || mapped_)) return;
  if (!x11::StandsWhereAsked(ToolkitConnection(), static_cast<std::uint32_t>(internalWinId()))) return;
  reporting_ = true;
  SettleWhenTheLoopWakes(this);
}

void QtWindow::Configured(bool sent) {
  // The window manager's report is an event it sends. The server's own
  // places a window only where no manager ever took it: one that did may
  // have left the window where it stood on its way, then gone.
  if (!sent && framed_) return;
  reporting_ = true;
  SettleWhenTheLoopWakes(this);
}

void QtWindow::Settle() {
  if (mapping_) mapped_ = true;
  if (reporting_) unreported_ = false;
  reporting_ = false;
}

Rect QtWindow::Geometry() const {
  QRect g = geometry();
  if (movedTo_) g.moveTopLeft(*movedTo_);
  return {g.x(), g.y(), g.width(), g.height()};
}

void QtWindow::SetGeometry(Rect r) {
  const QPoint at(r.x, r.y);
  if (at != pos()) move(at);
  const QSize size(r.width, r.height);
  if (size != this->size()) resize(size);
}

void QtWindow::SetTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void QtWindow::SetInTaskbar(bool inTaskbar) {
  // Taskbars and pagers leave out a window that carries the EWMH states
  // saying so, which are added when the window is kept above. The toolkit's
  // tool window is not used for it: that makes the window a utility window,
  // which XWayland's window manager under weston places where it likes, not
  // where the window asks, and does not paint until the pointer moves.
  inTaskbar_ = inTaskbar;
}

void QtWindow::KeepAbove(bool show) {
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) this->show();
  }
  const bool mapped = isVisible();
  ::_XDisplay* d = ToolkitDisplay();
  if (!mapped && d) {
    // The native window must exist to carry the states.
    x11::AddNetWmStates(d, static_cast<unsigned long>(winId()), !inTaskbar_, false);
  }
  if (show) this->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  if (mapped && d) x11::AddNetWmStates(d, static_cast<unsigned long>(winId()), !inTaskbar_, true);
}

void QtWindow::SetShape(const std::vector<Rect>* rects) {
  if (!rects) return clearMask();
  // An empty mask would show the whole window: one pixel off it shows none.
  if (rects->empty()) return setMask(QRegion(-2, -2, 1, 1));
  QRegion mask;
  for (const Rect& r : *rects) mask += QRect(r.x, r.y, r.width, r.height);
  setMask(mask);
}

bool QtWindow::event(QEvent* e) {
  // The native window is made before it is mapped; its first frame follows
  // the map at once.
  if (e->type() == QEvent::WinIdChange && internalWinId() != 0) {
    if (direct_) x11::AskAboutWindow(ToolkitConnection(), static_cast<std::uint32_t>(internalWinId()));
    if (made_) made_(static_cast<std::uintptr_t>(internalWinId()));
  }
  return QWidget::event(e);
}

bool QtWindow::PutFrame(const FrameView& frame, Rect area) {
  xcb_connection_t* c = direct_ ? ToolkitConnection() : nullptr;
  const auto w = static_cast<std::uint32_t>(internalWinId());
  const int scale = WholeScale(devicePixelRatioF());
  if (c && w != 0 && scale != 0) {
    switch (x11::PutFrame(c, w, frame, area, scale)) {
      case x11::Put::kDone: return true;
      case x11::Put::kConnectionLost: DisplayGone();
      case x11::Put::kNotHere: break;
    }
  }
  // A window not made yet takes its frame once it is; one the server made in
  // another layout than its screen's, or one drawn at a fraction of a device
  // pixel, is painted by the toolkit after all.
  if (internalWinId() == 0) return false;
  direct_ = false;
  setAttribute(Qt::WA_PaintOnScreen, false);
  return false;
}

QPaintEngine* QtWindow::paintEngine() const { return direct_ ? nullptr : QWidget::paintEngine(); }

void QtWindow::paintEvent(QPaintEvent*) {
  if (direct_) return events_.Exposed();
  const FrameView f = events_.Paint();
  const QImage frame(reinterpret_cast<const uchar*>(f.pixels), f.width, f.height,
                     static_cast<qsizetype>(f.stride * 4), QImage::Format_RGB32);
  QPainter p(this);
  // Whole pixels only: at any scale the frame is enlarged by nearest neighbour.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(QPoint(0, 0), frame.size()), frame);
}

void QtWindow::mousePressEvent(QMouseEvent* e) {
  e->accept();
  LastPressOnScreen() = e->globalPosition().toPoint();
  events_.Pressed(MouseButton(e->button()), ShiftState(e->modifiers()), {e->position().x(), e->position().y()});
}

void QtWindow::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void QtWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  // Only the left button double-clicks: for the others the second press is
  // a press like the first (two right clicks in quick succession must not
  // end the game while its menu opens).
  if (e->button() != Qt::LeftButton) return mousePressEvent(e);
  e->accept();
  events_.DoubleClicked({e->position().x(), e->position().y()});
}

void QtWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  events_.CloseRequested();
}

int WholeScale(double ratio) {
  const long whole = std::lround(ratio);
  return whole >= 1 && ratio == static_cast<double>(whole) ? static_cast<int>(whole) : 0;
}

QPoint& LastPressOnScreen() {
  static QPoint at;
  return at;
}

}  // namespace host::qt
