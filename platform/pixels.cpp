#include "platform/pixels.h"

#include <algorithm>

#include "platform/colour.h"

namespace platform {

// The rectangles of a region never overlap, so clipping each to a rectangle
// gives the region's part inside it without the region arithmetic (and the
// allocations) of an intersection.

void FillRect(QImage& image, const QRect& rect, QRgb rgb) {
  const QRect r = Meet(rect, QRect(0, 0, image.width(), image.height()));
  if (r.isEmpty()) return;
  uchar* bits = image.bits();  // detaches once, not once a row
  const qsizetype stride = image.bytesPerLine();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(line + r.left(), line + r.right() + 1, rgb);
  }
}

void CopyRect(QImage& dst, const QImage& src, QPoint at, const QRect& rect) {
  const QRect r =
      Meet(Meet(rect, QRect(0, 0, dst.width(), dst.height())), QRect(at.x(), at.y(), src.width(), src.height()));
  if (r.isEmpty()) return;
  uchar* to = dst.bits();
  const uchar* from = src.constBits();
  const qsizetype toStride = dst.bytesPerLine(), fromStride = src.bytesPerLine();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* f = reinterpret_cast<const QRgb*>(from + (y - at.y()) * fromStride) + (r.left() - at.x());
    std::copy(f, f + r.width(), reinterpret_cast<QRgb*>(to + y * toStride) + r.left());
  }
}

void Fill(QImage& image, const QRegion& area, Long color) {
  const QRgb rgb = ToQRgb(color);
  for (const QRect& r : area) FillRect(image, r, rgb);
}

void Blit(QImage& dst, const QImage& src, QPoint at, const QRegion& area) {
  for (const QRect& r : area) CopyRect(dst, src, at, r);
}

}  // namespace platform
