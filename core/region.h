#pragma once
// Regions: sets of whole pixels, as window shapes, clip areas and the
// outlines of sprites are made of them.
#include <cstdint>
#include <memory>
#include <span>

#include "core/geometry.h"

namespace core {

// A region is kept as X11 and GDI keep theirs, as rectangles in bands:
// - a band is a run of rows that all hold the same spans; its rectangles
//   share their top and height and lie left to right, none touching another;
// - bands lie top to bottom, none overlapping another, and two bands that
//   touch never hold the same spans (they would be one band).
// So one set of pixels has exactly one list of rectangles: == compares the
// lists, and rects() gives them top to bottom, then left to right.
//
// A tick joins a few sprites' outlines and clips to them: a region of up to
// kInline rectangles keeps them in itself and allocates nothing, and a join
// of a region lying wholly below or above the other appends its bands
// without the general merge.
class Region {
 public:
  Region() = default;
  // The pixels of `r`; none when it is empty.
  explicit Region(const Rect& r);
  Region(const Region& other);
  Region(Region&& other) noexcept;
  Region& operator=(const Region& other);
  Region& operator=(Region&& other) noexcept;
  ~Region() = default;

  bool isEmpty() const { return size_ == 0; }
  int rectCount() const { return static_cast<int>(size_); }
  // The smallest rectangle holding every pixel; Rect() for an empty region.
  Rect boundingRect() const { return bound_; }
  std::span<const Rect> rects() const { return {data(), size_}; }
  const Rect* begin() const { return data(); }
  const Rect* end() const { return data() + size_; }

  bool contains(Point p) const;

  void translate(int dx, int dy);
  void translate(Point d) { translate(d.x, d.y); }
  Region translated(int dx, int dy) const;
  Region translated(Point d) const { return translated(d.x, d.y); }

  // The union.
  Region& operator|=(const Region& r);
  Region& operator|=(const Rect& r);
  // The intersection.
  Region& operator&=(const Region& r);
  Region& operator&=(const Rect& r);
  friend Region operator|(Region a, const Region& b) {
    a |= b;
    return a;
  }
  friend Region operator|(Region a, const Rect& b) {
    a |= b;
    return a;
  }
  friend Region operator&(Region a, const Region& b) {
    a &= b;
    return a;
  }
  friend Region operator&(Region a, const Rect& b) {
    a &= b;
    return a;
  }

  friend bool operator==(const Region& a, const Region& b);

 private:
  static constexpr std::uint32_t kInline = 16;
  static constexpr std::uint32_t kNoBand = UINT32_MAX;
  enum class Op { kUnion, kIntersection };

  Rect* data() { return heap_ ? heap_.get() : inline_; }
  const Rect* data() const { return heap_ ? heap_.get() : inline_; }
  void clear();
  void reserve(std::uint32_t n);
  void push(const Rect& r);
  // Adds the span left..right to the band being built from `start`, in rows
  // top..bottom, joined with the band's last span where the two touch.
  // Spans come left edge first.
  void addSpan(std::uint32_t start, int left, int top, int right, int bottom);
  // Ends the band built from `start`: one that holds the same spans as the
  // band at `previous` just above it becomes part of that band. `previous`
  // then names the last band.
  void closeBand(std::uint32_t start, std::uint32_t& previous);
  // The first rectangle of the band that holds rectangle `i`.
  std::uint32_t bandStart(std::uint32_t i) const;
  // Appends `below`, which lies wholly under every pixel of this region.
  void appendBelow(const Region& below);
  void findBound();
  static Region Combine(const Region& a, const Region& b, Op op);

  Rect inline_[kInline];
  std::unique_ptr<Rect[]> heap_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
  Rect bound_;
};

}  // namespace core
