/*
 * Converts between pixels and twips on each axis, at the scale the screen reports. Going to twips
 * rounds the product, while going to pixels cuts toward zero.
 */
#include <algorithm>
#include <cmath>

#include "core/runtime.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// The run time rounds an exact half to the even neighbour.
double RoundHalfEven(double v) { return std::nearbyint(v); }

// Out-of-range values saturate instead of wrapping.
Long Clamp(double v) {
  // Only NaN differs from itself; it would pass through the clamp into an undefined cast.
  if (!(v == v)) return 0;
  return static_cast<Long>(std::clamp(v, -2147483648.0, 2147483647.0));
}

Long ToTwips(double pixels, double twipsPerPixel) {
  return Clamp(RoundHalfEven(pixels * twipsPerPixel));
}

Long ToPixels(double twips, double twipsPerPixel) {
  // Rounded first, then cut: at 15 twips to the pixel, 29.6 becomes 30 and gives 2, while 29.4
  // gives 1.
  const double t = RoundHalfEven(twips);
  const double per = RoundHalfEven(twipsPerPixel);
  return Clamp(std::trunc(t / per));
}

}  // namespace

Long PixelsToTwipsX(double pixels) { return ToTwips(pixels, core::Screen::TwipsPerPixelX()); }
Long PixelsToTwipsY(double pixels) { return ToTwips(pixels, core::Screen::TwipsPerPixelY()); }
Long TwipsToPixelsX(double twips) { return ToPixels(twips, core::Screen::TwipsPerPixelX()); }
Long TwipsToPixelsY(double twips) { return ToPixels(twips, core::Screen::TwipsPerPixelY()); }

Long ScreenWorkHeight() {
  return ToTwips(core::Screen::WorkAreaHeightPixels(), core::Screen::TwipsPerPixelY());
}
