/*
 * Builds, joins, clips and searches pixel sets held as sorted rectangles. Combine sweeps both
 * inputs downwards and writes each stretch of rows as one band, which closeBand folds into the
 * band above when their spans agree. The joining and clipping operators first try cheaper ways:
 * taking one side whole, appending bands, or clipping in place. A change to the list must leave
 * bound_ correct too, since the operators and contains decide by it before they look at the
 * rectangles.
 */
#include "core/region.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace core {
namespace {

// Where the band that starts at `p` ends: its rectangles share their top.
const Rect* BandEnd(const Rect* p, const Rect* end) {
  // `p` must not be `end`, as its top is read before the loop tests anything.
  const int top = p->y;
  while (++p != end && p->y == top) {
  }
  return p;
}

bool SameSpans(const Rect* a, const Rect* b, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i)
    if (a[i].x != b[i].x || a[i].width != b[i].width) return false;
  return true;
}

}  // namespace

Region::Region(const Rect& r) {
  if (r.isEmpty()) return;
  inline_[0] = r;
  size_ = 1;
  bound_ = r;
}

Region::Region(const Region& other) { *this = other; }

Region::Region(Region&& other) noexcept { *this = std::move(other); }

Region& Region::operator=(const Region& other) {
  if (this == &other) return *this;
  // With the size at zero, a reserve that grows has none of the old rectangles to copy.
  size_ = 0;
  reserve(other.size_);
  std::copy_n(other.data(), other.size_, data());
  size_ = other.size_;
  bound_ = other.bound_;
  return *this;
}

Region& Region::operator=(Region&& other) noexcept {
  if (this == &other) return *this;
  if (other.heap_) {
    heap_ = std::move(other.heap_);
    capacity_ = other.capacity_;
  } else {
    heap_.reset();
    capacity_ = kInline;
    std::copy_n(other.inline_, other.size_, inline_);
  }
  size_ = other.size_;
  bound_ = other.bound_;
  // If the heap block was taken, the source is back on its inline array, so its capacity must fall
  // to kInline with it.
  other.clear();
  return *this;
}

void Region::clear() {
  heap_.reset();
  capacity_ = kInline;
  size_ = 0;
  bound_ = {};
}

void Region::reserve(std::uint32_t n) {
  if (n <= capacity_) return;
  // Doubling keeps repeated pushes cheap: the 17th rectangle moves a region from 16 places to 32.
  const std::uint32_t capacity = std::max(n, capacity_ * 2);
  auto grown = std::make_unique<Rect[]>(capacity);
  std::copy_n(data(), size_, grown.get());
  heap_ = std::move(grown);
  capacity_ = capacity;
}

void Region::push(const Rect& r) {
  if (size_ == capacity_) reserve(size_ + 1);
  data()[size_++] = r;
}

void Region::addSpan(std::uint32_t start, int left, int top, int right, int bottom) {
  if (size_ > start) {
    Rect& last = data()[size_ - 1];
    // Touching counts as well as overlapping: 0..10 followed by 10..15 becomes 0..15. The larger
    // right edge wins, so a span inside the last one doesn't shorten it.
    if (left <= last.right()) {
      last.width = std::max(right, last.right()) - last.x;
      return;
    }
  }
  push(Rect::FromEdges(left, top, right, bottom));
}

void Region::closeBand(std::uint32_t start, std::uint32_t& previous) {
  if (size_ == start) return;
  Rect* rects = data();
  const std::uint32_t count = size_ - start;
  // Bands can join only if they are neighbours in the list, hold equally many rectangles and leave
  // no free row between them. Rows 0..5 and 5..8 with the same spans become one band of height 8,
  // and the new copies are dropped.
  if (previous != kNoBand && start - previous == count && rects[previous].bottom() == rects[start].y &&
      SameSpans(rects + previous, rects + start, count)) {
    for (std::uint32_t i = previous; i < start; ++i) rects[i].height += rects[start].height;
    size_ = start;
    return;
  }
  previous = start;
}

std::uint32_t Region::bandStart(std::uint32_t i) const {
  const Rect* rects = data();
  const int top = rects[i].y;
  while (i > 0 && rects[i - 1].y == top) --i;
  return i;
}

