#pragma once
// Whole-pixel points, sizes and rectangles, as the run time places windows,
// surfaces, labels and the spans of regions.
//
// A Rect is x, y, width and height, and its far edges are EXCLUDED:
// right() is x + width and bottom() is y + height, the first column and row
// outside it, as GDI's RECT and X11's boxes count them. A rectangle with no
// width or no height (or a negative one) is empty and holds no pixel.
#include <algorithm>

namespace core {

struct Point {
  int x = 0;
  int y = 0;

  friend bool operator==(const Point&, const Point&) = default;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  Point& operator+=(Point d) { return *this = *this + d; }
};

// A place between pixels, as a pointer reports it on a scaled screen.
struct PointF {
  double x = 0;
  double y = 0;

  friend bool operator==(const PointF&, const PointF&) = default;
  friend PointF operator-(PointF a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

struct Size {
  int width = 0;
  int height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // The rectangle from (left, top) up to, not including, (right, bottom).
  static constexpr Rect FromEdges(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
  }
  constexpr Rect() = default;
  constexpr Rect(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
  constexpr Rect(Point at, Size size) : Rect(at.x, at.y, size.width, size.height) {}

  friend bool operator==(const Rect&, const Rect&) = default;

  constexpr int right() const { return x + width; }
  constexpr int bottom() const { return y + height; }
  constexpr Point topLeft() const { return {x, y}; }
  constexpr Size size() const { return {width, height}; }
  constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

  constexpr bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
  // Whether every pixel of `r` lies in this one; an empty `r` lies anywhere.
  constexpr bool contains(const Rect& r) const {
    return r.isEmpty() || (!isEmpty() && r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom());
  }
  constexpr Rect translated(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
  constexpr Rect translated(Point d) const { return translated(d.x, d.y); }
};

// Where two rectangles meet; Rect() where they share no pixel. Worked out in
// line: every rectangle of every sprite passes through here each tick.
constexpr Rect Meet(const Rect& a, const Rect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return {};
  return Rect::FromEdges(left, top, right, bottom);
}

constexpr bool Intersects(const Rect& a, const Rect& b) { return !Meet(a, b).isEmpty(); }

// The smallest rectangle holding both; an empty one adds nothing, so an
// area that grows change by change can start from Rect().
constexpr Rect Bounds(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b.isEmpty() ? Rect() : b;
  if (b.isEmpty()) return a;
  return Rect::FromEdges(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.right(), b.right()),
                         std::max(a.bottom(), b.bottom()));
}

}  // namespace core
