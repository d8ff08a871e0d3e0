/*
 * Draws into one persistent image per surface, in pixels worked out from twips, and tells the
 * window at the root of the tree when to show it anew. A drawing call gets the image through
 * pixels(), writes to it, notes the box with drawnIn for the next Cls, and ends in changed(),
 * which stamps the surface and its ancestors. That order matters, since making the image empties
 * the list of drawn boxes. Labels share the child list with surfaces but store no pixels: Render
 * builds them anew from the font at each call.
 */
#include "core/surface.h"

#include <algorithm>

#include "core/colour.h"
#include "core/handles.h"
#include "core/monitors.h"
#include "core/units.h"

namespace core {

void SurfaceAccess::SetShape(Surface& s, std::optional<Region> shape) {
  s.shape_ = std::move(shape);
  // A top-level window's shape is the window system's to enforce.
  if (s.top_) s.top_->ShapeChanged(s.shape_);
  s.changed();
}

Surface::Surface(Surface* parent, std::string name) : name_(std::move(name)), parent_(parent) {
  hwnd_ = RegisterSurface(*this);
  if (parent_) {
    // Added at the end of the list, so a new child starts on top of its siblings.
    parent_->children_.push_back({this, nullptr});
  }
}

Surface::~Surface() {
  UnregisterSurface(hwnd_);
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Child& c) { return c.surface == this; }),
                   siblings.end());
    parent_->childChanged();
  }
  // Children that outlive their window are no longer drawn anywhere.
  for (Child& c : children_) {
    // Without this, a child destroyed later would reach into the freed parent to take itself off
    // the list.
    if (c.surface) c.surface->parent_ = nullptr;
    if (c.label) c.label->parent_ = nullptr;
  }
}

host::Window* Surface::HostWindow() const { return top_ ? &top_->Window() : nullptr; }

void Surface::AttachWindow(std::unique_ptr<SurfaceWindow> window) {
  top_ = std::move(window);
  // A shape set before there was a window has not reached the window system yet, so it is handed
  // over now.
  if (shape_) top_->ShapeChanged(shape_);
}

HDC Surface::hDC() const { return DeviceContextOf(hwnd_); }

// With a window, the place it reports counts; geom_ then holds only what was last asked for.
Rect Surface::geometry() const {
  if (!top_) return geom_;
  const host::Rect r = top_->Window().Geometry();
  return Rect(r.x, r.y, r.width, r.height);
}

void Surface::setGeometry(const Rect& r) {
  geom_ = r;
  if (!parent_) {
    // A window's place is kept where the window system can hold it.
    geom_ = Rect(KeepWithinWindowSystem(r.topLeft(), r.size(), top_ ? top_->Window().Scale() : 1.0), r.size());
    if (top_) top_->Window().SetGeometry({geom_.x, geom_.y, geom_.width, geom_.height});
  }
  // Runs for a plain move too: the image is kept when its size stays the same, but the change is
  // stamped all the same.
  resizeImage(r.width, r.height);
}

int Surface::pxX(Single twips) const { return TwipsToPixels(twips, Screen::TwipsPerPixelX()); }
int Surface::pxY(Single twips) const { return TwipsToPixels(twips, Screen::TwipsPerPixelY()); }

Single Surface::Left() const { return static_cast<Single>(geometry().x) * Screen::TwipsPerPixelX(); }
Single Surface::Top() const { return static_cast<Single>(geometry().y) * Screen::TwipsPerPixelY(); }
Single Surface::Width() const { return static_cast<Single>(geometry().width) * Screen::TwipsPerPixelX(); }
Single Surface::Height() const { return static_cast<Single>(geometry().height) * Screen::TwipsPerPixelY(); }

