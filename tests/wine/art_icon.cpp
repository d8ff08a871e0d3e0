/*
 * Gives the art's icon colours in their order with red and blue swapped: 0x00112233 becomes
 * 0x00332211.
 */
#include "art_icon.h"

#include "art/icon.h"

namespace wine_tests {

static_assert(kArtIconSide == art::kIconSide);

std::vector<std::uint32_t> ArtIconRgb() {
  std::vector<std::uint32_t> rgb;
  for (auto colour : art::IconColors()) {
    const auto c = static_cast<std::uint32_t>(colour);  // 0x00BBGGRR
    rgb.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
  }
  return rgb;
}

}  // namespace wine_tests
