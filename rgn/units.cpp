#include <cmath>

#include "platform/runtime.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// The run time rounds an exact half to the even neighbour.
double RoundHalfEven(double v) { return std::nearbyint(v); }

Long ToTwips(double pixels, double twipsPerPixel) {
  return static_cast<Long>(RoundHalfEven(pixels * twipsPerPixel));
}

Long ToPixels(double twips, double twipsPerPixel) {
  const double t = RoundHalfEven(twips);
  const double per = RoundHalfEven(twipsPerPixel);
  return static_cast<Long>(std::trunc(t / per));
}

}  // namespace

Long PixelsToTwipsX(double pixels) { return ToTwips(pixels, platform::Screen::TwipsPerPixelX()); }
Long PixelsToTwipsY(double pixels) { return ToTwips(pixels, platform::Screen::TwipsPerPixelY()); }
Long TwipsToPixelsX(double twips) { return ToPixels(twips, platform::Screen::TwipsPerPixelX()); }
Long TwipsToPixelsY(double twips) { return ToPixels(twips, platform::Screen::TwipsPerPixelY()); }

Long ScreenWorkHeight() {
  return ToTwips(platform::Screen::WorkAreaHeightPixels(), platform::Screen::TwipsPerPixelY());
}
