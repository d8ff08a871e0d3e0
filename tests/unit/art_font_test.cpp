// The plate font: every text the plate can show fits its 26 x 10 pixels and
// reads unambiguously at 1:1.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "art/font.h"

namespace {

// Null when the font has no such glyph; the tests check for that before they read the glyph.
const core::PixelGlyph* Glyph(const core::PixelFont& font, char32_t ch) {
  for (const core::PixelGlyph& g : font.glyphs) {
    if (g.ch == ch) return &g;
  }
  return nullptr;
}

// Lists 1102 texts: the three words, the stages 1 to 999 and the lives 0 to 99, with no leading
// zeros.
std::vector<std::u32string> PlateTexts() {
  std::vector<std::u32string> texts = {U"Start!", U"Clear!", U"Over!"};
  auto digits = [](int n) {
    std::u32string s;
    for (char ch : std::to_string(n)) s += static_cast<char32_t>(ch);
    return s;
  };
  for (int stage = 1; stage <= 999; ++stage) texts.push_back(U"St." + digits(stage));
  for (int lives = 0; lives <= 99; ++lives) texts.push_back(U"Left." + digits(lives));
  return texts;
}

TEST(PlateFont, GlyphsAreWellFormedAndDistinct) {
  const core::PixelFont& font = art::PlateFont();
  ASSERT_GT(font.height, 0);
  // The width is part of the key, so equal rows at different widths count as different shapes.
  std::set<std::pair<int, std::vector<std::uint8_t>>> shapes;
  for (const core::PixelGlyph& g : font.glyphs) {
    SCOPED_TRACE(static_cast<unsigned>(g.ch));
    ASSERT_GT(g.width, 0);
    ASSERT_LE(g.width, 8);
    ASSERT_EQ(g.rows.size(), static_cast<std::size_t>(font.height));
    // Each row is a bit mask: a glyph 5 wide may use values up to 31, as 1 << 5 is 32.
    for (std::uint8_t row : g.rows) EXPECT_LT(row, 1u << g.width) << "bits beyond the glyph's width";
    // Two characters drawn alike would make a plate ambiguous (0 and O, 5 and S).
    EXPECT_TRUE(shapes.insert({g.width, g.rows}).second) << "drawn like another glyph";
  }
  ASSERT_NE(Glyph(font, U' '), nullptr);
  ASSERT_NE(Glyph(font, art::kFallbackGlyph), nullptr);
  // The space is the one glyph that may be blank.
  for (const core::PixelGlyph& g : font.glyphs) {
    if (g.ch == U' ') continue;
    bool any = false;
    for (std::uint8_t row : g.rows) any = any || row != 0;
    EXPECT_TRUE(any) << "glyph " << static_cast<unsigned>(g.ch) << " is blank";
  }
}

TEST(PlateFont, EveryPlateTextFitsCentredOnThePlate) {
  const core::PixelFont& font = art::PlateFont();
  EXPECT_LE(font.top + font.height, art::kPlateHeightPx);
  const int below = art::kPlateHeightPx - font.top - font.height;
  // An odd number of spare rows cannot be halved, so a difference of one is allowed: 3 spare rows
  // split into 1 and 2.
  EXPECT_LE(std::abs(below - font.top), 1) << "not centred vertically";
  for (const std::u32string& text : PlateTexts()) {
    int width = 0;
    for (char32_t ch : text) {
      const core::PixelGlyph* g = Glyph(font, ch);
      ASSERT_NE(g, nullptr) << "no glyph for a character of a plate text";
      width += g->width;
    }
    // Spacing goes between glyphs, not after the last: "Start!" has six glyphs and five gaps.
    width += font.spacing * static_cast<int>(text.size() - 1);
    EXPECT_LE(width, art::kPlateWidthPx);
  }
}

}  // namespace
