#include "core/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/colour.h"
#include "core/pixels.h"
#include "core/surface.h"

namespace core {
namespace {

// A frame is composed at every tick, and the maze's, the player's and the
// canvas's shapes have a span for every run of pixels in every row: the
// calls for a rectangle or an image's pixels would cost more than copying
// a span itself. So the frame's pixels are written through plain pointers and
// rectangles are clipped as plain numbers.
struct Box {
  int left, top, right, bottom;  // right and bottom just outside

  static Box Of(const Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }
  Box Within(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  bool Empty() const { return left >= right || top >= bottom; }
};

struct Pixels {
  Pixel* bits;
  std::ptrdiff_t stride;  // in pixels
  Pixel* At(int x, int y) const { return bits + y * stride + x; }
};

// Calls `each` with the boxes where a child shows: inside its parent's clip,
// its own box and its shape. Under a clip of one rectangle (a child of the
// window itself) each span of the shape is clipped to a box, with none of the
// region arithmetic and allocations of building the intersection.
template <typename Each>
void ForEachBox(const Region& clip, const Rect& box, const std::optional<Region>& shape, Each each) {
  if (clip.rectCount() <= 1) {
    const Box bound = Box::Of(clip.boundingRect()).Within(Box::Of(box));
    if (bound.Empty()) return;
    if (!shape) return each(bound);
    const int dx = box.x, dy = box.y;
    for (const Rect& r : *shape) {
      const Box inside = Box{r.x + dx, r.y + dy, r.x + r.width + dx, r.y + r.height + dy}.Within(bound);
      if (!inside.Empty()) each(inside);
    }
    return;
  }
  Region area = clip & box;
  if (shape) area &= shape->translated(box.topLeft());
  for (const Rect& r : area) each(Box::Of(r));
}

// A label has no background: only its text's pixels cover what lies under it.
void ComposeLabel(const Pixels& frame, const Label& label, Point origin, const Region& clip) {
  const Rect box = SurfaceAccess::Geometry(label).translated(origin);
  if (!Intersects(clip.boundingRect(), box)) return;
  const Image text = label.Render();
  ForEachBox(clip, box, std::nullopt, [&](const Box& b) {
    for (int y = b.top; y < b.bottom; ++y) {
      const Pixel* from = text.row(y - box.y) - box.x;
      Pixel* to = frame.At(0, y);
      for (int x = b.left; x < b.right; ++x)
        if ((from[x] >> 24) != 0) to[x] = from[x] | 0xFF000000u;
    }
  });
}

// `clip` is where the parent shows, in the frame's pixels (the frame's box, at
// most); `origin` is the parent's top-left corner there.
void ComposeChildren(const Pixels& frame, const Surface& parent, Point origin, const Region& clip,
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
    const Rect box = SurfaceAccess::Geometry(s).translated(origin);
    Pixels from{nullptr, 0};
    Box source{0, 0, 0, 0};
    if (s.ImageAllocated()) {
      const Image& image = s.Image();
      from = {const_cast<Pixel*>(image.bits()), image.stride()};
      source = Box::Of(Rect(box.topLeft(), image.size()));
    }
    const Pixel back = ToPixel(s.BackColor());
    const auto draw = [&](const Box& where) {
      if (from.bits) {
        const Box b = where.Within(source);
        for (int y = b.top; y < b.bottom; ++y)
          std::copy_n(from.At(b.left - box.x, y - box.y), b.right - b.left, frame.At(b.left, y));
      } else {
        for (int y = where.top; y < where.bottom; ++y) std::fill_n(frame.At(where.left, y), where.right - where.left, back);
      }
    };
    if (SurfaceAccess::Children(s).empty()) {
      ForEachBox(clip, box, s.Shape(), draw);
      continue;
    }
    // A child with children of its own is their clip, as a whole region.
    Region area = clip & box;
    if (s.Shape()) area &= s.Shape()->translated(box.topLeft());
    if (area.isEmpty()) continue;
    for (const Rect& r : area) draw(Box::Of(r));
    ComposeChildren(frame, s, box.topLeft(), area);
  }
}

}  // namespace

Image ComposeFrame(const Surface& window) {
  Image frame = window.Image();
  const Pixels pixels{frame.bits(), frame.stride()};
  ComposeChildren(pixels, window, Point{0, 0}, Region(frame.rect()));
  return frame;
}

const Image& FrameComposer::Compose(const Surface& window) {
  const auto& children = SurfaceAccess::Children(window);
  now_.clear();
  for (const auto& c : children)
    now_.push_back(c.label ? Layer{c.label, SurfaceAccess::Stamp(*c.label)} : Layer{c.surface, SurfaceAccess::Stamp(*c.surface)});
  const std::uint64_t image = SurfaceAccess::ImageStamp(window);
  const Image& own = window.Image();

  // The layers under the lowest one that changed since the previous frame
  // are likely to stand still in the next ones too.
  std::size_t still = 0;
  if (image == lastImage_ && own.size() == frame_.size())
    while (still < now_.size() && still < last_.size() && now_[still] == last_[still]) ++still;
  const bool layersStand = !base_.isNull() && base_.size() == own.size() && baseCount_ <= now_.size() &&
                           std::equal(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(baseCount_), baseKey_.begin());
  // The window's own image may have changed only where its draws said.
  std::optional<Rect> drawn;
  if (layersStand && baseImage_ != image) drawn = SurfaceAccess::ChangedSince(window, baseImage_);
  const bool baseStands = layersStand && (baseImage_ == image || drawn);
  if (whole_.boundingRect() != own.rect()) whole_ = Region(own.rect());
  const Region& whole = whole_;
  const auto composeBase = [&](const Region& area) {
    ComposeChildren({base_.bits(), base_.stride()}, window, Point{0, 0}, area, 0, baseCount_);
  };
  if (!baseStands || still > baseCount_) {
    baseCount_ = still;
    base_ = own;
    composeBase(whole);
    baseKey_.assign(now_.begin(), now_.begin() + static_cast<std::ptrdiff_t>(baseCount_));
  } else if (drawn) {
    if (const Rect r = Meet(*drawn, own.rect()); !r.isEmpty()) {
      base_.copyRect(own, {0, 0}, r);
      composeBase(Region(r));
    }
  }
  baseImage_ = image;
  SurfaceAccess::CountChangesFromNow(window);
  // Kept in its memory when the sizes agree: a frame of every tick
  // allocates nothing.
  frame_ = base_;
  ComposeChildren({frame_.bits(), frame_.stride()}, window, Point{0, 0}, whole, baseCount_);
  last_.swap(now_);
  lastImage_ = image;
  return frame_;
}

void FrameComposer::Reset() { *this = FrameComposer(); }

// In a tick the figures move and the rest stands: the box is about half the
// frame, and a frame no different puts nothing. Each row is compared whole,
// and only where its differences could widen the box is it read pixel by
// pixel.
Rect Differing(const Image& a, const Image& b) {
  const int width = a.width(), height = a.height();
  const std::size_t line = static_cast<std::size_t>(width) * sizeof(Pixel);
  const Pixel* p = a.bits();
  const Pixel* q = b.bits();
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y, p += a.stride(), q += b.stride()) {
    if (std::memcmp(p, q, line) == 0) continue;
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
  return top < 0 ? Rect() : Rect::FromEdges(left, top, right + 1, bottom + 1);
}

namespace {

// A point between pixels on either far edge of the box counts as inside it,
// as the toolkit's hit test always had it.
bool Holds(const Rect& box, PointF at) {
  return !box.isEmpty() && at.x >= box.x && at.x <= box.right() && at.y >= box.y && at.y <= box.bottom();
}

}  // namespace

HitTarget FindIn(Surface& s, PointF at) {
  const auto& children = SurfaceAccess::Children(s);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Label* l = it->label) {
      const Rect box = SurfaceAccess::Geometry(*l);
      if (l->Visible() && Holds(box, at)) return {nullptr, l, at - box.topLeft()};
      continue;
    }
    Surface& c = *it->surface;
    const Rect box = SurfaceAccess::Geometry(c);
    if (!c.Visible() || !Holds(box, at)) continue;
    const PointF inside = at - box.topLeft();
    if (c.Shape() &&
        !c.Shape()->contains(Point{static_cast<int>(std::floor(inside.x)), static_cast<int>(std::floor(inside.y))}))
      continue;
    return FindIn(c, inside);
  }
  return {&s, nullptr, at};
}

}  // namespace core
