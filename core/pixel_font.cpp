#include "core/pixel_font.h"

namespace core {

const PixelGlyph* PixelFont::Find(char32_t ch) const {
  for (const PixelGlyph& g : glyphs)
    if (g.ch == ch) return &g;
  // A character the font lacks shows as the replacement character, when the
  // font has one, rather than as nothing.
  if (ch != U'\uFFFD') return Find(U'\uFFFD');
  return nullptr;
}

int PixelFont::TextWidth(const std::u32string& text) const {
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const PixelGlyph* g = Find(text[i]);
    w += g ? g->width : 0;
    if (i + 1 < text.size()) w += spacing;
  }
  return w;
}

}  // namespace core
