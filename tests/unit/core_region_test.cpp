// Regions against a plain set of pixels: every operation must give the
// pixels the set gives, in the one band form that those pixels have.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "core/region.h"
#include "core_printers.h"

using core::Point;
using core::Rect;
using core::Region;

namespace {

// The pixels of a small field, x and y from kLow up to, not including, kHigh:
// every region of these tests lies inside it, moves included.
constexpr int kLow = -12, kHigh = 28, kSide = kHigh - kLow;

struct Pixels {
  std::vector<bool> on = std::vector<bool>(kSide * kSide, false);

  bool At(int x, int y) const { return x >= kLow && x < kHigh && y >= kLow && y < kHigh && on[Index(x, y)]; }
  void Set(int x, int y) {
    if (x < kLow || x >= kHigh || y < kLow || y >= kHigh) {
      ADD_FAILURE() << "pixel " << x << "," << y << " off the field";
      return;
    }
    on[Index(x, y)] = true;
  }
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>((y - kLow) * kSide + (x - kLow)); }
  bool operator==(const Pixels&) const = default;

  void Add(const Rect& r) {
    for (int y = r.y; y < r.bottom(); ++y)
      for (int x = r.x; x < r.right(); ++x) Set(x, y);
  }
  template <typename Keep>
  static Pixels Where(Keep keep) {
    Pixels out;
    for (int y = kLow; y < kHigh; ++y)
      for (int x = kLow; x < kHigh; ++x)
        if (keep(x, y)) out.Set(x, y);
    return out;
  }
  Rect Bound() const {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = kLow; y < kHigh; ++y)
      for (int x = kLow; x < kHigh; ++x)
        if (At(x, y)) left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = y + 1;
    return left == INT_MAX ? Rect() : Rect::FromEdges(left, top, right, bottom);
  }
};

// A region's pixels, failing where two of its rectangles share one.
Pixels PixelsOf(const Region& region) {
  Pixels out;
  for (const Rect& r : region) {
    EXPECT_FALSE(r.isEmpty()) << ::testing::PrintToString(region);
    for (int y = r.y; y < r.bottom(); ++y)
      for (int x = r.x; x < r.right(); ++x) {
        EXPECT_FALSE(out.At(x, y)) << "pixel " << x << "," << y << " twice in " << ::testing::PrintToString(region);
        out.Set(x, y);
      }
  }
  return out;
}

// The band form: bands top to bottom, apart or touching, each a row of spans
// left to right with gaps between them, and no two touching bands alike.
::testing::AssertionResult InBands(const Region& region) {
  const auto fail = [&](const char* what) {
    return ::testing::AssertionFailure() << what << " in " << ::testing::PrintToString(region);
  };
  const std::span<const Rect> rects = region.rects();
  std::size_t previous = SIZE_MAX;
  for (std::size_t start = 0; start < rects.size();) {
    std::size_t end = start + 1;
    while (end < rects.size() && rects[end].y == rects[start].y) ++end;
    for (std::size_t i = start; i < end; ++i) {
      if (rects[i].isEmpty()) return fail("an empty rectangle");
      if (rects[i].height != rects[start].height) return fail("a band of rows of two heights");
      if (i > start && rects[i].x <= rects[i - 1].right()) return fail("spans out of order, or touching");
    }
    if (previous != SIZE_MAX) {
      const Rect& above = rects[previous];
      if (above.bottom() > rects[start].y) return fail("bands out of order, or overlapping");
      const bool alike = end - start == start - previous &&
                         std::equal(rects.begin() + start, rects.begin() + end, rects.begin() + previous,
                                    [](const Rect& a, const Rect& b) { return a.x == b.x && a.width == b.width; });
      if (above.bottom() == rects[start].y && alike) return fail("two touching bands alike");
    }
    previous = start;
    start = end;
  }
  if (region.rectCount() != static_cast<int>(rects.size())) return fail("a count that is not the list's");
  if (region.isEmpty() != rects.empty()) return fail("emptiness that is not the list's");
  return ::testing::AssertionSuccess();
}

