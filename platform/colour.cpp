#include "platform/colour.h"

#include <cstdint>

namespace platform {

Long ResolveColor(Long color) {
  if ((static_cast<std::uint32_t>(color) & 0x80000000u) == 0) return color & 0x00FFFFFF;
  // System colours: the window colour is white, everything else this program
  // uses of them is the window-text black.
  return static_cast<std::uint32_t>(color) == 0x80000005u ? White : 0;
}

QRgb ToQRgb(Long color) {
  const Long c = ResolveColor(color);
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Long FromQRgb(QRgb rgb) { return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16); }

}  // namespace platform
