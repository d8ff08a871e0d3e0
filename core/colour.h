#pragma once
// The program's colours (0x00BBGGRR, system colours among them) to and from
// the pixels of its images. Every colour the run time draws or reads back
// passes through here, so a system colour means the same thing everywhere.
#include <cstdint>

#include "core/image.h"
#include "core/types.h"

namespace core {

// Resolves system colour references (the high bit set) to concrete colours.
Long ResolveColor(Long color);
// A colour, system colours resolved, as an opaque pixel.
inline Pixel ToPixel(Long color) {
  const auto c = static_cast<std::uint32_t>(ResolveColor(color));
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
// A pixel as a colour 0x00BBGGRR; its alpha is dropped.
inline Long FromPixel(Pixel p) { return static_cast<Long>((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16); }

}  // namespace core
