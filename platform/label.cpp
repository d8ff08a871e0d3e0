/*
 * Draws a line of bitmap text into a transparent image and keeps the state that image depends on.
 * A label enters itself in its parent surface's child list and leaves it when destroyed. Each
 * setter stores its value, then goes through changed(), which passes a fresh stamp up to the
 * parent. Render works from the stored state alone and builds a new image on every call.
 */
#include "platform/label.h"

#include <algorithm>

#include <QString>

#include "platform/colour.h"
#include "platform/internal.h"
#include "platform/runtime.h"
#include "platform/surface.h"

namespace platform {

const PixelGlyph* PixelFont::Find(char32_t ch) const {
  for (const PixelGlyph& g : glyphs)
    if (g.ch == ch) return &g;
  // A character the font lacks shows as the replacement character, when the
  // font has one, rather than as nothing.
  if (ch != U'\uFFFD') return Find(U'\uFFFD');
  // Reached only when U+FFFD itself is lacking, so the search recurses at most once.
  return nullptr;
}

// Spacing goes between characters, not after the last: three glyphs 5 wide with a spacing of 1
// give 17.
int PixelFont::TextWidth(const std::u32string& text) const {
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const PixelGlyph* g = Find(text[i]);
    w += g ? g->width : 0;
    if (i + 1 < text.size()) w += spacing;
  }
  return w;
}

Label::Label(Surface& parent, std::string name) : name_(std::move(name)), parent_(&parent) {
  parent.children_.push_back({nullptr, this});
}

Label::~Label() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Surface::Child& c) { return c.label == this; }),
                 siblings.end());
  parent_->childChanged();
}

Single Label::Left() const { return static_cast<Single>(geom_.x()) * Screen::TwipsPerPixelX(); }
Single Label::Top() const { return static_cast<Single>(geom_.y()) * Screen::TwipsPerPixelY(); }
Single Label::Width() const { return static_cast<Single>(geom_.width()) * Screen::TwipsPerPixelX(); }
Single Label::Height() const { return static_cast<Single>(geom_.height()) * Screen::TwipsPerPixelY(); }

// Setters do not compare old and new values, so setting the same one again still takes a new
// stamp.
void Label::changed() {
  stamp_ = NextChangeStamp();
  if (parent_) parent_->touched(stamp_);
}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  changed();
}
bool Label::Visible() const { return !hidden_; }
void Label::SetVisible(bool visible) {
  hidden_ = !visible;
  changed();
}
void Label::Move(Single left, Single top, Single width, Single height) {
  // The box is kept in whole pixels, so Left() and the others may return slightly different twips
  // from those given here.
  geom_ = QRect(TwipsToPixels(left, Screen::TwipsPerPixelX()), TwipsToPixels(top, Screen::TwipsPerPixelY()),
                TwipsToPixels(width, Screen::TwipsPerPixelX()), TwipsToPixels(height, Screen::TwipsPerPixelY()));
  changed();
}
void Label::SetForeColor(Long color) {
  foreColor_ = color;
  changed();
}
void Label::SetFont(const PixelFont* font) {
  // Only the pointer is kept: the font must outlive its use by the label.
  font_ = font;
  changed();
}

QImage Label::Render() const {
  // At least one pixel each way, since a QImage of zero size would be null and could not be
  // painted on.
  QImage out(std::max(geom_.width(), 1), std::max(geom_.height(), 1), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (!font_) return out;
  const std::u32string text = QString::fromStdString(caption_).toStdU32String();
  const int width = font_->TextWidth(text);
  // Centred across, as an alignment of 2 centres; odd leftovers go right.
  int x = (geom_.width() - width) / 2;
  const QRgb rgb = ToQRgb(foreColor_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const PixelGlyph* g = font_->Find(text[i]);
    if (!g) continue;
    for (std::size_t row = 0; row < g->rows.size(); ++row) {
      for (int col = 0; col < g->width; ++col) {
        // Column 0 is the highest used bit: bit 4 in a glyph 5 wide.
        if (g->rows[row] & (1u << (g->width - 1 - col))) {
          const int px = x + col, py = font_->top + static_cast<int>(row);
          // Text larger than the box is cut off: 17 pixels of text in a box of 10 start at x = -3.
          if (out.valid(px, py)) out.setPixel(px, py, rgb);
        }
      }
    }
    x += g->width + font_->spacing;
  }
  return out;
}

}  // namespace platform
