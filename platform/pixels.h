#pragma once
// The two ways the platform writes pixels into an image: one colour over an
// area, and another image copied inside an area. Both stay inside the image
// whatever the area, so no caller clips for them.
#include <algorithm>

#include <QImage>
#include <QPoint>
#include <QRegion>

#include "types.h"

namespace platform {

// Sets every pixel of `area` that lies in the image to `color`.
void Fill(QImage& image, const QRegion& area, Long color);
// Copies `src` to `dst` with its top-left corner at `at`, only inside `area`
// (in dst's coordinates). Both images are 32 bits per pixel.
void Blit(QImage& dst, const QImage& src, QPoint at, const QRegion& area);
// Where two rectangles meet, empty where they do not (as the toolkit's
// operator& gives it for rectangles of positive size): worked out in line,
// for every rectangle of every sprite a tick, rather than called.
inline QRect Meet(const QRect& a, const QRect& b) {
  const int left = std::max(a.left(), b.left()), top = std::max(a.top(), b.top());
  const int right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
  if (right < left || bottom < top) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}
// The same for one rectangle.
void FillRect(QImage& image, const QRect& rect, QRgb rgb);
void CopyRect(QImage& dst, const QImage& src, QPoint at, const QRect& rect);

}  // namespace platform
