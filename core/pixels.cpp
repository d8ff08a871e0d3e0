#include "core/pixels.h"

#include "core/colour.h"

namespace core {

// The rectangles of a region never overlap, so filling each gives the
// region's part inside the image without the region arithmetic (and the
// allocations) of an intersection.
void Fill(Image& image, const Region& area, Long color) {
  const Pixel p = ToPixel(color);
  for (const Rect& r : area) image.fill(r, p);
}

}  // namespace core
