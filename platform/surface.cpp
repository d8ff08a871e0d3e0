#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/internal.h"
#include "platform/runtime.h"

namespace platform {

Long ResolveColor(Long color) {
  if ((static_cast<std::uint32_t>(color) & 0x80000000u) == 0) return color & 0x00FFFFFF;
  // System colours: the window colour is white, everything else this program
  // uses of them is the window-text black.
  return static_cast<std::uint32_t>(color) == 0x80000005u ? White : 0;
}

namespace {

QRgb ToRgb(Long color) {
  const Long c = ResolveColor(color);
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Long FromRgb(QRgb rgb) { return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16); }

int ToPixels(Single twips, Single perPixel) {
  const double px = std::trunc(std::nearbyint(twips) / std::nearbyint(perPixel));
  // A stored place far off any screen must not overflow the window system's
  // coordinates.
  return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}

int MouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

int ShiftState(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

struct Registry {
  std::unordered_map<HWND, Surface*> windows;
  Long next = 0x10;
};
Registry& Surfaces() {
  static Registry r;
  return r;
}

// An empty window shape would make the toolkit show the whole widget; a shape
// that lies wholly off the widget shows none of it, as an empty shape should.
QRegion MaskFor(const QRegion& shape) {
  if (!shape.isEmpty()) return shape;
  return QRegion(-2, -2, 1, 1);
}

}  // namespace

// The window that shows a surface's image and takes its mouse input.
class SurfaceWidget : public QWidget {
 public:
  SurfaceWidget(Surface& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    // Whole pixels only: at any scale the image is enlarged by nearest neighbour.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // One rectangle at a time: drawn in one go through the many pieces of a
    // maze's outline, the image is cut into so many spans that the toolkit
    // hands them to its thread pool, which for 32 x 32 pixels costs several
    // thread wake-ups a frame and saves nothing. A rectangle is a plain copy.
    for (const QRect& r : e->region()) p.drawImage(r, owner_.image_, r);
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (owner_.onMouseDown) {
      const QPointF pos = e->position();
      owner_.onMouseDown(MouseButton(e->button()), ShiftState(e->modifiers()),
                         static_cast<Single>(pos.x() * Screen::TwipsPerPixelX()),
                         static_cast<Single>(pos.y() * Screen::TwipsPerPixelY()));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    e->accept();
    if (owner_.onDblClick) owner_.onDblClick();
  }

 private:
  Surface& owner_;
};

Surface* SurfaceAccess::FromHwnd(HWND hwnd) {
  auto& w = Surfaces().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second;
}

Surface* SurfaceAccess::FromHdc(HDC hdc) { return FromHwnd(hdc - 1); }

void SurfaceAccess::SetShape(Surface& s, std::optional<QRegion> shape) {
  s.shape_ = std::move(shape);
  if (s.shape_) {
    s.widget_->setMask(MaskFor(*s.shape_));
  } else {
    s.widget_->clearMask();
  }
  s.widget_->update();
}

Surface::Surface(Surface* parent, std::string name) : name_(std::move(name)) {
  widget_ = new SurfaceWidget(*this, parent ? parent->widget_ : nullptr);
  widget_->setObjectName(QString::fromStdString(name_));
  Registry& r = Surfaces();
  hwnd_ = r.next;
  hdc_ = hwnd_ + 1;
  r.next += 2;
  r.windows.emplace(hwnd_, this);
  resizeImage(widget_->width(), widget_->height());
  if (parent) widget_->show();  // a child is visible unless hidden
}

Surface::~Surface() {
  Surfaces().windows.erase(hwnd_);
  // A child widget is deleted with its parent; deleting it here first keeps
  // the toolkit from touching a surface that is gone.
  delete widget_;
}

QWidget* Surface::Widget() const { return widget_; }

int Surface::pxX(Single twips) const { return ToPixels(twips, Screen::TwipsPerPixelX()); }
int Surface::pxY(Single twips) const { return ToPixels(twips, Screen::TwipsPerPixelY()); }

Single Surface::Left() const { return static_cast<Single>(widget_->x()) * Screen::TwipsPerPixelX(); }
Single Surface::Top() const { return static_cast<Single>(widget_->y()) * Screen::TwipsPerPixelY(); }
Single Surface::Width() const { return static_cast<Single>(widget_->width()) * Screen::TwipsPerPixelX(); }
Single Surface::Height() const { return static_cast<Single>(widget_->height()) * Screen::TwipsPerPixelY(); }

void Surface::SetLeft(Single twips) { widget_->move(pxX(twips), widget_->y()); }
void Surface::SetTop(Single twips) { widget_->move(widget_->x(), pxY(twips)); }
void Surface::SetWidth(Single twips) {
  const int w = std::max(0, pxX(twips));
  widget_->resize(w, widget_->height());
  resizeImage(w, widget_->height());
}
void Surface::SetHeight(Single twips) {
  const int h = std::max(0, pxY(twips));
  widget_->resize(widget_->width(), h);
  resizeImage(widget_->width(), h);
}
void Surface::Move(Single left, Single top) { widget_->move(pxX(left), pxY(top)); }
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

bool Surface::Visible() const { return !widget_->isHidden(); }
void Surface::SetVisible(bool visible) { widget_->setVisible(visible); }

void Surface::resizeImage(int w, int h) {
  if (image_.width() == w && image_.height() == h && !image_.isNull()) return;
  QImage next(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  next.fill(ToRgb(backColor_));
  if (!image_.isNull()) {
    QPainter p(&next);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, image_);
  }
  image_ = std::move(next);
  changed();
}

void Surface::changed() { widget_->update(); }

void Surface::Cls() {
  image_.fill(ToRgb(backColor_));
  changed();
}

void Surface::PSet(Single x, Single y, Long color) {
  const int px = pxX(x), py = pxY(y);
  if (!image_.valid(px, py)) return;
  image_.setPixel(px, py, ToRgb(color));
  widget_->update(px, py, 1, 1);
}

void Surface::LineBoxFilled(Single x, Single y, Single dx, Single dy, Long color) {
  int x0 = pxX(x), y0 = pxY(y), x1 = pxX(x + dx), y1 = pxY(y + dy);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const QRect box = QRect(x0, y0, x1 - x0, y1 - y0) & image_.rect();
  if (box.isEmpty()) return;
  const QRgb rgb = ToRgb(color);
  for (int py = box.top(); py <= box.bottom(); ++py) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(py));
    for (int px = box.left(); px <= box.right(); ++px) line[px] = rgb;
  }
  widget_->update(box);
}

Long Surface::Point(Single x, Single y) const {
  const int px = pxX(x), py = pxY(y);
  if (!image_.valid(px, py)) return -1;
  return FromRgb(image_.pixel(px, py));
}

void Surface::PaintPicture(const Picture& picture, Single x, Single y) {
  const int px = pxX(x), py = pxY(y);
  QRegion area = QRegion(px, py, picture.WidthPx(), picture.HeightPx()) & QRegion(image_.rect());
  if (clip_) area &= *clip_;
  const QImage& src = picture.Image();
  for (const QRect& r : area) {
    for (int yy = r.top(); yy <= r.bottom(); ++yy) {
      const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(yy - py));
      auto* to = reinterpret_cast<QRgb*>(image_.scanLine(yy));
      for (int xx = r.left(); xx <= r.right(); ++xx) to[xx] = from[xx - px];
    }
  }
  widget_->update(area.boundingRect());
}

