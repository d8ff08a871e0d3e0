#include "platform/toolkit_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/internal.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "platform/x11_frame.h"

#include <xcb/xcb.h>

namespace platform {
namespace {

int MouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

int ShiftState(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

struct Target {
  Surface* surface;
  Label* label;
  QPointF at;  // in the target's own pixels
};

// The topmost child under `at` (in `s`'s pixels), searching inside it too.
Target FindIn(Surface& s, QPointF at) {
  const auto& children = SurfaceAccess::Children(s);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Label* l = it->label) {
      const QRect box = SurfaceAccess::Geometry(*l);
      if (l->Visible() && QRectF(box).contains(at)) return {nullptr, l, at - QPointF(box.topLeft())};
      continue;
    }
    Surface& c = *it->surface;
    const QRect box = SurfaceAccess::Geometry(c);
    if (!c.Visible() || !QRectF(box).contains(at)) continue;
    const QPointF inside = at - QPointF(box.topLeft());
    if (c.Shape() && !c.Shape()->contains(QPoint(static_cast<int>(std::floor(inside.x())),
                                                 static_cast<int>(std::floor(inside.y())))))
      continue;
    return FindIn(c, inside);
  }
  return {&s, nullptr, at};
}

std::vector<SurfaceWidget*>& DirtyWindows() {
  static std::vector<SurfaceWidget*> dirty;
  return dirty;
}

void Forget(SurfaceWidget* w) {
  auto& dirty = DirtyWindows();
  dirty.erase(std::remove(dirty.begin(), dirty.end(), w), dirty.end());
}

// Frames drawn outside the places that hand one to the screen reach it when
// the event loop has nothing left to do, as a toolkit repaint would.
void ShowFramesBeforeTheLoopWaits() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [] { ShowDirtyFrames(); });
    connected = true;
  }
}