void Region::findBound() {
  if (size_ == 0) {
    bound_ = {};
    return;
  }
  const Rect* rects = data();
  int left = rects[0].x, right = rects[0].right();
  for (std::uint32_t i = 1; i < size_; ++i) {
    left = std::min(left, rects[i].x);
    right = std::max(right, rects[i].right());
  }
  // The bands are sorted, so the first rectangle gives the top and the last one the bottom; only
  // the sides need the scan above.
  bound_ = Rect::FromEdges(left, rects[0].y, right, rects[size_ - 1].bottom());
}

void Region::appendBelow(const Region& below) {
  reserve(size_ + below.size_);
  // Neither region may be empty here: size_ - 1 would wrap round, and BandEnd reads the first
  // rectangle of `below`. The callers rule out both.
  std::uint32_t previous = bandStart(size_ - 1);
  const Rect* from = below.data();
  const Rect* end = from + below.size_;
  const Rect* firstEnd = BandEnd(from, end);
  // Only the first band can join the last one here: the bands below it are
  // apart already.
  const std::uint32_t start = size_;
  for (const Rect* r = from; r != firstEnd; ++r) push(*r);
  closeBand(start, previous);
  for (const Rect* r = firstEnd; r != end; ++r) push(*r);
  bound_ = Bounds(bound_, below.bound_);
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  Region out;
  const bool uniting = op == Op::kUnion;
  const Rect *pa = a.begin(), *ea = a.end(), *pb = b.begin(), *eb = b.end();
  const Rect* na = pa != ea ? BandEnd(pa, ea) : ea;
  const Rect* nb = pb != eb ? BandEnd(pb, eb) : eb;
  std::uint32_t previous = kNoBand;
  // Row by row from the top, through the stretches where neither region's
  // bands begin or end, so that each holds the same spans in every row.
  int y = std::numeric_limits<int>::min();
  for (;;) {
    if (pa != ea && pa->bottom() <= y) {
      pa = na;
      if (pa != ea) na = BandEnd(pa, ea);
      continue;
    }
    if (pb != eb && pb->bottom() <= y) {
      pb = nb;
      if (pb != eb) nb = BandEnd(pb, eb);
      continue;
    }
    // A union goes on until both inputs are spent; an intersection can gain nothing once either
    // is.
    if (uniting ? pa == ea && pb == eb : pa == ea || pb == eb) break;
    const bool inA = pa != ea && pa->y <= y, inB = pb != eb && pb->y <= y;
    // The stretch ends at the nearest edge of either band. Rows 0..10 in one region and 5..15 in
    // the other give the stretches 0..5, 5..10 and 10..15.
    int next = std::numeric_limits<int>::max();
    if (pa != ea) next = std::min(next, inA ? pa->bottom() : pa->y);
    if (pb != eb) next = std::min(next, inB ? pb->bottom() : pb->y);
    // A region that has no band in this stretch gets an empty range, so the loops below need no
    // special case for it.
    const Rect *i = inA ? pa : na, *ie = na, *j = inB ? pb : nb, *je = nb;
    const std::uint32_t start = out.size_;
    if (uniting) {
      while (i != ie || j != je) {
        // Takes the span with the smaller left edge from either side, the order addSpan relies on
        // to join by looking at the last span alone.
        const Rect* s = j == je || (i != ie && i->x <= j->x) ? i++ : j++;
        out.addSpan(start, s->x, y, s->right(), next);
      }
    } else {
      while (i != ie && j != je) {
        const int left = std::max(i->x, j->x), right = std::min(i->right(), j->right());
        // No joining is needed: spans within one input never touch, so two results are always
        // parted by a gap from one input or the other.
        if (left < right) out.push(Rect::FromEdges(left, y, right, next));
        // Moves past the span that ends first, since the other may still overlap the next one.
        if (i->right() < j->right()) {
          ++i;
        } else {
          ++j;
        }
      }
    }
    out.closeBand(start, previous);
    y = next;
  }
  out.findBound();
  return out;
}

// Bottom edges never decrease along the list, so a binary search finds the only band that can hold
// the row; its spans are then tried from the left until one starts beyond the point.
bool Region::contains(Point p) const {
  if (!bound_.contains(p)) return false;
  const Rect* end = this->end();
  // The first rectangle of the first band that reaches below p's row.
  const Rect* r = std::partition_point(begin(), end, [&](const Rect& x) { return x.bottom() <= p.y; });
  if (r == end || r->y > p.y) return false;
  for (const int top = r->y; r != end && r->y == top && r->x <= p.x; ++r)
    if (p.x < r->right()) return true;
  return false;
}