void Surface::SetLeft(Single twips) { Move(twips, Top()); }
void Surface::SetTop(Single twips) { Move(Left(), twips); }
void Surface::SetWidth(Single twips) {
  Rect r = geometry();
  r.width = std::max(0, pxX(twips));
  setGeometry(r);
}
void Surface::SetHeight(Single twips) {
  Rect r = geometry();
  r.height = std::max(0, pxY(twips));
  setGeometry(r);
}
void Surface::Move(Single left, Single top) {
  Rect r = geometry();
  r.x = pxX(left);
  r.y = pxY(top);
  setGeometry(r);
}
// Sets the geometry three times, place first, then width, then height; each step reads back what
// the one before left.
void Surface::Move(Single left, Single top, Single width, Single height) {
  Move(left, top);
  SetWidth(width);
  SetHeight(height);
}

void Surface::SetBackColor(Long color) {
  backColor_ = color;
  // Changing the colour clears the image, as the run time does.
  Cls();
}

bool Surface::Visible() const { return top_ ? top_->Window().Visible() : !hidden_; }
void Surface::SetVisible(bool visible) {
  if (top_) {
    top_->Window().SetVisible(visible);
  } else {
    hidden_ = !visible;
  }
  childChanged();
}

Size Surface::imageSize() const {
  const Rect r = geometry();
  return {std::max(r.width, 1), std::max(r.height, 1)};
}

const core::Image& Surface::Image() const {
  // A fresh image is BackColor throughout, so blank_ with no drawn boxes describes it exactly, and
  // a Cls right after it has nothing to fill.
  if (image_.isNull()) {
    blank_ = ToPixel(backColor_);
    image_ = core::Image(imageSize(), blank_);
    blankKnown_ = true;
    drawnCount_ = 0;
    lookAtPixels();
  }
  return image_;
}

void Surface::lookAtPixels() const {
  if (image_.isNull()) {
    read_ = {};
  } else {
    read_ = {image_.bits(), image_.stride(), image_.width(), image_.height()};
  }
}

core::Image& Surface::pixels() {
  Image();
  return image_;
}

void Surface::resizeImage(int w, int h) {
  const Size size{std::max(w, 1), std::max(h, 1)};
  // The overlap with the old image is kept from the top left corner. Going from 100 to 120 pixels
  // wide copies 100 columns and leaves 20 in BackColor.
  if (!image_.isNull() && image_.size() != size) {
    core::Image next(size, ToPixel(backColor_));
    next.copyRect(image_, {0, 0}, image_.rect());
    image_ = std::move(next);
    // The copied pixels are not accounted for by boxes any more, so the next Cls has to fill the
    // whole image.
    blankKnown_ = false;
  }
  changed();
}

std::uint64_t NextChangeStamp() {
  // The first stamp given is 1, so the 0 that surfaces and labels start with means no change yet.
  static std::uint64_t last = 0;
  return ++last;
}

// A change that names no place counts as one of all the surface's pixels.
void Surface::changed() {
  changedAll_ = true;
  changed(Rect());
}

void Surface::changed(const Rect& area) {
  // The image may have been made or replaced since the last look; read_ must not go on pointing at
  // the old pixels.
  lookAtPixels();
  imageStamp_ = NextChangeStamp();
  changedArea_ = Bounds(changedArea_, area);
  touched(imageStamp_);
}

void Surface::childChanged() { touched(NextChangeStamp()); }

void Surface::touched(std::uint64_t stamp) {
  Surface* s = this;
  // Ancestors take the same stamp_ but keep their imageStamp_, since their own pixels are as
  // before. The walk ends with s at the root, the one place where a window can be.
  for (;; s = s->parent_) {
    s->stamp_ = stamp;
    if (!s->parent_) break;
  }
  if (s->top_) s->top_->MarkDirty();
}

void Surface::Cls() {
  // An image never drawn into is BackColor all over already.
  if (!image_.isNull()) {
    const Pixel back = ToPixel(backColor_);
    // With the same BackColor, only the noted boxes can differ from blank_. After a colour change
    // every pixel is out of date, and the whole image is filled.
    if (blankKnown_ && blank_ == back) {
      for (std::size_t i = 0; i < drawnCount_; ++i) image_.fill(drawn_[i], back);
    } else {
      image_.fill(back);
    }
    blankKnown_ = true;
    blank_ = back;
    drawnCount_ = 0;
  }
  changed();
}

