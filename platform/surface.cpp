#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/internal.h"
#include "platform/runtime.h"
#include "platform/x11_frame.h"

namespace platform {

Long ResolveColor(Long color) {
  if ((static_cast<std::uint32_t>(color) & 0x80000000u) == 0) return color & 0x00FFFFFF;
  // System colours: the window colour is white, everything else this program
  // uses of them is the window-text black.
  return static_cast<std::uint32_t>(color) == 0x80000005u ? White : 0;
}

QRgb ToQRgb(Long color) {
  const Long c = ResolveColor(color);
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void Fill(QImage& image, const QRegion& area, Long color) {
  const QRgb rgb = ToQRgb(color);
  for (const QRect& r : area & QRegion(image.rect())) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      std::fill(line + r.left(), line + r.right() + 1, rgb);
    }
  }
}

namespace {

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

using PressHandler = std::function<void(int, int, Single, Single)>;

std::vector<SurfaceWidget*>& DirtyWindows() {
  static std::vector<SurfaceWidget*> dirty;
  return dirty;
}

// Frames drawn outside the places that hand one to the screen reach it when
// the event loop has nothing left to do, as a toolkit repaint would.
void ShowFramesBeforeTheLoopWaits() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [] { ShowDirtyFrames(); });
    connected = true;
  }
}

}  // namespace