// A region of the set's pixels made another way: one rectangle a pixel, in
// a shuffled order. Band form makes it equal to any other of those pixels.
Region PixelByPixel(const Pixels& pixels, std::mt19937& rng) {
  std::vector<Rect> all;
  for (int y = kLow; y < kHigh; ++y)
    for (int x = kLow; x < kHigh; ++x)
      if (pixels.At(x, y)) all.emplace_back(x, y, 1, 1);
  std::shuffle(all.begin(), all.end(), rng);
  Region out;
  for (const Rect& r : all) out |= r;
  return out;
}

// A region and its pixels, made by joining rectangles one by one.
struct Shape {
  Region region;
  Pixels pixels;
};

// The shapes a tick's outlines take, on a small grid so that spans and bands
// line up as often as they differ: a few rectangles (some empty), the same
// placed wholly above or below another shape, or scattered pixels, enough to
// outgrow the rectangles a region keeps in itself; all within rows
// top..bottom.
Shape RandomShape(std::mt19937& rng, int top, int bottom) {
  Shape s;
  std::uniform_int_distribution<int> kind(0, 3), count(0, 5), x(-2, 12), y(top, bottom - 1), side(-1, 6);
  if (kind(rng) == 0) {
    std::bernoulli_distribution lit(0.35);
    for (int py = top; py < bottom; ++py)
      for (int px = 0; px < 10; ++px)
        if (lit(rng)) {
          s.region |= Rect(px, py, 1, 1);
          s.pixels.Set(px, py);
        }
    return s;
  }
  for (int n = count(rng); n > 0; --n) {
    const Rect r = core::Meet(Rect(x(rng), y(rng), side(rng), side(rng)), Rect::FromEdges(-100, top, 100, bottom));
    s.region |= r;
    s.pixels.Add(r);
  }
  return s;
}

void ExpectRegionOf(const Region& got, const Pixels& want, std::mt19937& rng) {
  ASSERT_TRUE(InBands(got));
  EXPECT_TRUE(PixelsOf(got) == want) << ::testing::PrintToString(got);
  EXPECT_EQ(got.boundingRect(), want.Bound());
  EXPECT_EQ(got, PixelByPixel(want, rng)) << "the same pixels in another band form";
  for (int y = kLow; y < kHigh; ++y)
    for (int x = kLow; x < kHigh; ++x) ASSERT_EQ(got.contains(Point{x, y}), want.At(x, y)) << x << "," << y;
}

TEST(Region, EveryOperationGivesThePixelsOfTheSameOperationOnSets) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> layout(0, 2), move(-6, 6);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Shape a = RandomShape(rng, 0, 10);
    // b overlaps a's rows, or lies wholly below them, or wholly above,
    // touching them or a row apart.
    const int l = layout(rng), gap = move(rng) > 0 ? 1 : 0;
    const Shape b = l == 0 ? RandomShape(rng, 0, 10) : l == 1 ? RandomShape(rng, 10 + gap, 16) : RandomShape(rng, -6, 0 - gap);
    const Rect clip(move(rng) + 3, move(rng) + 3, move(rng) + 6, move(rng) + 6);
    const int dx = move(rng), dy = move(rng);
    SCOPED_TRACE("a " + ::testing::PrintToString(a.region) + "\n b " + ::testing::PrintToString(b.region) + "\n clip " +
                 ::testing::PrintToString(clip));

    ExpectRegionOf(a.region, a.pixels, rng);
    ExpectRegionOf(a.region | b.region, Pixels::Where([&](int x, int y) { return a.pixels.At(x, y) || b.pixels.At(x, y); }), rng);
    ExpectRegionOf(b.region | a.region, Pixels::Where([&](int x, int y) { return a.pixels.At(x, y) || b.pixels.At(x, y); }), rng);
    ExpectRegionOf(a.region & b.region, Pixels::Where([&](int x, int y) { return a.pixels.At(x, y) && b.pixels.At(x, y); }), rng);
    ExpectRegionOf(a.region | clip, Pixels::Where([&](int x, int y) { return a.pixels.At(x, y) || clip.contains({x, y}); }), rng);
    ExpectRegionOf(a.region & clip, Pixels::Where([&](int x, int y) { return a.pixels.At(x, y) && clip.contains({x, y}); }), rng);
    const Pixels moved = Pixels::Where([&](int x, int y) { return a.pixels.At(x - dx, y - dy); });
    ExpectRegionOf(a.region.translated(dx, dy), moved, rng);
    Region inPlace = a.region;
    inPlace.translate(Point{dx, dy});
    EXPECT_EQ(inPlace, a.region.translated(Point{dx, dy}));
  }
}