void Surface::drawnIn(const Rect& area) {
  if (drawnCount_ == drawn_.size()) {
    // With all 8 slots taken, boxes 1 to 7 are merged into box 0 and the new one goes into slot 1,
    // so the count drops to 2.
    for (std::size_t i = 1; i < drawnCount_; ++i) drawn_[0] = Bounds(drawn_[0], drawn_[i]);
    drawnCount_ = 1;
  }
  drawn_[drawnCount_++] = area;
}

void Surface::PSet(Single x, Single y, Long color) {
  const int px = pxX(x), py = pxY(y);
  // Tested before pixels() is called, so a point outside neither makes the image nor counts as a
  // change.
  if (!Rect(core::Point{0, 0}, imageSize()).contains(core::Point{px, py})) return;
  pixels().setPixel(px, py, ToPixel(color));
  drawnIn(Rect(px, py, 1, 1));
  changed(Rect(px, py, 1, 1));
}

void Surface::LineBoxFilled(Single x, Single y, Single dx, Single dy, Long color) {
  int x0 = pxX(x), y0 = pxY(y), x1 = pxX(x + dx), y1 = pxY(y + dy);
  // A negative dx or dy puts the far corner first. Corners at pixels 10 and 4 become a box from 4
  // with width 6, covering 4 to 9.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const Rect box(x0, y0, x1 - x0, y1 - y0);
  if (!box.isEmpty()) {
    pixels().fill(box, ToPixel(color));
    drawnIn(box);
  }
  changed(box.isEmpty() ? Rect() : box);
}

Long Surface::Point(Single x, Single y) const {
  const int px = pxX(x), py = pxY(y);
  // Reading does not make the image: while there is none, each point inside has the background
  // colour.
  if (!read_.bits) {
    const Size size = imageSize();
    if (px < 0 || py < 0 || px >= size.width || py >= size.height) return -1;
    return ResolveColor(backColor_);
  }
  // The rules read a few dozen pixels a tick: bounded by the image itself and
  // read straight from its row, since it is always 32 bits a pixel.
  if (px < 0 || py < 0 || px >= read_.width || py >= read_.height) return -1;
  // The stride counts pixels, not bytes: with a stride of 100, the point (3, 2) is at index 203.
  return FromPixel(read_.bits[py * read_.stride + px]);
}

void Surface::PaintPicture(const Picture& picture, Single x, Single y) {
  const int px = pxX(x), py = pxY(y);
  // Each sprite of every tick comes here: the picture's box clipped as a
  // rectangle, and each of the clip's rectangles on their own, rather than
  // through region arithmetic.
  const Rect box = Meet(Rect(px, py, picture.WidthPx(), picture.HeightPx()), Rect(core::Point{0, 0}, imageSize()));
  if (!box.isEmpty()) {
    if (!clip_) {
      pixels().copyRect(picture.Image(), {px, py}, box);
    } else if (Intersects(clip_->shape.boundingRect().translated(clip_->offset), box)) {
      core::Image& image = pixels();
      for (const Rect& r : clip_->shape) image.copyRect(picture.Image(), {px, py}, Meet(r.translated(clip_->offset), box));
    }
    // The whole box is noted even where the clip kept pixels out; Cls may then clear more than was
    // painted, but not less.
    drawnIn(box);
  }
  changed(box);
}

Picture::Picture(int width, int height, const Long* colors) : image_(width, height) {
  // Row by row: the pictures are made at the start, on the way to the first frame.
  for (int y = 0; y < height; ++y) {
    Pixel* row = image_.row(y);
    // Colours are converted once here, so painting needs no conversion.
    for (int x = 0; x < width; ++x) row[x] = ToPixel(colors[y * width + x]);
  }
}

Long Picture::PixelAt(int x, int y) const {
  if (!image_.contains({x, y})) return -1;
  return FromPixel(image_.pixel(x, y));
}

