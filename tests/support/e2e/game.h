#pragma once
// The game's window as the end-to-end tests see it: its size, its plate,
// its colours, and the arithmetic of its place.
#include <cstdint>

#include "e2e.h"
#include "support/colours.h"

namespace e2e::game {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kSize = 32;                     // the window, in pixels
inline constexpr Rect kPlate{2, 8, 26, 10};          // the message plate, in the window

// The plate's area less its left column, where the player walks once play
// runs: the enemies need many ticks to get there, so once the plate is gone
// this part shows the first frame.
inline constexpr Rect kUnderPlate{5, kPlate.y, kPlate.x + kPlate.width - 5, kPlate.height};

// The game's colours as the screen shows them (support/colours.h).
inline constexpr std::uint32_t kGrey = support::Rgb(support::kDarkGrey);
inline constexpr std::uint32_t kWhite = support::Rgb(support::kWhite);
inline constexpr std::uint32_t kSilver = support::Rgb(support::kSilver);
inline constexpr std::uint32_t kYellow = support::Rgb(support::kYellow);
inline constexpr std::uint32_t kMagenta = support::Rgb(support::kMagenta);

inline bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

using support::Hex;

// Twips as the game stores a place, to pixels as the screen shows it: the
// quotient cut toward zero.
inline int TwipsToPixels(double twips) { return static_cast<int>(twips / kTwipsPerPixel); }

// The centred place: half of what is left of the screen's width and of the
// work area's height, in twips, then in pixels.
inline int CentredLeft(int screenWidthPx) { return TwipsToPixels((screenWidthPx * 15 - kSize * 15) / 2.0); }
inline int CentredTop(int workHeightPx) { return TwipsToPixels((workHeightPx * 15 - kSize * 15) / 2.0); }

}  // namespace e2e::game
