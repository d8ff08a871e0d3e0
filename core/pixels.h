#pragma once
// One colour over an area of an image, which stays inside the image whatever
// the area, so no caller clips for it.
#include "core/image.h"
#include "core/region.h"
#include "core/types.h"

namespace core {

// Sets every pixel of `area` that lies in the image to `color`.
void Fill(Image& image, const Region& area, Long color);

}  // namespace core
