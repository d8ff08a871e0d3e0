#include "platform/surface.h"

#include <algorithm>

#include "platform/colour.h"
#include "platform/compositor.h"
#include "platform/handles.h"
#include "platform/internal.h"
#include "platform/monitors.h"
#include "platform/pixels.h"
#include "platform/runtime.h"
#include "platform/toolkit_window.h"

namespace platform {

QImage Surface::Frame() const { return ComposeFrame(*this); }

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
  hwnd_ = RegisterSurface(*this);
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
  UnregisterSurface(hwnd_);
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Child& c) { return c.surface == this; }),
                   siblings.end());
    parent_->childChanged();
  }
  // Children that outlive their window are no longer drawn anywhere.
  for (Child& c : children_) {
    if (c.surface) c.surface->parent_ = nullptr;
    if (c.label) c.label->parent_ = nullptr;
  }
  delete widget_;
}

QWidget* Surface::Widget() const { return widget_; }

HDC Surface::hDC() const { return DeviceContextOf(hwnd_); }

QRect Surface::geometry() const { return widget_ ? widget_->geometry() : geom_; }

void Surface::setGeometry(const QRect& r) {
  if (widget_) {
    const QPoint at = KeepWithinWindowSystem(r.topLeft(), r.size(), widget_->devicePixelRatioF());
    if (at != widget_->pos()) widget_->move(at);
    if (r.size() != widget_->size()) widget_->resize(r.size());
  }
  geom_ = r;
  resizeImage(r.width(), r.height());
}

int Surface::pxX(Single twips) const { return TwipsToPixels(twips, Screen::TwipsPerPixelX()); }
int Surface::pxY(Single twips) const { return TwipsToPixels(twips, Screen::TwipsPerPixelY()); }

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
  childChanged();
}

QSize Surface::imageSize() const {
  const QRect r = geometry();
  return {std::max(r.width(), 1), std::max(r.height(), 1)};
}

const QImage& Surface::Image() const {
  if (image_.isNull()) {
    image_ = QImage(imageSize(), QImage::Format_RGB32);
    image_.fill(ToQRgb(backColor_));
    lookAtPixels();
  }
  return image_;
}

void Surface::lookAtPixels() const {
  if (image_.isNull()) {
    read_ = {};
  } else {
    read_ = {image_.constBits(), image_.bytesPerLine(), image_.width(), image_.height()};
  }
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

std::uint64_t NextChangeStamp() {
  static std::uint64_t last = 0;
  return ++last;
}

// A change that names no place counts as one of all the surface's pixels.
void Surface::changed() {
  changedAll_ = true;
  changed(QRect());
}

void Surface::changed(const QRect& area) {
  lookAtPixels();
  imageStamp_ = NextChangeStamp();
  changedArea_ |= area;
  touched(imageStamp_);
}

void Surface::childChanged() { touched(NextChangeStamp()); }

void Surface::touched(std::uint64_t stamp) {
  Surface* s = this;
  for (;; s = s->parent_) {
    s->stamp_ = stamp;
    if (!s->parent_) break;
  }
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
  changed(QRect(px, py, 1, 1));
}

void Surface::LineBoxFilled(Single x, Single y, Single dx, Single dy, Long color) {
  int x0 = pxX(x), y0 = pxY(y), x1 = pxX(x + dx), y1 = pxY(y + dy);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const QRect box(x0, y0, x1 - x0, y1 - y0);
  if (x1 > x0 && y1 > y0) Fill(pixels(), QRegion(box), color);
  changed(box.isValid() ? box : QRect());
}

Long Surface::Point(Single x, Single y) const {
  const int px = pxX(x), py = pxY(y);
  if (!read_.bits) {
    const QSize size = imageSize();
    if (px < 0 || py < 0 || px >= size.width() || py >= size.height()) return -1;
    return ResolveColor(backColor_);
  }
  // The rules read a few dozen pixels a tick: bounded by the image itself and
  // read straight from its row, since it is always 32 bits a pixel.
  if (px < 0 || py < 0 || px >= read_.width || py >= read_.height) return -1;
  return FromQRgb(reinterpret_cast<const QRgb*>(read_.bits + py * read_.stride)[px]);
}

void Surface::PaintPicture(const Picture& picture, Single x, Single y) {
  const int px = pxX(x), py = pxY(y);
  // Each sprite of every tick comes here: the picture's box clipped as a
  // rectangle, and each of the clip's rectangles on their own, rather than
  // through region arithmetic.
  const QRect box = Meet(QRect(px, py, picture.WidthPx(), picture.HeightPx()), QRect(QPoint(0, 0), imageSize()));
  if (!box.isEmpty()) {
    if (!clip_) {
      CopyRect(pixels(), picture.Image(), QPoint(px, py), box);
    } else if (!Meet(clip_->shape.boundingRect().translated(clip_->offset), box).isEmpty()) {
      QImage& image = pixels();
      for (const QRect& r : clip_->shape)
        CopyRect(image, picture.Image(), QPoint(px, py), Meet(r.translated(clip_->offset), box));
    }
  }
  changed(box);
}

Picture::Picture(int width, int height, const Long* colors) : image_(width, height, QImage::Format_RGB32) {
  // Row by row: the pictures are made at the start, on the way to the first frame.
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = ToQRgb(colors[y * width + x]);
  }
}

Long Picture::PixelAt(int x, int y) const {
  if (!image_.valid(x, y)) return -1;
  return FromQRgb(image_.pixel(x, y));
}

}  // namespace platform
