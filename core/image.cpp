/*
 * Fills and copies pixel rectangles a row at a time, first clipping them with Meet so that only
 * rows and columns the image has are touched.
 */
#include "core/image.h"

#include <algorithm>

namespace core {

Image::Image(int width, int height, Pixel fill) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  // Widened before multiplying: 65536 x 65536 would overflow int.
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

void Image::fill(Pixel p) { std::fill(pixels_.begin(), pixels_.end(), p); }

void Image::fill(const Rect& area, Pixel p) {
  const Rect r = Meet(area, rect());
  if (r.isEmpty()) return;
  for (int y = r.y; y < r.bottom(); ++y) std::fill_n(row(y) + r.x, r.width, p);
}

void Image::copyRect(const Image& src, Point at, const Rect& area) {
  const Rect r = Meet(Meet(area, rect()), src.rect().translated(at));
  if (r.isEmpty()) return;
  // With `at` (-3, 0), column 0 here takes column 3 of `src`.
  for (int y = r.y; y < r.bottom(); ++y) std::copy_n(src.row(y - at.y) + (r.x - at.x), r.width, row(y) + r.x);
}

}  // namespace core
