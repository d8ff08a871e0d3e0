#include "platform/compositor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <QRegion>

#include "platform/colour.h"
#include "platform/internal.h"
#include "platform/pixels.h"
#include "platform/surface.h"

namespace platform {
namespace {

// A frame is composed at every tick, and the maze's, the player's and the
// canvas's shapes have a span for every run of pixels in every row: the
// toolkit's calls for a rectangle or an image's pixels cost more than copying
// a span itself. So the frame's pixels are written through plain pointers and
// rectangles are clipped as plain numbers.
struct Box {
  int left, top, right, bottom;  // right and bottom just outside

  static Box Of(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  Box Within(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  bool Empty() const { return left >= right || top >= bottom; }
  QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
};

struct Pixels {
  QRgb* bits;
  qsizetype stride;  // in pixels
  QRgb* At(int x, int y) const { return bits + y * stride + x; }
};

// Calls `each` with the boxes where a child shows: inside its parent's clip,
// its own box and its shape. Under a clip of one rectangle (a child of the
// window itself) each span of the shape is clipped to a box, with none of the
// region arithmetic and allocations of building the intersection.
template <typename Each>
void ForEachBox(const QRegion& clip, const QRect& box, const std::optional<QRegion>& shape, Each each) {
  if (clip.rectCount() <= 1) {
    const Box bound = Box::Of(clip.boundingRect()).Within(Box::Of(box));
    if (bound.Empty()) return;
    if (!shape) return each(bound);
    const int dx = box.left(), dy = box.top();
    for (const QRect& r : *shape) {
      const Box inside = Box{r.left() + dx, r.top() + dy, r.left() + r.width() + dx, r.top() + r.height() + dy}.Within(bound);
      if (!inside.Empty()) each(inside);
    }
    return;
  }
  QRegion area = clip & QRegion(box);
  if (shape) area &= shape->translated(box.topLeft());
  for (const QRect& r : area) each(Box::Of(r));
}

// A label has no background: only its text's pixels cover what lies under it.
void ComposeLabel(const Pixels& frame, const Label& label, QPoint origin, const QRegion& clip) {
  const QRect box = SurfaceAccess::Geometry(label).translated(origin);
  if (!clip.boundingRect().intersects(box)) return;
  const QImage text = label.Render();
  ForEachBox(clip, box, std::nullopt, [&](const Box& b) {
    for (int y = b.top; y < b.bottom; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(text.constScanLine(y - box.y())) - box.x();
      QRgb* to = frame.At(0, y);
      for (int x = b.left; x < b.right; ++x)
        if (qAlpha(from[x]) != 0) to[x] = from[x] | 0xFF000000u;
    }
  });
}

// `clip` is where the parent shows, in the frame's pixels (the frame's box, at
// most); `origin` is the parent's top-left corner there.
void ComposeChildren(const Pixels& frame, const Surface& parent, QPoint origin, const QRegion& clip,
                     std::size_t from = 0, std::size_t to = SIZE_MAX) {
  const auto& children = SurfaceAccess::Children(parent);
  for (std::size_t i = from; i < std::min(to, children.size()); ++i) {
    const auto& child = children[i];
    if (const Label* l = child.label) {
      if (l->Visible()) ComposeLabel(frame, *l, origin, clip);
      continue;
    }
    const Surface& s = *child.surface;
    if (!s.Visible()) continue;
    const QRect box = SurfaceAccess::Geometry(s).translated(origin);
    Pixels from{nullptr, 0};
    Box source{0, 0, 0, 0};
    if (s.ImageAllocated()) {
      const QImage& image = s.Image();
      from = {reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constBits())), image.bytesPerLine() / 4};
      source = Box::Of(QRect(box.topLeft(), image.size()));
    }
    const QRgb back = ToQRgb(s.BackColor());
    const auto draw = [&](const Box& where) {
      if (from.bits) {
        const Box b = where.Within(source);
        for (int y = b.top; y < b.bottom; ++y)
          std::copy_n(from.At(b.left - box.left(), y - box.top()), b.right - b.left, frame.At(b.left, y));
      } else {
        for (int y = where.top; y < where.bottom; ++y) std::fill_n(frame.At(where.left, y), where.right - where.left, back);
      }
    };
    if (SurfaceAccess::Children(s).empty()) {
      ForEachBox(clip, box, s.Shape(), draw);
      continue;
    }
    // A child with children of its own is their clip, as a whole region.
    QRegion area = clip & QRegion(box);
    if (s.Shape()) area &= s.Shape()->translated(box.topLeft());
    if (area.isEmpty()) continue;
    for (const QRect& r : area) draw(Box::Of(r));
    ComposeChildren(frame, s, box.topLeft(), area);
  }
}

}  // namespace

QImage ComposeFrame(const Surface& window) {
  QImage frame = window.Image().copy();
  const Pixels pixels{reinterpret_cast<QRgb*>(frame.bits()), frame.bytesPerLine() / 4};
  ComposeChildren(pixels, window, QPoint(0, 0), QRegion(frame.rect()));
  return frame;
}

namespace {

// Copies `from` into `to`, keeping `to`'s pixels where the sizes agree: a
// frame of every tick allocates nothing.
void CopyInto(QImage& to, const QImage& from) {
  if (to.size() != from.size() || to.format() != from.format() || !to.isDetached()) {
    to = from.copy();
    return;
  }
  const qsizetype line = from.bytesPerLine();
  if (to.bytesPerLine() == line) {
    std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(line * from.height()));
  } else {
    for (int y = 0; y < from.height(); ++y) std::memcpy(to.scanLine(y), from.constScanLine(y), static_cast<std::size_t>(line));
  }
}

}  // namespace