// The toolkit window of a top-level surface. It shows the surface's frame,
// composed from the surface's image and its children, and finds for each
// press which child it lands on: a child takes a press only inside its shape,
// and a press stops at the first child it lands on, handled or not. Children
// are plain objects, not toolkit widgets, so a frame that moves a figure or
// reshapes the canvas costs the toolkit nothing.
//
// On an X server the frame goes straight into the X window, one image
// request a frame (x11_frame.h), and the toolkit paints nothing. Drawing
// marks the window dirty; the frame is put when the program lets events
// through (DoEvents, which the engine calls where the rules hand a frame to
// the screen) or when the event loop is about to wait, and again from the
// frame last put when the server asks for the window's pixels (an Expose).
// Elsewhere, and at a scale, the toolkit paints the same frame.
class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(Surface& owner) : QWidget(nullptr), owner_(owner), direct_(CanPutFramesToX11()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Nothing of the toolkit's paints this window: no backing store.
    if (direct_) setAttribute(Qt::WA_PaintOnScreen);
  }
  ~SurfaceWidget() override {
    auto& dirty = DirtyWindows();
    dirty.erase(std::remove(dirty.begin(), dirty.end(), this), dirty.end());
  }

  void MarkDirty() {
    if (!direct_) return update();
    if (dirty_) return;
    dirty_ = true;
    DirtyWindows().push_back(this);
    ShowFramesBeforeTheLoopWaits();
  }

  // Composes the frame and puts it, when the window is on the screen; a
  // hidden window composes when it is shown.
  void ShowFrame() {
    dirty_ = false;
    if (!isVisible()) {
      frame_ = QImage();
      return;
    }
    frame_ = owner_.Frame();
    put();
  }

  QPaintEngine* paintEngine() const override { return direct_ ? nullptr : QWidget::paintEngine(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (direct_) {
      if (frame_.isNull() || dirty_) {
        auto& dirty = DirtyWindows();
        dirty.erase(std::remove(dirty.begin(), dirty.end(), this), dirty.end());
        ShowFrame();
      } else {
        put();
      }
      return;
    }
    const QImage frame = owner_.Frame();
    QPainter p(this);
    // Whole pixels only: at any scale the frame is enlarged by nearest neighbour.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(QPoint(0, 0), frame.size()), frame);
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    LastPressOnScreen() = e->globalPosition().toPoint();
    const Target t = Find(e->position());
    const PressHandler& handler = t.label ? t.label->onMouseDown : t.surface->onMouseDown;
    if (!handler) return;
    handler(MouseButton(e->button()), ShiftState(e->modifiers()), static_cast<Single>(t.at.x() * Screen::TwipsPerPixelX()),
            static_cast<Single>(t.at.y() * Screen::TwipsPerPixelY()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    e->accept();
    const Target t = Find(e->position());
    const std::function<void()>& handler = t.label ? t.label->onDblClick : t.surface->onDblClick;
    if (handler) handler();
  }
  void closeEvent(QCloseEvent* e) override {
    if (!owner_.onCloseRequest) return QWidget::closeEvent(e);
    e->ignore();
    owner_.onCloseRequest();
  }

 private:
  struct Target {
    Surface* surface;
    Label* label;
    QPointF at;  // in the target's own pixels
  };

  // The topmost child under `at` (in `s`'s pixels), searching inside it too.
  static Target FindIn(Surface& s, QPointF at) {
    for (auto it = s.children_.rbegin(); it != s.children_.rend(); ++it) {
      if (Label* l = it->label) {
        if (!l->hidden_ && QRectF(l->geom_).contains(at)) return {nullptr, l, at - QPointF(l->geom_.topLeft())};
        continue;
      }
      Surface& c = *it->surface;
      if (c.hidden_ || !QRectF(c.geom_).contains(at)) continue;
      const QPointF inside = at - QPointF(c.geom_.topLeft());
      if (c.shape_ && !c.shape_->contains(QPoint(static_cast<int>(std::floor(inside.x())),
                                                 static_cast<int>(std::floor(inside.y())))))
        continue;
      return FindIn(c, inside);
    }
    return {&s, nullptr, at};
  }
  Target Find(QPointF at) const { return FindIn(owner_, at); }

  void put() {
    if (PutFrameToX11(*this, frame_)) return;
    // A window the server made in another layout than its screen's: the
    // toolkit paints it after all.
    if (internalWinId() == 0) return;
    direct_ = false;
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
  }

  Surface& owner_;
  bool direct_;
  bool dirty_ = false;
  QImage frame_;  // the frame last put, which an Expose puts again
};

void ShowDirtyFrames() {
  auto& dirty = DirtyWindows();
  while (!dirty.empty()) {
    SurfaceWidget* w = dirty.back();
    dirty.pop_back();
    w->ShowFrame();
  }
}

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

}  // namespace

// Children are composed bottom first, each inside its parent's box and its
// own shape.
static void ComposeChildren(QImage& frame, const Surface& parent, QPoint origin, const QRegion& clip);

QImage Surface::Frame() const {
  QImage frame = Image().copy();
  ComposeChildren(frame, *this, QPoint(0, 0), QRegion(frame.rect()));
  return frame;
}

static void ComposeChildren(QImage& frame, const Surface& parent, QPoint origin, const QRegion& clip) {
  for (const auto& child : SurfaceAccess::Children(parent)) {
    if (const Label* l = child.label) {
      if (!l->Visible()) continue;
      const QRect box = SurfaceAccess::Geometry(*l).translated(origin);
      const QRegion area = clip & QRegion(box);
      if (area.isEmpty()) continue;
      const QImage text = l->Render();
      for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
          for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = text.pixel(x - box.x(), y - box.y());
            if (qAlpha(c) != 0) frame.setPixel(x, y, c | 0xFF000000u);
          }
        }
      }
      continue;
    }
    const Surface& s = *child.surface;
    if (!s.Visible()) continue;
    const QRect box = SurfaceAccess::Geometry(s).translated(origin);
    QRegion area = clip & QRegion(box);
    if (s.Shape()) area &= s.Shape()->translated(box.topLeft());
    if (area.isEmpty()) continue;
    if (s.ImageAllocated()) {
      Blit(frame, s.Image(), box.topLeft(), area);
    } else {
      Fill(frame, area, s.BackColor());
    }
    ComposeChildren(frame, s, box.topLeft(), area);
  }
}

QPoint& LastPressOnScreen() {
  static QPoint at;
  return at;
}

Surface* SurfaceAccess::FromHwnd(HWND hwnd) {
  auto& w = Surfaces().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second;
}

Surface* SurfaceAccess::FromHdc(HDC hdc) { return FromHwnd(hdc - 1); }