host::Picture HostPicture(const Picture& picture) {
  const core::Image& image = picture.Image();
  // Read as one unbroken run, which takes the rows to lie end to end. The host's picture gets its
  // own copy.
  return {image.width(), image.height(), std::vector<Pixel>(image.bits(), image.bits() + image.width() * image.height())};
}

namespace {

// UTF-8 as code points; a byte that starts no character, or a character cut
// short, is U+FFFD.
std::u32string Decode(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many bytes follow, -1 meaning it cannot start a
    // character. For C3 A9, one follows: 3 shifted left by 6, joined with 29 hex, gives U+00E9.
    const int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = more == 0 ? b : more == 1 ? b & 0x1F : more == 2 ? b & 0x0F : b & 0x07;
    std::size_t j = i + 1;
    // Stops at the first byte that is no continuation, which is then decoded as the start of the
    // next character.
    for (int k = 0; k < more && j < text.size() && (static_cast<unsigned char>(text[j]) >> 6) == 2; ++k, ++j)
      c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    out.push_back(more < 0 || j - i != static_cast<std::size_t>(more) + 1 ? U'\uFFFD' : c);
    i = j;
  }
  return out;
}

}  // namespace

Label::Label(Surface& parent, std::string name) : name_(std::move(name)), parent_(&parent) {
  parent.children_.push_back({nullptr, this});
}

Label::~Label() {
  // The parent clears this pointer when it goes first, and there is no list left to leave.
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Surface::Child& c) { return c.label == this; }),
                 siblings.end());
  parent_->childChanged();
}

Single Label::Left() const { return static_cast<Single>(geom_.x) * Screen::TwipsPerPixelX(); }
Single Label::Top() const { return static_cast<Single>(geom_.y) * Screen::TwipsPerPixelY(); }
Single Label::Width() const { return static_cast<Single>(geom_.width) * Screen::TwipsPerPixelX(); }
Single Label::Height() const { return static_cast<Single>(geom_.height) * Screen::TwipsPerPixelY(); }

// Calls touched() rather than the parent's changed(): the label is not drawn into the parent's
// image, so that image's stamp stays.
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
  geom_ = Rect(TwipsToPixels(left, Screen::TwipsPerPixelX()), TwipsToPixels(top, Screen::TwipsPerPixelY()),
                TwipsToPixels(width, Screen::TwipsPerPixelX()), TwipsToPixels(height, Screen::TwipsPerPixelY()));
  changed();
}
void Label::SetForeColor(Long color) {
  foreColor_ = color;
  changed();
}
void Label::SetFont(const PixelFont* font) {
  // Only the pointer is kept, so the font must outlive its use here.
  font_ = font;
  changed();
}

Image Label::Render() const {
  // 0 where no text is: what lies under the label shows there.
  Image out(std::max(geom_.width, 1), std::max(geom_.height, 1));
  if (!font_) return out;
  const std::u32string text = Decode(caption_);
  const int width = font_->TextWidth(text);
  // Centred across, as an alignment of 2 centres; odd leftovers go right.
  int x = (geom_.width - width) / 2;
  const Pixel rgb = ToPixel(foreColor_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const PixelGlyph* g = font_->Find(text[i]);
    // A character the font lacks is skipped and takes no room.
    if (!g) continue;
    for (std::size_t row = 0; row < g->rows.size(); ++row) {
      for (int col = 0; col < g->width; ++col) {
        // The leftmost column is the highest bit used: in a glyph 5 wide, column 0 is bit 4 and
        // column 4 is bit 0.
        if (g->rows[row] & (1u << (g->width - 1 - col))) {
          const int px = x + col, py = font_->top + static_cast<int>(row);
          // Cuts off what a long text or a low label leaves outside the box.
          if (out.contains({px, py})) out.setPixel(px, py, rgb);
        }
      }
    }
    x += g->width + font_->spacing;
  }
  return out;
}

}  // namespace core
