#include "art/font.h"

#include <array>
#include <string_view>

namespace art {
namespace {

constexpr int kGlyphRows = 5;

struct GlyphArt {
  char32_t ch;
  std::array<std::string_view, kGlyphRows> rows;  // '#' set; all rows one width
};

// Capitals and digits use the full five rows; the small letters keep their
// bodies to the lower four so they read as lower case beside them. 'S' is
// rounded and 'O' narrow at the ends so that neither is taken for 5 or 0.
constexpr std::array<GlyphArt, 25> kGlyphs = {{
    {U'S', {".##", "#..", ".#.", "..#", "##."}},
    {U'C', {".##", "#..", "#..", "#..", ".##"}},
    {U'L', {"#..", "#..", "#..", "#..", "###"}},
    {U'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {U't', {".#.", "###", ".#.", ".#.", "..#"}},
    {U'a', {"...", ".##", "#.#", "#.#", ".##"}},
    {U'r', {"...", "#.#", "##.", "#..", "#.."}},
    {U'l', {"#.", "#.", "#.", "#.", ".#"}},
    {U'e', {"...", ".##", "###", "#..", ".##"}},
    {U'f', {".##", "#..", "###", "#..", "#.."}},
    {U'v', {"...", "#.#", "#.#", "#.#", ".#."}},
    {U'.', {".", ".", ".", ".", "#"}},
    {U'!', {"#", "#", "#", ".", "#"}},
    {U'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {U'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {U'2', {"###", "..#", "###", "#..", "###"}},
    {U'3', {"###", "..#", ".##", "..#", "###"}},
    {U'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {U'5', {"###", "#..", "###", "..#", "###"}},
    {U'6', {"###", "#..", "###", "#.#", "###"}},
    {U'7', {"###", "..#", "..#", ".#.", ".#."}},
    {U'8', {"###", "#.#", "###", "#.#", "###"}},
    {U'9', {"###", "#.#", "###", "..#", "###"}},
    {U' ', {"..", "..", "..", "..", ".."}},
    {kFallbackGlyph, {"#.#", ".#.", "#.#", ".#.", "#.#"}},
}};

core::PixelGlyph ToGlyph(const GlyphArt& art) {
  core::PixelGlyph g;
  g.ch = art.ch;
  g.width = static_cast<int>(art.rows[0].size());
  for (std::string_view row : art.rows) {
    std::uint8_t bits = 0;
    for (char px : row) bits = static_cast<std::uint8_t>((bits << 1) | (px == '#' ? 1 : 0));
    g.rows.push_back(bits);
  }
  return g;
}

core::PixelFont MakeFont() {
  core::PixelFont font;
  font.height = kGlyphRows;
  font.spacing = 1;
  // Two rows above and three below: as near the plate's middle as whole rows go.
  font.top = (kPlateHeightPx - kGlyphRows) / 2;
  for (const GlyphArt& art : kGlyphs) font.glyphs.push_back(ToGlyph(art));
  return font;
}

}  // namespace

const core::PixelFont& PlateFont() {
  static const core::PixelFont font = MakeFont();
  return font;
}

}  // namespace art
