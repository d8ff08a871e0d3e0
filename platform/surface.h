#pragma once
// Surfaces: forms and picture boxes with a persistent image, geometry in
// twips, and an optional window shape. Everything drawn goes into the image,
// which is what Point reads back and what the screen shows. Pictures are the
// fixed images painted into them; the labels drawn on surfaces are in label.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "gdi.h"
#include "label.h"
#include "types.h"

class QWidget;

namespace platform {

class Picture;
class SurfaceWidget;

// A region and how far it has been moved. Moving one changes two numbers: its
// rectangles stay shared with what they were copied from, such as a sprite's
// outline kept for its region data.
struct MovedRegion {
  QRegion shape;
  QPoint offset;
  // The rectangles as seen from `origin`; copied only when they must move.
  QRegion PlacedFrom(QPoint origin) const { return offset == origin ? shape : shape.translated(offset - origin); }
  QRegion Placed() const { return PlacedFrom(QPoint(0, 0)); }
};

// Mouse buttons as the handlers receive them.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

class Surface {
 public:
  // A child surface of `parent`, or a top-level window when parent is null.
  explicit Surface(Surface* parent, std::string name = {});
  virtual ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  const std::string& Name() const { return name_; }

  // Geometry in twips, relative to the parent (the desktop for a window).
  Single Left() const;
  Single Top() const;
  Single Width() const;
  Single Height() const;
  void SetLeft(Single twips);
  void SetTop(Single twips);
  void SetWidth(Single twips);
  void SetHeight(Single twips);
  void Move(Single left, Single top);
  void Move(Single left, Single top, Single width, Single height);

  Long BackColor() const { return backColor_; }
  void SetBackColor(Long color);

  bool Visible() const;
  void SetVisible(bool visible);
  bool AutoRedraw() const { return autoRedraw_; }
  void SetAutoRedraw(bool on) { autoRedraw_ = on; }

  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // The handles the region and drawing calls name the surface by (handles.h).
  HWND hWnd() const { return hwnd_; }
  HDC hDC() const;

  // Drawing into the persistent image; coordinates in twips.
  void Cls();
  void PSet(Single x, Single y, Long color);
  // A filled box from (x, y) to the corner (x + dx, y + dy), the far corner
  // excluded as GDI excludes it.
  void LineBoxFilled(Single x, Single y, Single dx, Single dy, Long color);
  // The colour at (x, y); -1 (not white) outside the image.
  Long Point(Single x, Single y) const;
  // Copies the picture at its own size to (x, y), inside the clip region
  // selected into hDC (everywhere when none is).
  void PaintPicture(const Picture& picture, Single x, Single y);

  // Mouse events; a surface without a handler still takes the press, so
  // nothing reaches the surface below it.
  std::function<void(int button, int shift, Single x, Single y)> onMouseDown;
  std::function<void()> onDblClick;
  // A top-level window that the window manager asks to close; without a
  // handler it closes as the toolkit closes it.
  std::function<void()> onCloseRequest;

  // The whole image, as the window shows it.
  const QImage& Image() const;
  // Whether anything has been drawn into the image since it was made: until
  // then it is BackColor all over and takes no memory.
  bool ImageAllocated() const { return !image_.isNull(); }
  // The window shape in pixels, if any.
  bool HasShape() const { return shape_.has_value(); }
  const std::optional<QRegion>& Shape() const { return shape_; }
  // The toolkit window of a top-level surface; null for a child.
  QWidget* Widget() const;
  // What the window shows: its image with its children composed over it.
  QImage Frame() const;

 private:
  friend class Label;
  friend struct SurfaceAccess;
  void resizeImage(int w, int h);
  // The image's size: the surface's, at least one pixel each way.
  QSize imageSize() const;
  // The image to draw into, made when first needed.
  QImage& pixels();
  // Its own pixels, shape or size changed: the window must show it anew.
  void changed();
  // Only the pixels in `area` changed.
  void changed(const QRect& area);
  // Something in this surface's subtree changed: a child moved, was shown,
  // hidden, added or removed.
  void childChanged();
  void touched(std::uint64_t stamp);
  int pxX(Single twips) const;
  int pxY(Single twips) const;
  QRect geometry() const;
  void setGeometry(const QRect& r);

  std::string name_;
  // A window has a toolkit widget; a child is drawn and hit-tested by its
  // window, and is only this object.
  SurfaceWidget* widget_ = nullptr;
  Surface* parent_ = nullptr;
  QRect geom_;
  bool hidden_ = false;
  struct Child {
    Surface* surface;
    Label* label;
  };
  std::vector<Child> children_;  // stacking order, bottom first
  // Null until something is drawn: a hidden form or a plain box never needs it.
  mutable QImage image_;
  // Where its pixels lie, for the rules' reads, dozens a tick, which would
  // otherwise ask the toolkit for each of these every time. Taken again
  // wherever the image is made and at every change (a drawing call changes
  // the pixels first, and may have moved them: a shared image is copied
  // before it is drawn into).
  struct Pixels {
    const unsigned char* bits = nullptr;
    long long stride = 0;
    int width = 0, height = 0;
  };
  mutable Pixels read_;
  void lookAtPixels() const;
  Long backColor_ = SystemWindowColor;
  bool autoRedraw_ = false;
  std::optional<QRegion> shape_;
  // The device context's state: drawing through hDC is clipped to clip_.
  std::optional<MovedRegion> clip_;
  HBRUSH brush_ = 0;
  std::string tag_;
  HWND hwnd_ = 0;
  // When the surface's own pixels last changed, and when anything it shows,
  // children included, last changed: stamps from one counter, which the
  // compositor compares to know which layers still stand as it composed them.
  std::uint64_t imageStamp_ = 0;
  std::uint64_t stamp_ = 0;
  // Where its own pixels changed since imageStamp_ was areaFrom_, for the
  // compositor that keeps them composed under still children; a change with
  // no place given counts as all of them.
  mutable std::uint64_t areaFrom_ = 0;
  mutable QRect changedArea_;
  mutable bool changedAll_ = true;
};

// A picture: a fixed image the engine paints at its own size.
class Picture {
 public:
  Picture() = default;
  // `colors` holds width * height colours 0x00BBGGRR, row by row from the top.
  Picture(int width, int height, const Long* colors);
  int WidthPx() const { return image_.width(); }
  int HeightPx() const { return image_.height(); }
  Long PixelAt(int x, int y) const;
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace platform