void Region::translate(int dx, int dy) {
  Rect* rects = data();
  for (std::uint32_t i = 0; i < size_; ++i) rects[i] = rects[i].translated(dx, dy);
  if (size_ > 0) bound_ = bound_.translated(dx, dy);
}

Region Region::translated(int dx, int dy) const {
  Region moved = *this;
  moved.translate(dx, dy);
  return moved;
}

Region& Region::operator|=(const Region& r) {
  if (r.isEmpty() || this == &r) return *this;
  if (isEmpty() || (r.size_ == 1 && r.bound_.contains(bound_))) return *this = r;
  if (size_ == 1 && bound_.contains(r.bound_)) return *this;
  if (r.bound_.y >= bound_.bottom()) {
    appendBelow(r);
  } else if (r.bound_.bottom() <= bound_.y) {
    // Joins onto a copy, as `r` must stay unchanged and bands can be appended only at the lower
    // end.
    Region joined = r;
    joined.appendBelow(*this);
    *this = std::move(joined);
  } else {
    *this = Combine(*this, r, Op::kUnion);
  }
  return *this;
}

Region& Region::operator|=(const Rect& r) {
  if (r.isEmpty()) return *this;
  if (isEmpty() || r.contains(bound_)) return *this = Region(r);
  if (size_ == 1 && bound_.contains(r)) return *this;
  const Rect& last = data()[size_ - 1];
  // Rectangles given row by row, left to right, as region data lists them,
  // go to the end of the last band or start a new one.
  if (r.y >= last.bottom() || (r.y == last.y && r.height == last.height && r.x >= last.x)) {
    // These values suit a new band. If `r` continues the last band instead, that band is reopened
    // and `previous` steps back to the one above, or to kNoBand. So when a second row receives its
    // last span and matches the row above, closeBand can still merge the two.
    std::uint32_t start = size_, previous = bandStart(size_ - 1);
    if (r.y < last.bottom()) {
      start = previous;
      previous = start > 0 ? bandStart(start - 1) : kNoBand;
    }
    addSpan(start, r.x, r.y, r.right(), r.bottom());
    closeBand(start, previous);
    bound_ = Bounds(bound_, r);
    return *this;
  }
  return *this = Combine(*this, Region(r), Op::kUnion);
}

Region& Region::operator&=(const Region& r) {
  if (this == &r) return *this;
  if (isEmpty() || r.isEmpty() || !Intersects(bound_, r.bound_)) {
    clear();
    return *this;
  }
  if (r.size_ == 1) return *this &= r.bound_;
  // Intersection works the same both ways round, so the single rectangle clips a copy of the other
  // region in place.
  if (size_ == 1) {
    Region clipped = r;
    clipped &= bound_;
    return *this = std::move(clipped);
  }
  return *this = Combine(*this, r, Op::kIntersection);
}

Region& Region::operator&=(const Rect& r) {
  if (r.contains(bound_)) return *this;
  if (!Intersects(bound_, r)) {
    clear();
    return *this;
  }
  // In place: each rectangle gives at most one, written no later than where
  // it was read.
  Rect* rects = data();
  std::uint32_t out = 0, previous = kNoBand;
  const Rect* end = rects + size_;
  // Bands from r.bottom() on are never visited, and the final size drops them.
  for (const Rect* band = rects; band != end && band->y < r.bottom();) {
    const Rect* bandEnd = BandEnd(band, end);
    const int top = std::max(band->y, r.y), bottom = std::min(band->bottom(), r.bottom());
    if (top < bottom) {
      const std::uint32_t start = out;
      for (const Rect* s = band; s != bandEnd; ++s) {
        const int left = std::max(s->x, r.x), right = std::min(s->right(), r.right());
        if (left < right) rects[out++] = Rect::FromEdges(left, top, right, bottom);
      }
      // closeBand takes size_ as the end of the band being built, so it is set first and read back
      // after, as a merge shrinks it. Clipping can make bands equal: spans 0..10 and 0..20 in
      // touching bands, cut at 10, become one. The bands still to be read stay reachable through
      // `end`, fixed before the loop.
      size_ = out;
      closeBand(start, previous);
      out = size_;
    }
    band = bandEnd;
  }
  size_ = out;
  findBound();
  return *this;
}

bool operator==(const Region& a, const Region& b) {
  // The sizes are compared first because std::equal, given only the start of `b`, would run past a
  // shorter list.
  return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace core
