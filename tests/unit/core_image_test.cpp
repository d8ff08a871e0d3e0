// Images: their memory as the window systems take it, and drawing that stays
// inside them whatever area it is given.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>

#include "core/image.h"
#include "core_printers.h"

using core::Image;
using core::Pixel;
using core::Point;
using core::Rect;

namespace {

// Every pixel different from every other, and from 0.
Image Numbered(int width, int height, Pixel base) {
  // Values run row by row from base + 1: pixel (0, 1) of a 3 x 2 image with base 0 holds 0 + 1 * 3
  // + 0 + 1 = 4. Bases 0x100 and 0x200 give ranges that don't meet, so a pixel tells which image
  // it came from.
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, base + static_cast<Pixel>(y * width + x + 1));
  return image;
}

TEST(Image, PixelsLieAsTheToolkitsAndWindowSystemsBitmapsHoldThem) {
  // The byte checks below read one 32-bit value byte by byte, which another byte order would
  // reverse.
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "the layout is that of little-endian machines";
  Image image(3, 2, 0xFF000000u);
  image.setPixel(2, 1, 0xFF112233u);
  ASSERT_EQ(image.bytesPerLine(), 12) << "rows back to back";
  ASSERT_EQ(image.stride(), 3);
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.bits());
  // One row of 12 bytes and two pixels of 4 make offset 20, the last pixel of 24 bytes.
  const unsigned char* at = bytes + 1 * image.bytesPerLine() + 2 * 4;
  EXPECT_EQ(at[0], 0x33) << "blue first";
  EXPECT_EQ(at[1], 0x22);
  EXPECT_EQ(at[2], 0x11);
  EXPECT_EQ(at[3], 0xFF) << "alpha last";
  EXPECT_EQ(image.pixel(2, 1), 0xFF112233u);
  EXPECT_EQ(image.pixel(1, 1), 0xFF000000u) << "the rest as it was made";
}

TEST(Image, AnImageWithNoPixelsIsNull) {
  // One side of zero or less is enough, and the other side is forgotten: 0 x 4 reports the size of
  // a default image.
  for (const Image& image : {Image(), Image(0, 4), Image(4, 0), Image(-1, 3), Image(core::Size{3, -2})}) {
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(image.size(), core::Size());
    EXPECT_EQ(image.rect(), Rect());
    EXPECT_FALSE(image.contains(Point{0, 0}));
  }
  const Image one(1, 1);
  EXPECT_FALSE(one.isNull());
  EXPECT_EQ(one.pixel(0, 0), 0u) << "made transparent black";
  EXPECT_TRUE(one.contains(Point{0, 0}));
  EXPECT_FALSE(one.contains(Point{1, 0}));
}

TEST(Image, EqualImagesHaveTheSameSizeAndPixels) {
  const Image a = Numbered(3, 2, 0);
  Image b = a;
  EXPECT_EQ(a, b);
  // Numbered gives no pixel the value 0, so this write is sure to change one.
  b.setPixel(0, 1, 0);
  EXPECT_NE(a, b) << "a copy is drawn into alone";
  EXPECT_EQ(a.pixel(0, 1), 4u);
  EXPECT_NE(Image(3, 2), Image(2, 3)) << "the same pixels in rows of another width";
  EXPECT_EQ(Image(), Image(0, 7));
}

// Each pixel as the drawing should leave it, found pixel by pixel, against
// the drawing itself, for areas and places on every side of and across the
// edges.
TEST(Image, FillAndCopyStayInsideBothImagesAndTheArea) {
  std::mt19937 rng(11);
  // Against a 6 x 5 image these reach past all four edges, and sides of -1 and 0 give areas that
  // must change nothing.
  std::uniform_int_distribution<int> place(-6, 8), side(-1, 9);
  const auto randomRect = [&] { return Rect(place(rng), place(rng), side(rng), side(rng)); };
  const Image before = Numbered(6, 5, 0x100);
  const Image src = Numbered(4, 3, 0x200);
  for (int i = 0; i < 2000; ++i) {
    const Rect area = randomRect();
    const Point at{place(rng), place(rng)};
    SCOPED_TRACE("area " + ::testing::PrintToString(area) + " at " + ::testing::PrintToString(at));

    Image filled = before;
    filled.fill(area, 0xFFABCDEFu);
    Image copied = before;
    copied.copyRect(src, at, area);
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        const Point p{x, y};
        const Pixel was = before.pixel(x, y);
        EXPECT_EQ(filled.pixel(x, y), area.contains(p) ? 0xFFABCDEFu : was) << x << "," << y;
        // The area is in the target's pixels and `at` is where the source's (0, 0) lands: with at
        // (2, 1), target pixel (3, 1) takes source pixel (1, 0), which is 0x202.
        const Point from = p - at;
        // A pixel inside the area but beyond the source keeps its old value.
        EXPECT_EQ(copied.pixel(x, y), area.contains(p) && src.contains(from) ? src.pixel(from.x, from.y) : was)
            << x << "," << y;
      }
  }
  Image all = before;
  all.fill(0x55u);
  EXPECT_EQ(all, Image(6, 5, 0x55u));
}

}  // namespace