// The window manager's close (WM_DELETE_WINDOW) of one of our windows, taken
// before the toolkit sees it: the toolkit drops the close of a window that a
// modal dialog blocks, and the game's window must close whatever is open over
// it. The close runs from the event loop, as the toolkit's own would.
class CloseRequests : public QAbstractNativeEventFilter {
 public:
  explicit CloseRequests(xcb_connection_t* c) {
    // Both asked before either answer is awaited: one round trip.
    const xcb_intern_atom_cookie_t protocols = Ask(c, "WM_PROTOCOLS"), close = Ask(c, "WM_DELETE_WINDOW");
    protocols_ = Answer(c, protocols);
    close_ = Answer(c, close);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !protocols_ || !close_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* m = static_cast<const xcb_client_message_event_t*>(message);
    if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != close_) return false;
    const WId id = m->window;
    if (!dynamic_cast<SurfaceWidget*>(QWidget::find(id))) return false;
    QMetaObject::invokeMethod(
        qApp,
        [id] {
          if (auto* w = dynamic_cast<SurfaceWidget*>(QWidget::find(id))) w->RequestClose();
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  static xcb_intern_atom_cookie_t Ask(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  }
  static xcb_atom_t Answer(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t close_ = XCB_ATOM_NONE;
};

void WatchCloseRequests() {
  static bool watching = false;
  if (watching || !qApp) return;
  xcb_connection_t* c = ToolkitConnection();
  if (!c) return;
  watching = true;
  // Lives as long as the application.
  qApp->installNativeEventFilter(new CloseRequests(c));
}

}  // namespace

SurfaceWidget::SurfaceWidget(Surface& owner) : QWidget(nullptr), owner_(owner), direct_(CanPutFramesToX11()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Nothing of the toolkit's paints this window: no backing store.
  if (direct_) setAttribute(Qt::WA_PaintOnScreen);
  WatchCloseRequests();
}

bool SurfaceWidget::event(QEvent* e) {
  // The native window is made before it is mapped; its first frame follows
  // the map at once.
  if (e->type() == QEvent::WinIdChange && direct_) AskAboutX11Window(*this);
  return QWidget::event(e);
}

void SurfaceWidget::RequestClose() {
  if (owner_.onCloseRequest) {
    owner_.onCloseRequest();
  } else {
    close();
  }
}

SurfaceWidget::~SurfaceWidget() { Forget(this); }

void SurfaceWidget::MarkDirty() {
  if (!direct_) return update();
  if (dirty_) return;
  dirty_ = true;
  DirtyWindows().push_back(this);
  ShowFramesBeforeTheLoopWaits();
}

void SurfaceWidget::ShowFrame() {
  if (dirty_) Forget(this);
  dirty_ = false;
  if (!isVisible()) {
    composer_.Reset();
    shown_ = QImage();
    return;
  }
  composer_.Compose(owner_);
  put();
}

namespace {

// The box around the pixels where two frames of one size differ; empty when
// none does. In a tick the figures move and the rest stands: the box is
// about half the frame, and a frame no different puts nothing. Each row is
// compared whole, and only where its differences could widen the box is it
// read pixel by pixel.
QRect Differing(const QImage& a, const QImage& b) {
  const int width = a.width(), height = a.height();
  const std::size_t line = static_cast<std::size_t>(width) * sizeof(QRgb);
  const uchar* pa = a.constBits();
  const uchar* pb = b.constBits();
  const qsizetype strideA = a.bytesPerLine(), strideB = b.bytesPerLine();
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y, pa += strideA, pb += strideB) {
    if (std::memcmp(pa, pb, line) == 0) continue;
    const auto* p = reinterpret_cast<const QRgb*>(pa);
    const auto* q = reinterpret_cast<const QRgb*>(pb);
    if (top < 0) top = y;
    bottom = y;
    for (int x = 0; x < left; ++x)
      if (p[x] != q[x]) {
        left = x;
        break;
      }
    for (int x = width - 1; x > right; --x)
      if (p[x] != q[x]) {
        right = x;
        break;
      }
  }
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void SurfaceWidget::put() {
  const QImage& frame = composer_.Frame();
  // No copy to compare with (none put yet, the window hidden or exposed since):
  // the whole frame.
  const bool onlyChanges = shown_.size() == frame.size() && shown_.format() == frame.format();
  const QRect area = onlyChanges ? Differing(shown_, frame) : frame.rect();
  if (PutFrameToX11(*this, frame, area)) {
    if (!onlyChanges) {
      shown_ = frame.copy();
    } else if (!area.isEmpty()) {
      // The rows of the box, whole: one copy of a few hundred bytes.
      const qsizetype stride = frame.bytesPerLine();
      std::memcpy(shown_.bits() + area.top() * stride, frame.constBits() + area.top() * stride,
                  static_cast<std::size_t>(area.height() * stride));
    }
    return;
  }
  shown_ = QImage();
  // A window the server made in another layout than its screen's: the
  // toolkit paints it after all.
  if (internalWinId() == 0) return;
  direct_ = false;
  setAttribute(Qt::WA_PaintOnScreen, false);
  update();
}

QPaintEngine* SurfaceWidget::paintEngine() const { return direct_ ? nullptr : QWidget::paintEngine(); }

void SurfaceWidget::paintEvent(QPaintEvent*) {
  if (direct_) {
    // The server has lost the window's pixels (an Expose): the whole frame
    // goes again, whatever the frame last put.
    shown_ = QImage();
    if (composer_.Frame().isNull() || dirty_) {
      ShowFrame();
    } else {
      put();
    }
    return;
  }
  const QImage frame = owner_.Frame();
  QPainter p(this);
  // Whole pixels only: at any scale the frame is enlarged by nearest neighbour.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(QPoint(0, 0), frame.size()), frame);
}

void SurfaceWidget::mousePressEvent(QMouseEvent* e) {
  e->accept();
  LastPressOnScreen() = e->globalPosition().toPoint();
  const Target t = FindIn(owner_, e->position());
  const auto& handler = t.label ? t.label->onMouseDown : t.surface->onMouseDown;
  if (!handler) return;
  handler(MouseButton(e->button()), ShiftState(e->modifiers()), static_cast<Single>(t.at.x() * Screen::TwipsPerPixelX()),
          static_cast<Single>(t.at.y() * Screen::TwipsPerPixelY()));
}

void SurfaceWidget::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void SurfaceWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // Only the left button double-clicks: for the others the second press is
  // a press like the first (two right clicks in quick succession must not
  // end the game while its menu opens).
  if (e->button() != Qt::LeftButton) return mousePressEvent(e);
  e->accept();
  const Target t = FindIn(owner_, e->position());
  const std::function<void()>& handler = t.label ? t.label->onDblClick : t.surface->onDblClick;
  if (handler) handler();
}

void SurfaceWidget::closeEvent(QCloseEvent* e) {
  if (!owner_.onCloseRequest) return QWidget::closeEvent(e);
  e->ignore();
  owner_.onCloseRequest();
}

void ShowDirtyFrames() {
  auto& dirty = DirtyWindows();
  while (!dirty.empty()) dirty.back()->ShowFrame();
}

QPoint& LastPressOnScreen() {
  static QPoint at;
  return at;
}

}  // namespace platform
