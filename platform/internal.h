#pragma once
// What the platform's own parts share about surfaces and labels; not for the
// layers above.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "surface.h"

// The X11 connection types, without X11's macros.
struct _XDisplay;
struct xcb_connection_t;

namespace platform {

// The next stamp of the one counter that surfaces and labels mark their
// changes with.
std::uint64_t NextChangeStamp();

struct SurfaceAccess {
  static void SetShape(Surface& s, std::optional<QRegion> shape);
  static std::optional<MovedRegion>& Clip(Surface& s) { return s.clip_; }
  static HBRUSH& Brush(Surface& s) { return s.brush_; }
  static QImage& Image(Surface& s) { return s.pixels(); }
  static void Changed(Surface& s) { s.changed(); }
  static const std::vector<Surface::Child>& Children(const Surface& s) { return s.children_; }
  static QRect Geometry(const Surface& s) { return s.geometry(); }
  static QRect Geometry(const Label& l) { return l.geom_; }
  static std::uint64_t Stamp(const Surface& s) { return s.stamp_; }
  static std::uint64_t Stamp(const Label& l) { return l.stamp_; }
  static std::uint64_t ImageStamp(const Surface& s) { return s.imageStamp_; }
  // Where the surface's own pixels changed since its image stamp was `stamp`;
  // nothing when that is not known, or when all of them may have.
  static std::optional<QRect> ChangedSince(const Surface& s, std::uint64_t stamp) {
    if (s.changedAll_ || s.areaFrom_ != stamp) return std::nullopt;
    return s.changedArea_;
  }
  // Starts counting the changes anew from the surface's image as it is now.
  static void CountChangesFromNow(const Surface& s) {
    s.areaFrom_ = s.imageStamp_;
    s.changedArea_ = QRect();
    s.changedAll_ = false;
  }
};

// Twips to whole pixels, as surfaces and labels place themselves: both
// rounded to whole numbers first, then the quotient cut towards zero.
inline int TwipsToPixels(Single twips, Single perPixel) {
  // The rules read pixels at whole twips, dozens a tick: there the rounding
  // changes nothing and whole numbers give the same quotient.
  const int whole = static_cast<int>(perPixel);
  if (twips > -1.0e6f && twips < 1.0e6f && twips == static_cast<Single>(static_cast<int>(twips)) &&
      perPixel == static_cast<Single>(whole) && whole > 0)
    return static_cast<int>(twips) / whole;
  const double px = std::trunc(std::nearbyint(twips) / std::nearbyint(perPixel));
  // A stored place far off any screen must not overflow the window system's
  // coordinates.
  return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}

// The X display the toolkit talks to, and the same connection as xcb sees
// it; null where the toolkit does not use X11.
::_XDisplay* ToolkitDisplay();
::xcb_connection_t* ToolkitConnection();
// A window's property of 32-bit items of `type` (an X atom), by the
// property's name; empty when the window has none of that type.
std::vector<long> Property32(::_XDisplay* d, unsigned long window, const char* name, unsigned long type);

}  // namespace platform
