#include "platform/compositor.h"

#include <QRegion>

#include "platform/internal.h"
#include "platform/pixels.h"
#include "platform/surface.h"

namespace platform {
namespace {

// A label has no background: only its text's pixels cover what lies under it.
void ComposeLabel(QImage& frame, const Label& label, QPoint origin, const QRegion& clip) {
  const QRect box = SurfaceAccess::Geometry(label).translated(origin);
  const QRegion area = clip & QRegion(box);
  if (area.isEmpty()) return;
  const QImage text = label.Render();
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        const QRgb c = text.pixel(x - box.x(), y - box.y());
        if (qAlpha(c) != 0) frame.setPixel(x, y, c | 0xFF000000u);
      }
    }
  }
}

// `clip` is where the parent shows, in the frame's pixels; `origin` is the
// parent's top-left corner there.
void ComposeChildren(QImage& frame, const Surface& parent, QPoint origin, const QRegion& clip) {
  for (const auto& child : SurfaceAccess::Children(parent)) {
    if (const Label* l = child.label) {
      if (l->Visible()) ComposeLabel(frame, *l, origin, clip);
      continue;
    }
    const Surface& s = *child.surface;
    if (!s.Visible()) continue;
    const QRect box = SurfaceAccess::Geometry(s).translated(origin);
    QRegion area = clip & QRegion(box);
    if (s.Shape()) area &= s.Shape()->translated(box.topLeft());
    if (area.isEmpty()) continue;
    if (s.ImageAllocated()) {
      Blit(frame, s.Image(), box.topLeft(), area);
    } else {
      Fill(frame, area, s.BackColor());
    }
    ComposeChildren(frame, s, box.topLeft(), area);
  }
}

}  // namespace

QImage ComposeFrame(const Surface& window) {
  QImage frame = window.Image().copy();
  ComposeChildren(frame, window, QPoint(0, 0), QRegion(frame.rect()));
  return frame;
}

}  // namespace platform
