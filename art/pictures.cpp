#include "art/pictures.h"

namespace art {

std::vector<platform::Long> PictureColors(int index) {
  const PictureBits& p = PictureData(index);
  std::vector<platform::Long> colors;
  colors.reserve(static_cast<std::size_t>(p.width * p.height));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) colors.push_back(PaletteColor(p.At(x, y)));
  }
  return colors;
}

}  // namespace art
