#include "platform/pixels.h"

#include <algorithm>

#include "platform/colour.h"

namespace platform {

void Fill(QImage& image, const QRegion& area, Long color) {
  const QRgb rgb = ToQRgb(color);
  for (const QRect& r : area & QRegion(image.rect())) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      std::fill(line + r.left(), line + r.right() + 1, rgb);
    }
  }
}

void Blit(QImage& dst, const QImage& src, QPoint at, const QRegion& area) {
  const QRegion inside = area & QRegion(dst.rect()) & QRegion(QRect(at, src.size()));
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y - at.y())) + (r.left() - at.x());
      auto* to = reinterpret_cast<QRgb*>(dst.scanLine(y)) + r.left();
      std::copy(from, from + r.width(), to);
    }
  }
}

}  // namespace platform
