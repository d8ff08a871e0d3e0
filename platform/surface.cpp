#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QCloseEvent>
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

using PressHandler = std::function<void(int, int, Single, Single)>;

// A press always stops at the surface or label it lands on, handled or not.
void Press(QMouseEvent* e, const PressHandler& handler) {
  e->accept();
  if (!handler) return;
  const QPointF pos = e->position();
  handler(MouseButton(e->button()), ShiftState(e->modifiers()), static_cast<Single>(pos.x() * Screen::TwipsPerPixelX()),
          static_cast<Single>(pos.y() * Screen::TwipsPerPixelY()));
}

void DoubleClick(QMouseEvent* e, const std::function<void()>& handler) {
  e->accept();
  if (handler) handler();
}

}  // namespace

// A label's text is drawn by its window's frame; the widget itself takes the
// mouse over the label's box.
class LabelWidget : public QWidget {
 public:
  LabelWidget(Label& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_NoSystemBackground);
    setUpdatesEnabled(false);
  }
  Label& Owner() const { return owner_; }

 protected:
  void paintEvent(QPaintEvent*) override {}
  void mousePressEvent(QMouseEvent* e) override { Press(e, owner_.onMouseDown); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { DoubleClick(e, owner_.onDblClick); }

 private:
  Label& owner_;
};

// The window that shows a surface's image and takes its mouse input.
//
// Only a top-level window paints: it composes its own image with its shaped
// children's images and its labels' text into one frame, and shows that frame
// as one unclipped copy. Left to the toolkit, every shaped child would be
// painted through a clip of many spans, which costs more than the game itself
// and wakes helper threads on every frame. The children keep their masks for
// the mouse alone.
namespace {
// Any change repaints the whole top-level frame: one unclipped copy is
// cheaper than tracking the small areas that changed.
void RepaintFrame(QWidget* w) {
  if (w) w->window()->update();
}
}  // namespace

void ComposeFrame(const Surface& top, QImage& frame);

class SurfaceWidget : public QWidget {
 public:
  SurfaceWidget(Surface& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
      setUpdatesEnabled(false);
    } else {
      setAttribute(Qt::WA_OpaquePaintEvent);
    }
  }
  Surface& Owner() const { return owner_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (parentWidget()) return;
    ComposeFrame(owner_, frame_);
    QPainter p(this);
    // Whole pixels only: at any scale the frame is enlarged by nearest neighbour.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(QPoint(0, 0), frame_.size()), frame_);
  }
  void mousePressEvent(QMouseEvent* e) override { Press(e, owner_.onMouseDown); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { DoubleClick(e, owner_.onDblClick); }
  void closeEvent(QCloseEvent* e) override {
    if (parentWidget() || !owner_.onCloseRequest) return QWidget::closeEvent(e);
    e->ignore();
    owner_.onCloseRequest();
  }

 private:
  Surface& owner_;
  QImage frame_;
};

namespace {

// Copies `src` to `dst` at `at`, only inside `area` (in dst's coordinates).
void Blit(QImage& dst, const QImage& src, QPoint at, const QRegion& area) {
  const QRegion inside = area & QRegion(dst.rect()) & QRegion(QRect(at, src.size()));
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y - at.y())) + (r.left() - at.x());
      auto* to = reinterpret_cast<QRgb*>(dst.scanLine(y)) + r.left();
      std::copy(from, from + r.width(), to);
    }
  }
}

void ComposeChildren(QImage& frame, const QWidget& parent, QPoint origin, const QRegion& clip);

}  // namespace

void ComposeFrame(const Surface& top, QImage& frame) {
  if (frame.size() != top.Image().size() || frame.format() != top.Image().format()) {
    frame = QImage(top.Image().size(), top.Image().format());
  }
  std::copy(top.Image().constBits(), top.Image().constBits() + top.Image().sizeInBytes(), frame.bits());
  ComposeChildren(frame, *top.Widget(), QPoint(0, 0), QRegion(frame.rect()));
}

namespace {

void ComposeChildren(QImage& frame, const QWidget& parent, QPoint origin, const QRegion& clip) {
  // Children are kept in stacking order, bottom first.
  for (QObject* obj : parent.children()) {
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w || w->isHidden()) continue;
    const QPoint at = origin + w->pos();
    QRegion area = clip & QRegion(QRect(at, w->size()));
    if (auto* sw = dynamic_cast<SurfaceWidget*>(w)) {
      const Surface& s = sw->Owner();
      if (s.Shape()) area &= s.Shape()->translated(at);
      Blit(frame, s.Image(), at, area);
    } else if (auto* lw = dynamic_cast<LabelWidget*>(w)) {
      const QImage text = lw->Owner().Render();
      for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
          for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = text.pixel(x - at.x(), y - at.y());
            if (qAlpha(c) != 0) frame.setPixel(x, y, c | 0xFF000000u);
          }
        }
      }
    }
    ComposeChildren(frame, *w, at, area);
  }
}

}  // namespace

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
  RepaintFrame(s.widget_);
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

void Surface::SetLeft(Single twips) { Move(twips, Top()); }
void Surface::SetTop(Single twips) { Move(Left(), twips); }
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
void Surface::Move(Single left, Single top) {
  widget_->move(pxX(left), pxY(top));
  if (widget_->parentWidget()) changed();
}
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
void Surface::SetVisible(bool visible) {
  widget_->setVisible(visible);
  changed();
}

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

void Surface::changed() { RepaintFrame(widget_); }

void Surface::Cls() {
  image_.fill(ToRgb(backColor_));
  changed();
}

void Surface::PSet(Single x, Single y, Long color) {
  const int px = pxX(x), py = pxY(y);
  if (!image_.valid(px, py)) return;
  image_.setPixel(px, py, ToRgb(color));
  changed();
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
  changed();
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
  changed();
}

void Surface::ZOrderTop() {
  widget_->raise();
  changed();
}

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

Label::Label(Surface& parent, std::string name) : name_(std::move(name)) {
  widget_ = new LabelWidget(*this, parent.Widget());
  widget_->setObjectName(QString::fromStdString(name_));
  widget_->show();
}

Label::~Label() { delete widget_; }

QWidget* Label::Widget() const { return widget_; }

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  RepaintFrame(widget_);
}
bool Label::Visible() const { return !widget_->isHidden(); }
void Label::SetVisible(bool visible) {
  widget_->setVisible(visible);
  RepaintFrame(widget_);
}
void Label::Move(Single left, Single top, Single width, Single height) {
  auto px = [](Single t, Single per) { return ToPixels(t, per); };
  widget_->setGeometry(px(left, Screen::TwipsPerPixelX()), px(top, Screen::TwipsPerPixelY()),
                       px(width, Screen::TwipsPerPixelX()), px(height, Screen::TwipsPerPixelY()));
  RepaintFrame(widget_);
}
void Label::SetForeColor(Long color) {
  foreColor_ = color;
  RepaintFrame(widget_);
}
void Label::SetFont(const PixelFont* font) {
  font_ = font;
  RepaintFrame(widget_);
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
