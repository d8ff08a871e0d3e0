#pragma once
// The built-in pictures as regions, for the tests of what a shaped window
// shows.
#include <QRect>
#include <QRegion>
#include <gtest/gtest.h>

#include "art/pictures.h"

namespace support {

// The opaque pixels of built-in picture `index` placed at (px, py).
inline QRegion Opaque(int index, int px, int py) {
  const art::PictureBits& pic = art::PictureData(index);
  QRegion r;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (pic.At(x, y) != art::kBlack) r += QRect(px + x, py + y, 1, 1);
  return r;
}

// Whether two regions cover the same pixels: QRegion's own == compares
// rectangle lists, which may differ for the same pixels.
inline ::testing::AssertionResult SameArea(const QRegion& got, const QRegion& want) {
  const QRegion diff = got.xored(want);
  if (diff.isEmpty()) return ::testing::AssertionSuccess();
  const QRect b = diff.boundingRect();
  return ::testing::AssertionFailure() << "pixels differ within x " << b.left() << ".." << b.right() << ", y "
                                       << b.top() << ".." << b.bottom();
}

inline int PixelCount(const QRegion& r) {
  int n = 0;
  for (const QRect& rect : r) n += rect.width() * rect.height();
  return n;
}

}  // namespace support
