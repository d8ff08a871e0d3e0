#pragma once
// The pixel fonts labels draw their text in.
#include <cstdint>
#include <string>
#include <vector>

namespace core {

// A bitmap font for labels: each glyph is rows of bits, the leftmost pixel in
// the highest used bit of `width` bits.
struct PixelGlyph {
  char32_t ch;
  int width;
  std::vector<std::uint8_t> rows;
};
struct PixelFont {
  int height = 0;
  int spacing = 1;
  int top = 0;  // rows left free above the glyphs inside the label's box
  std::vector<PixelGlyph> glyphs;
  // The glyph of `ch`, else the font's U+FFFD glyph, else null.
  const PixelGlyph* Find(char32_t ch) const;
  int TextWidth(const std::u32string& text) const;
};

}  // namespace core
