// Rectangles against the pixels they hold, the far edges excluded.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <utility>

#include "core/geometry.h"
#include "core_printers.h"

using core::Point;
using core::Rect;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet PixelsOf(const Rect& r) {
  PixelSet out;
  for (int y = r.y; y < r.bottom(); ++y)
    for (int x = r.x; x < r.right(); ++x) out.emplace(x, y);
  return out;
}

// The smallest rectangle around a set of pixels; Rect() around none.
Rect Around(const PixelSet& pixels) {
  if (pixels.empty()) return {};
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const auto& [x, y] : pixels) {
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
  return Rect::FromEdges(left, top, right, bottom);
}

// Sides from -2 to 5: empty and negative ones as often as not.
Rect RandomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int> place(-4, 6), side(-2, 5);
  return {place(rng), place(rng), side(rng), side(rng)};
}

TEST(Rect, TheFarEdgesLieOutside) {
  const Rect r(2, 3, 4, 5);
  EXPECT_EQ(r.right(), 6);
  EXPECT_EQ(r.bottom(), 8);
  EXPECT_EQ(r, Rect::FromEdges(2, 3, 6, 8));
  EXPECT_EQ(r, Rect(Point{2, 3}, core::Size{4, 5}));
  struct Case {
    Point p;
    bool inside;
  };
  for (const Case& c : {Case{{2, 3}, true}, Case{{5, 7}, true}, Case{{6, 3}, false}, Case{{2, 8}, false},
                        Case{{1, 3}, false}, Case{{2, 2}, false}, Case{{6, 8}, false}})
    EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(Rect(2, 3, 0, 5).contains(Point{2, 3})) << "no width, no pixel";
  EXPECT_TRUE(Rect(2, 3, -1, 5).isEmpty());
  EXPECT_EQ(r.translated(-2, 1), Rect(0, 4, 4, 5));
  EXPECT_EQ(r.translated(Point{-2, 1}), Rect(0, 4, 4, 5));
}

// Meet, Intersects, Bounds and containment, each as the pixels give it, over
// rectangles that overlap, touch, nest, miss each other or hold nothing.
TEST(Rect, MeetBoundsAndContainmentFollowThePixels) {
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    const Rect a = RandomRect(rng), b = RandomRect(rng);
    SCOPED_TRACE(::testing::PrintToString(a) + " and " + ::testing::PrintToString(b));
    const PixelSet pa = PixelsOf(a), pb = PixelsOf(b);
    PixelSet both, either = pa;
    for (const auto& p : pa)
      if (pb.count(p)) both.insert(p);
    either.insert(pb.begin(), pb.end());

    const Rect met = core::Meet(a, b);
    EXPECT_EQ(PixelsOf(met), both);
    if (both.empty()) {
      EXPECT_EQ(met, Rect()) << "where they do not meet, the empty rectangle";
    }
    EXPECT_EQ(core::Intersects(a, b), !both.empty());
    EXPECT_EQ(core::Bounds(a, b), Around(either));
    bool holds = true;
    for (const auto& p : pb) holds &= pa.count(p) > 0;
    EXPECT_EQ(a.contains(b), holds);
  }
}

}  // namespace