const QImage& FrameComposer::Compose(const Surface& window) {
  const auto& children = SurfaceAccess::Children(window);
  now_.clear();
  for (const auto& c : children)
    now_.push_back(c.label ? Layer{c.label, SurfaceAccess::Stamp(*c.label)} : Layer{c.surface, SurfaceAccess::Stamp(*c.surface)});
  const std::uint64_t image = SurfaceAccess::ImageStamp(window);
  const QImage& own = window.Image();

  // The layers under the lowest one that changed since the previous frame
  // are likely to stand still in the next ones too.
  std::size_t still = 0;
  if (image == lastImage_ && own.size() == frame_.size())
    while (still < now_.size() && still < last_.size() && now_[still] == last_[still]) ++still;
  const bool layersStand = !base_.isNull() && base_.size() == own.size() && baseCount_ <= now_.size() &&
                           std::equal(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(baseCount_), baseKey_.begin());
  // The window's own image may have changed only where its draws said.
  std::optional<QRect> drawn;
  if (layersStand && baseImage_ != image) drawn = SurfaceAccess::ChangedSince(window, baseImage_);
  const bool baseStands = layersStand && (baseImage_ == image || drawn);
  if (whole_.boundingRect() != own.rect()) whole_ = QRegion(own.rect());
  const QRegion& whole = whole_;
  const auto composeBase = [&](const QRegion& area) {
    ComposeChildren({reinterpret_cast<QRgb*>(base_.bits()), base_.bytesPerLine() / 4}, window, QPoint(0, 0), area, 0, baseCount_);
  };
  if (!baseStands || still > baseCount_) {
    baseCount_ = still;
    CopyInto(base_, own);
    composeBase(whole);
    baseKey_.assign(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(baseCount_));
  } else if (drawn) {
    if (const QRect r = *drawn & own.rect(); !r.isEmpty()) {
      CopyRect(base_, own, QPoint(0, 0), r);
      composeBase(QRegion(r));
    }
  }
  baseImage_ = image;
  SurfaceAccess::CountChangesFromNow(window);
  CopyInto(frame_, base_);
  ComposeChildren({reinterpret_cast<QRgb*>(frame_.bits()), frame_.bytesPerLine() / 4}, window, QPoint(0, 0), whole, baseCount_);
  last_.swap(now_);
  lastImage_ = image;
  return frame_;
}

void FrameComposer::Reset() { *this = FrameComposer(); }

}  // namespace platform
