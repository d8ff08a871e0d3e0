#pragma once
// A picture in memory: what a surface draws into, what a picture holds and
// what a window's frame is composed in.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry.h"

namespace core {

// One pixel as one 32-bit word 0xAARRGGBB, kept in the machine's own byte
// order. On the little-endian machines the program runs on, a pixel's bytes
// lie B, G, R, A: the toolkit's ARGB32 and RGB32 images, X11's 24-bit
// TrueColor pictures and a top-down 32-bit BI_RGB bitmap all take an image's
// rows as they lie, with no conversion and no copy.
using Pixel = std::uint32_t;

// Width x height pixels, rows from the top, each row's pixels from the left,
// the rows back to back: row y starts y * width pixels (4 * y * width bytes)
// after the first. An image is a plain value: a copy copies the pixels, and
// an image given another of its own size keeps its memory, so a frame copied
// every tick allocates nothing. No copy is shared, so drawing into one image
// never has to copy it first, and a pointer to its pixels stays valid until
// the image is given another size.
class Image {
 public:
  // A null image: no pixels, width and height 0.
  Image() = default;
  // Every pixel `fill`; null where either side is not positive.
  Image(int width, int height, Pixel fill = 0);
  explicit Image(Size size, Pixel fill = 0) : Image(size.width, size.height, fill) {}

  bool isNull() const { return pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {width_, height_}; }
  Rect rect() const { return {0, 0, width_, height_}; }
  // The distance from one row to the next; always the width.
  std::ptrdiff_t stride() const { return width_; }
  std::ptrdiff_t bytesPerLine() const { return std::ptrdiff_t{width_} * 4; }

  // The first row; null for a null image.
  Pixel* bits() { return pixels_.data(); }
  const Pixel* bits() const { return pixels_.data(); }
  // Row y, for 0 <= y < height().
  Pixel* row(int y) { return pixels_.data() + std::ptrdiff_t{y} * width_; }
  const Pixel* row(int y) const { return pixels_.data() + std::ptrdiff_t{y} * width_; }

  bool contains(Point p) const { return rect().contains(p); }
  // The pixel at (x, y), which must lie in the image.
  Pixel pixel(int x, int y) const { return row(y)[x]; }
  void setPixel(int x, int y, Pixel p) { row(y)[x] = p; }

  void fill(Pixel p);
  // Sets the pixels of `area` that lie in the image; the rest of `area` is
  // ignored, so no caller clips for it.
  void fill(const Rect& area, Pixel p);
  // Copies `src`, its top-left corner placed at `at`, into this image, but
  // only inside `area` (in this image's pixels): what falls outside either
  // image or outside `area` is left as it is. `src` is another image.
  void copyRect(const Image& src, Point at, const Rect& area);

  // The same size and the same pixels.
  friend bool operator==(const Image&, const Image&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

}  // namespace core
