#pragma once
// The message plate's own pixel font. The plate is 26 x 10 pixels; a system
// font at that size blurs or does not fit, so its texts are drawn from these
// glyphs at 1:1.
#include "core/pixel_font.h"

namespace art {

inline constexpr int kPlateWidthPx = 26;
inline constexpr int kPlateHeightPx = 10;

// Covers every text the plate shows ("Start!", "Clear!", "Over!", "St." with
// up to three digits, "Left." with two), a space, and U+FFFD, a chequered block,
// for any character without a glyph of its own.
const core::PixelFont& PlateFont();

inline constexpr char32_t kFallbackGlyph = U'\uFFFD';

}  // namespace art