// A region of one rectangle and the joins that must come back to one.
TEST(Region, PixelsThatFormOneRectangleAreOneRectangle) {
  struct Case {
    const char* what;
    Region region;
    Rect whole;
  };
  const Case cases[] = {
      {"a band below with the same span", Region(Rect(0, 0, 4, 2)) | Region(Rect(0, 2, 4, 3)), Rect(0, 0, 4, 5)},
      {"a band above with the same span", Region(Rect(0, 2, 4, 3)) | Region(Rect(0, 0, 4, 2)), Rect(0, 0, 4, 5)},
      {"spans that touch in a row", Region(Rect(0, 0, 2, 3)) | Rect(2, 0, 3, 3), Rect(0, 0, 5, 3)},
      {"the gap between two spans filled",
       (Region(Rect(0, 0, 2, 3)) | Rect(4, 0, 2, 3)) | Region(Rect(2, 0, 2, 3)), Rect(0, 0, 6, 3)},
      {"a notch filled", (Region(Rect(0, 0, 5, 1)) | Rect(0, 1, 2, 1) | Rect(3, 1, 2, 1)) | Rect(2, 1, 1, 1),
       Rect(0, 0, 5, 2)},
      {"a cross cut to its middle", (Region(Rect(0, 3, 9, 3)) | Rect(3, 0, 3, 9)) & Rect(3, 3, 3, 3), Rect(3, 3, 3, 3)},
      {"the bands of an L cut to its stem", (Region(Rect(0, 0, 2, 4)) | Rect(0, 4, 5, 2)) & Rect(0, 0, 2, 9),
       Rect(0, 0, 2, 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.region, Region(c.whole)) << c.what;
    EXPECT_EQ(c.region.rectCount(), 1) << c.what;
  }
  EXPECT_TRUE(Region(Rect(3, 3, 0, 4)).isEmpty()) << "an empty rectangle holds no pixel";
  EXPECT_EQ(Region(Rect(3, 3, -2, 4)), Region());
  EXPECT_EQ(Region().boundingRect(), Rect());
}

// Regions kept in themselves and regions on the heap, copied and moved onto
// regions of either kind.
TEST(Region, CopiesAndMovesKeepThePixels) {
  const auto comb = [](int teeth) {
    Region r;
    for (int i = 0; i < teeth; ++i) r |= Rect(2 * (i % 10), 2 * (i / 10), 1, 1);
    return r;
  };
  for (const int teeth : {0, 1, 16, 17, 40}) {
    SCOPED_TRACE(std::to_string(teeth) + " teeth");
    const Region original = comb(teeth);
    ASSERT_TRUE(InBands(original));
    ASSERT_EQ(original.rectCount(), teeth);
    for (const int other : {0, 3, 40}) {
      Region copied = comb(other);
      copied = original;
      EXPECT_EQ(copied, original);
      EXPECT_TRUE(PixelsOf(copied) == PixelsOf(original));
      Region moved = comb(other);
      Region source = original;
      moved = std::move(source);
      EXPECT_EQ(moved, original);
      Region built(std::move(moved));
      EXPECT_EQ(built, original);
      built |= Rect(-5, -5, 1, 1);
      EXPECT_NE(built, original);
      EXPECT_EQ(original, comb(teeth)) << "a copy is changed alone";
    }
    Region self = original;
    self = static_cast<const Region&>(self);
    EXPECT_EQ(self, original);
  }
}

}  // namespace