void SurfaceAccess::SetShape(Surface& s, std::optional<QRegion> shape) {
  s.shape_ = std::move(shape);
  if (s.widget_) {
    // A top-level window's shape is the window system's to enforce. An empty
    // mask would show the whole window: one pixel off it shows none.
    if (s.shape_) {
      s.widget_->setMask(s.shape_->isEmpty() ? QRegion(-2, -2, 1, 1) : *s.shape_);
    } else {
      s.widget_->clearMask();
    }
  }
  s.changed();
}

Surface::Surface(Surface* parent, std::string name) : name_(std::move(name)), parent_(parent) {
  Registry& r = Surfaces();
  hwnd_ = r.next;
  hdc_ = hwnd_ + 1;
  r.next += 2;
  r.windows.emplace(hwnd_, this);
  if (parent_) {
    parent_->children_.push_back({this, nullptr});
  } else {
    widget_ = new SurfaceWidget(*this);
    widget_->setObjectName(QString::fromStdString(name_));
    // Not the toolkit's default 640 x 480: a window is as large as its form
    // makes it, and a form that never sizes itself is never shown.
    widget_->resize(0, 0);
    geom_ = widget_->geometry();
  }
}

Surface::~Surface() {
  Surfaces().windows.erase(hwnd_);
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Child& c) { return c.surface == this; }),
                   siblings.end());
    parent_->changed();
  }
  // Children that outlive their window are no longer drawn anywhere.
  for (Child& c : children_) {
    if (c.surface) c.surface->parent_ = nullptr;
    if (c.label) c.label->parent_ = nullptr;
  }
  delete widget_;
}

QWidget* Surface::Widget() const { return widget_; }

QRect Surface::geometry() const { return widget_ ? widget_->geometry() : geom_; }

void Surface::setGeometry(const QRect& r) {
  if (widget_) {
    if (r.topLeft() != widget_->pos()) widget_->move(r.topLeft());
    if (r.size() != widget_->size()) widget_->resize(r.size());
  }
  geom_ = r;
  resizeImage(r.width(), r.height());
  if (parent_) parent_->changed();
}

int Surface::pxX(Single twips) const { return ToPixels(twips, Screen::TwipsPerPixelX()); }
int Surface::pxY(Single twips) const { return ToPixels(twips, Screen::TwipsPerPixelY()); }

Single Surface::Left() const { return static_cast<Single>(geometry().x()) * Screen::TwipsPerPixelX(); }
Single Surface::Top() const { return static_cast<Single>(geometry().y()) * Screen::TwipsPerPixelY(); }
Single Surface::Width() const { return static_cast<Single>(geometry().width()) * Screen::TwipsPerPixelX(); }
Single Surface::Height() const { return static_cast<Single>(geometry().height()) * Screen::TwipsPerPixelY(); }

void Surface::SetLeft(Single twips) { Move(twips, Top()); }
void Surface::SetTop(Single twips) { Move(Left(), twips); }
void Surface::SetWidth(Single twips) {
  QRect r = geometry();
  r.setWidth(std::max(0, pxX(twips)));
  setGeometry(r);
}
void Surface::SetHeight(Single twips) {
  QRect r = geometry();
  r.setHeight(std::max(0, pxY(twips)));
  setGeometry(r);
}
void Surface::Move(Single left, Single top) {
  QRect r = geometry();
  r.moveTopLeft(QPoint(pxX(left), pxY(top)));
  setGeometry(r);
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

bool Surface::Visible() const { return widget_ ? !widget_->isHidden() : !hidden_; }
void Surface::SetVisible(bool visible) {
  if (widget_) {
    widget_->setVisible(visible);
  } else {
    hidden_ = !visible;
  }
  if (parent_) parent_->changed();
}

QSize Surface::imageSize() const {
  const QRect r = geometry();
  return {std::max(r.width(), 1), std::max(r.height(), 1)};
}

const QImage& Surface::Image() const {
  if (image_.isNull()) {
    image_ = QImage(imageSize(), QImage::Format_RGB32);
    image_.fill(ToQRgb(backColor_));
  }
  return image_;
}

QImage& Surface::pixels() {
  Image();
  return image_;
}

void Surface::resizeImage(int w, int h) {
  const QSize size(std::max(w, 1), std::max(h, 1));
  if (!image_.isNull() && image_.size() != size) {
    QImage next(size, QImage::Format_RGB32);
    next.fill(ToQRgb(backColor_));
    const int cw = std::min(image_.width(), next.width()), ch = std::min(image_.height(), next.height());
    for (int y = 0; y < ch; ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), cw, reinterpret_cast<QRgb*>(next.scanLine(y)));
    image_ = std::move(next);
  }
  changed();
}