void Surface::ZOrderTop() { widget_->raise(); }

Picture::Picture(int width, int height, const Long* colors) : image_(width, height, QImage::Format_RGB32) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image_.setPixel(x, y, ToRgb(colors[y * width + x]));
}

Long Picture::PixelAt(int x, int y) const {
  if (!image_.valid(x, y)) return -1;
  return FromRgb(image_.pixel(x, y));
}

const PixelGlyph* PixelFont::Find(char32_t ch) const {
  for (const PixelGlyph& g : glyphs)
    if (g.ch == ch) return &g;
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

// A label paints only its text's pixels: its background is transparent.
class LabelWidget : public QWidget {
 public:
  LabelWidget(Label& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(0, 0, owner_.Render());
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (owner_.onMouseDown) {
      const QPointF pos = e->position();
      owner_.onMouseDown(MouseButton(e->button()), ShiftState(e->modifiers()),
                         static_cast<Single>(pos.x() * Screen::TwipsPerPixelX()),
                         static_cast<Single>(pos.y() * Screen::TwipsPerPixelY()));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    e->accept();
    if (owner_.onDblClick) owner_.onDblClick();
  }

 private:
  Label& owner_;
};

Label::Label(Surface& parent, std::string name) : name_(std::move(name)) {
  widget_ = new LabelWidget(*this, parent.Widget());
  widget_->setObjectName(QString::fromStdString(name_));
  widget_->show();
}

Label::~Label() { delete widget_; }

QWidget* Label::Widget() const { return widget_; }

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  widget_->update();
}
bool Label::Visible() const { return !widget_->isHidden(); }
void Label::SetVisible(bool visible) { widget_->setVisible(visible); }
void Label::Move(Single left, Single top, Single width, Single height) {
  auto px = [](Single t, Single per) { return ToPixels(t, per); };
  widget_->setGeometry(px(left, Screen::TwipsPerPixelX()), px(top, Screen::TwipsPerPixelY()),
                       px(width, Screen::TwipsPerPixelX()), px(height, Screen::TwipsPerPixelY()));
}
void Label::SetForeColor(Long color) {
  foreColor_ = color;
  widget_->update();
}
void Label::SetFont(const PixelFont* font) {
  font_ = font;
  widget_->update();
}

QImage Label::Render() const {
  QImage out(std::max(widget_->width(), 1), std::max(widget_->height(), 1), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (!font_) return out;
  const std::u32string text = QString::fromStdString(caption_).toStdU32String();
  const int width = font_->TextWidth(text);
  // Centred across, as an alignment of 2 centres; odd leftovers go right.
  int x = (widget_->width() - width) / 2;
  const QRgb rgb = ToRgb(foreColor_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const PixelGlyph* g = font_->Find(text[i]);
    if (!g) continue;
    for (std::size_t row = 0; row < g->rows.size(); ++row) {
      for (int col = 0; col < g->width; ++col) {
        if (g->rows[row] & (1u << (g->width - 1 - col))) {
          const int px = x + col, py = font_->top + static_cast<int>(row);
          if (out.valid(px, py)) out.setPixel(px, py, rgb);
        }
      }
    }
    x += g->width + font_->spacing;
  }
  return out;
}

}  // namespace platform
