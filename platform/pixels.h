#pragma once
// The two ways the platform writes pixels into an image: one colour over an
// area, and another image copied inside an area. Both stay inside the image
// whatever the area, so no caller clips for them.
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
// The same for one rectangle.
void FillRect(QImage& image, const QRect& rect, QRgb rgb);
void CopyRect(QImage& dst, const QImage& src, QPoint at, const QRect& rect);

}  // namespace platform