// Any change makes the whole frame of the window the surface lies in anew.
void Surface::changed() {
  const Surface* s = this;
  while (s->parent_) s = s->parent_;
  if (s->widget_) s->widget_->MarkDirty();
}

void Surface::Cls() {
  // An image never drawn into is BackColor all over already.
  if (!image_.isNull()) image_.fill(ToQRgb(backColor_));
  changed();
}

void Surface::PSet(Single x, Single y, Long color) {
  const int px = pxX(x), py = pxY(y);
  if (!QRect(QPoint(0, 0), imageSize()).contains(px, py)) return;
  pixels().setPixel(px, py, ToQRgb(color));
  changed();
}

void Surface::LineBoxFilled(Single x, Single y, Single dx, Single dy, Long color) {
  int x0 = pxX(x), y0 = pxY(y), x1 = pxX(x + dx), y1 = pxY(y + dy);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (x1 > x0 && y1 > y0) Fill(pixels(), QRegion(x0, y0, x1 - x0, y1 - y0), color);
  changed();
}

Long Surface::Point(Single x, Single y) const {
  const int px = pxX(x), py = pxY(y);
  if (!QRect(QPoint(0, 0), imageSize()).contains(px, py)) return -1;
  if (image_.isNull()) return ResolveColor(backColor_);
  return FromRgb(image_.pixel(px, py));
}

void Surface::PaintPicture(const Picture& picture, Single x, Single y) {
  const int px = pxX(x), py = pxY(y);
  QRegion area = QRegion(px, py, picture.WidthPx(), picture.HeightPx()) & QRegion(QRect(QPoint(0, 0), imageSize()));
  if (clip_) area &= *clip_;
  if (!area.isEmpty()) Blit(pixels(), picture.Image(), QPoint(px, py), area);
  changed();
}

void Surface::ZOrderTop() {
  if (!parent_) {
    if (widget_) widget_->raise();
    return;
  }
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const Child& c) { return c.surface == this; });
  if (it != siblings.end()) std::rotate(it, it + 1, siblings.end());
  parent_->changed();
}

Picture::Picture(int width, int height, const Long* colors) : image_(width, height, QImage::Format_RGB32) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image_.setPixel(x, y, ToQRgb(colors[y * width + x]));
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

Label::Label(Surface& parent, std::string name) : name_(std::move(name)), parent_(&parent) {
  parent.children_.push_back({nullptr, this});
}

Label::~Label() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Surface::Child& c) { return c.label == this; }),
                 siblings.end());
  parent_->changed();
}

Single Label::Left() const { return static_cast<Single>(geom_.x()) * Screen::TwipsPerPixelX(); }
Single Label::Top() const { return static_cast<Single>(geom_.y()) * Screen::TwipsPerPixelY(); }
Single Label::Width() const { return static_cast<Single>(geom_.width()) * Screen::TwipsPerPixelX(); }
Single Label::Height() const { return static_cast<Single>(geom_.height()) * Screen::TwipsPerPixelY(); }

void Label::changed() {
  if (parent_) parent_->changed();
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
  geom_ = QRect(ToPixels(left, Screen::TwipsPerPixelX()), ToPixels(top, Screen::TwipsPerPixelY()),
                ToPixels(width, Screen::TwipsPerPixelX()), ToPixels(height, Screen::TwipsPerPixelY()));
  changed();
}
void Label::SetForeColor(Long color) {
  foreColor_ = color;
  changed();
}
void Label::SetFont(const PixelFont* font) {
  font_ = font;
  changed();
}

QImage Label::Render() const {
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
