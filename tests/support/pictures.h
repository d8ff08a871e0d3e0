#pragma once
// The built-in pictures as regions, for the tests of what a shaped window
// shows.
#include <gtest/gtest.h>

#include "art/pictures.h"
#include "core/region.h"

namespace support {

// The opaque pixels of built-in picture `index` placed at (px, py).
inline core::Region Opaque(int index, int px, int py) {
  const art::PictureBits& pic = art::PictureData(index);
  core::Region r;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (pic.At(x, y) != art::kBlack) r |= core::Rect(px + x, py + y, 1, 1);
  return r;
}

// Whether two regions cover the same pixels (one set of pixels has one list
// of rectangles, so == says it), and where they differ when not.
inline ::testing::AssertionResult SameArea(const core::Region& got, const core::Region& want) {
  if (got == want) return ::testing::AssertionSuccess();
  const core::Rect b = core::Bounds(got.boundingRect(), want.boundingRect());
  return ::testing::AssertionFailure() << "pixels differ within x " << b.x << " up to " << b.right() << ", y " << b.y
                                       << " up to " << b.bottom();
}

inline int PixelCount(const core::Region& r) {
  int n = 0;
  for (const core::Rect& rect : r) n += rect.width * rect.height;
  return n;
}

}  // namespace support
