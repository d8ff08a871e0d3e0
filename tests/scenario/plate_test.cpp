// The message plate: every text the game can put on it must be readable
// there, at its own pixels, inside the plate's 26 x 10.
#include "art/font.h"
#include "game.h"

namespace scenario {
namespace {

std::vector<std::string> EveryPlateText() {
  std::vector<std::string> texts = {"Start!", "Clear!", "Over!"};
  for (int stage = 1; stage <= 999; ++stage) texts.push_back("St." + std::to_string(stage));
  for (int lives = 0; lives <= 49; ++lives) texts.push_back("Left." + std::to_string(lives));
  return texts;
}

TEST_F(Game, EveryPlateTextFitsWithEachGlyphWhole) {
  const int plateW = static_cast<int>(form->PicLabel.Width()) / 15;
  const int plateH = static_cast<int>(form->PicLabel.Height()) / 15;
  ASSERT_EQ(plateW, 26);
  ASSERT_EQ(plateH, 10);
  const core::PixelFont* font = form->Label1.Font();
  ASSERT_NE(font, nullptr);

  for (const std::string& text : EveryPlateText()) {
    SCOPED_TRACE(text);
    form->Label1.SetCaption(text);
    const core::Image img = form->Label1.Render();

    // Every lit pixel lies on the plate (the label's box reaches below it).
    int lit = 0, outside = 0;
    std::vector<bool> column(static_cast<std::size_t>(img.width()), false);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        if ((img.pixel(x, y) >> 24) == 0) continue;
        ++lit;
        EXPECT_EQ(ColorAt(img, x, y), kWhite) << x << "," << y;
        if (x >= plateW || y >= plateH) ++outside;
        column[static_cast<std::size_t>(x)] = true;
      }
    EXPECT_EQ(outside, 0);

    // Nothing is cut off: all the glyphs' set pixels are drawn.
    int expected = 0;
    for (char ch : text) {
      const core::PixelGlyph* g = font->Find(static_cast<char32_t>(ch));
      ASSERT_NE(g, nullptr) << "no glyph for '" << ch << "'";
      int bits = 0;
      for (std::uint8_t row : g->rows) bits += __builtin_popcount(row);
      EXPECT_GT(bits, 0) << "glyph '" << ch << "' is blank";
      expected += bits;
    }
    EXPECT_EQ(lit, expected);

    // Each character stands apart: as many runs of lit columns as characters.
    int runs = 0;
    for (std::size_t x = 0; x < column.size(); ++x) runs += column[x] && (x == 0 || !column[x - 1]);
    EXPECT_EQ(runs, static_cast<int>(text.size()));
  }
}

}  // namespace
}  // namespace scenario
