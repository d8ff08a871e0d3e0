#pragma once
// Surfaces: forms and picture boxes with a persistent image, geometry in
// twips, and an optional window shape. Everything drawn goes into the image,
// which is what Point reads back and what the screen shows. Pictures are the
// fixed images painted into them; labels are text drawn on a surface.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "core/pixel_font.h"
#include "core/region.h"
#include "core/types.h"
#include "host/host.h"

namespace core {

class Picture;
class Surface;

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
  Image Render() const;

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
  Rect geom_;
  bool hidden_ = false;
};

// What the window of a top-level surface does for it (toplevel.h): a form
// with a window of its own gives it one (forms.h); a top-level surface
// without one is its image and nothing more.
class SurfaceWindow {
 public:
  virtual ~SurfaceWindow() = default;
  virtual host::Window& Window() = 0;
  // The surface's frame has changed.
  virtual void MarkDirty() = 0;
  virtual void ShapeChanged(const std::optional<Region>& shape) = 0;
};

// A region and how far it has been moved. Moving one changes two numbers:
// its rectangles are moved only where they are used, once, rather than at
// every move (a sprite's outline is moved into place several times a tick).
struct MovedRegion {
  Region shape;
  Point offset;
  // The rectangles as seen from `origin`; moved only when they must be.
  Region PlacedFrom(Point origin) const { return offset == origin ? shape : shape.translated(offset - origin); }
  Region Placed() const { return PlacedFrom(Point{0, 0}); }
};

// Mouse buttons as the handlers receive them.
constexpr int vbLeftButton = host::kLeftButton;
constexpr int vbRightButton = host::kRightButton;
constexpr int vbMiddleButton = host::kMiddleButton;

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
  // handler it closes as the window system closes it.
  std::function<void()> onCloseRequest;

  // The whole image, as the window shows it.
  const core::Image& Image() const;
  // Whether anything has been drawn into the image since it was made: until
  // then it is BackColor all over and takes no memory.
  bool ImageAllocated() const { return !image_.isNull(); }
  // The window shape in pixels, if any.
  bool HasShape() const { return shape_.has_value(); }
  const std::optional<Region>& Shape() const { return shape_; }
  // The host's window of a top-level surface; null for a child.
  host::Window* HostWindow() const;
  // Gives a top-level surface its window, which shows it from now on.
  void AttachWindow(std::unique_ptr<SurfaceWindow> window);

 private:
  friend class Label;
  friend struct SurfaceAccess;
  void resizeImage(int w, int h);
  // The image's size: the surface's, at least one pixel each way.
  Size imageSize() const;
  // The image to draw into, made when first needed.
  core::Image& pixels();
  // Its own pixels, shape or size changed: the window must show it anew.
  void changed();
  // Only the pixels in `area` changed.
  void changed(const Rect& area);
  // Something in this surface's subtree changed: a child moved, was shown,
  // hidden, added or removed.
  void childChanged();
  void touched(std::uint64_t stamp);
  int pxX(Single twips) const;
  int pxY(Single twips) const;
  Rect geometry() const;
  void setGeometry(const Rect& r);

  std::string name_;
  // A window has a host window; a child is drawn and hit-tested by its
  // window, and is only this object.
  std::unique_ptr<SurfaceWindow> top_;
  Surface* parent_ = nullptr;
  Rect geom_;
  bool hidden_ = false;
  struct Child {
    Surface* surface;
    Label* label;
  };
  std::vector<Child> children_;  // stacking order, bottom first
  // Null until something is drawn: a hidden form or a plain box never needs it.
  mutable core::Image image_;
  // Where its pixels lie, for the rules' reads, dozens a tick. Taken again
  // wherever the image is made or given a new size.
  struct Pixels {
    const Pixel* bits = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
  };
  mutable Pixels read_;
  void lookAtPixels() const;
  Long backColor_ = SystemWindowColor;
  std::optional<Region> shape_;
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
  mutable Rect changedArea_;
  mutable bool changedAll_ = true;
  // Outside the drawn_ boxes the image is all blank_, when known: Cls then
  // clears only what was drawn since, which for the sprite canvas is a few
  // sprites, apart, of the whole image at every tick. More boxes than it
  // holds become the box around them all.
  mutable bool blankKnown_ = false;
  mutable Pixel blank_ = 0;
  mutable std::array<Rect, 8> drawn_{};
  mutable std::size_t drawnCount_ = 0;
  void drawnIn(const Rect& area);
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
  const core::Image& Image() const { return image_; }

 private:
  core::Image image_;
};

// The next stamp of the one counter that surfaces and labels mark their
// changes with.
std::uint64_t NextChangeStamp();

struct SurfaceAccess {
  static void SetShape(Surface& s, std::optional<Region> shape);
  static std::optional<MovedRegion>& Clip(Surface& s) { return s.clip_; }
  static HBRUSH& Brush(Surface& s) { return s.brush_; }
  // The image to draw into anywhere: Cls clears it whole next time.
  static core::Image& Image(Surface& s) {
    // Made first: making the image would take it for blank again.
    core::Image& image = s.pixels();
    s.blankKnown_ = false;
    return image;
  }
  static void Changed(Surface& s) { s.changed(); }
  static const std::vector<Surface::Child>& Children(const Surface& s) { return s.children_; }
  static Rect Geometry(const Surface& s) { return s.geometry(); }
  // What the form asked for, whatever the window system made of it.
  static Rect FormGeometry(const Surface& s) { return s.geom_; }
  static Rect Geometry(const Label& l) { return l.geom_; }
  static std::uint64_t Stamp(const Surface& s) { return s.stamp_; }
  static std::uint64_t Stamp(const Label& l) { return l.stamp_; }
  static std::uint64_t ImageStamp(const Surface& s) { return s.imageStamp_; }
  // Where the surface's own pixels changed since its image stamp was `stamp`;
  // nothing when that is not known, or when all of them may have.
  static std::optional<Rect> ChangedSince(const Surface& s, std::uint64_t stamp) {
    if (s.changedAll_ || s.areaFrom_ != stamp) return std::nullopt;
    return s.changedArea_;
  }
  // Starts counting the changes anew from the surface's image as it is now.
  static void CountChangesFromNow(const Surface& s) {
    s.areaFrom_ = s.imageStamp_;
    s.changedArea_ = Rect();
    s.changedAll_ = false;
  }
};

// The picture as the host takes one (an icon, a dialog's picture).
host::Picture HostPicture(const Picture& picture);

}  // namespace core
