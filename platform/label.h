#pragma once
// Labels and the pixel fonts they draw their text in.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "types.h"

namespace platform {

class Surface;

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

// A label drawn on its parent surface: transparent background, centred text.
class Label {
 public:
  Label(Surface& parent, std::string name);
  ~Label();
  Label(const Label&) = delete;
  Label& operator=(const Label&) = delete;
  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Visible() const;
  void SetVisible(bool visible);
  void Move(Single left, Single top, Single width, Single height);
  Long ForeColor() const { return foreColor_; }
  void SetForeColor(Long color);
  void SetFont(const PixelFont* font);
  const PixelFont* Font() const { return font_; }
  // The label's box in twips, in its parent surface.
  Single Left() const;
  Single Top() const;
  Single Width() const;
  Single Height() const;
  // The text's pixels in the label's own box: what the label paints.
  QImage Render() const;

  std::function<void(int button, int shift, Single x, Single y)> onMouseDown;
  std::function<void()> onDblClick;

 private:
  friend class Surface;
  friend struct SurfaceAccess;
  void changed();
  std::uint64_t stamp_ = 0;  // when its look last changed (Surface's stamps)
  std::string name_;
  std::string caption_;
  Long foreColor_ = White;
  const PixelFont* font_ = nullptr;
  Surface* parent_;
  QRect geom_;
  bool hidden_ = false;
};

}  // namespace platform
