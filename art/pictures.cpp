#include "art/pictures.h"

#include <array>

namespace art {

std::vector<core::Long> PictureColors(int index) {
  const PictureBits& p = PictureData(index);
  // The palette looked up once per index, not once per pixel.
  std::array<core::Long, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = PaletteColor(i);
  std::vector<core::Long> colors(static_cast<std::size_t>(p.width * p.height));
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = palette[p.pixels[i]];
  return colors;
}

}  // namespace art
