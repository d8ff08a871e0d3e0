#pragma once
// The run time's unit of length: twips, 1/1440 of an inch, 15 to a pixel at
// 96 pixels per inch, whatever the screen's own density.
#include <algorithm>
#include <cmath>

#include "core/types.h"

namespace core {

inline constexpr int kTwipsPerPixel = 15;

namespace Screen {
// Fixed: every place and size the program stores is in these units, whatever
// the screen's density.
inline Single TwipsPerPixelX() { return kTwipsPerPixel; }
inline Single TwipsPerPixelY() { return kTwipsPerPixel; }
}  // namespace Screen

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

}  // namespace core
