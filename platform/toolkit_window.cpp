#include "platform/toolkit_window.h"

#include <cmath>
#include <functional>

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/internal.h"
#include "platform/runtime.h"
#include "platform/surface.h"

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

}  // namespace

SurfaceWidget::SurfaceWidget(Surface& owner) : QWidget(nullptr), owner_(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void SurfaceWidget::paintEvent(QPaintEvent*) {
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

QPoint& LastPressOnScreen() {
  static QPoint at;
  return at;
}

}  // namespace platform
