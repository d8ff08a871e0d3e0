#pragma once
// The game's window as the end-to-end tests see it: its size, its plate,
// its colours, and the arithmetic of its place.
#include <cstdint>
#include <sstream>
#include <string>

#include "e2e.h"

namespace e2e::game {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kSize = 32;                     // the window, in pixels
inline constexpr Rect kPlate{2, 8, 26, 10};          // the message plate, in the window

// The plate's area less its left column, where the player walks once play
// runs: the enemies need many ticks to get there, so once the plate is gone
// this part shows the first frame.
inline constexpr Rect kUnderPlate{5, kPlate.y, kPlate.x + kPlate.width - 5, kPlate.height};

inline constexpr std::uint32_t kGrey = 0x404040;     // the form's background and the plate's
inline constexpr std::uint32_t kWhite = 0xFFFFFF;    // dots, the plate's text
inline constexpr std::uint32_t kSilver = 0xC0C0C0;   // maze walls
inline constexpr std::uint32_t kYellow = 0xFFFF00;   // the player
inline constexpr std::uint32_t kMagenta = 0xFF00FF;  // an enemy

inline bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

inline std::string Hex(std::uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

// Twips as the game stores a place, to pixels as the screen shows it: the
// quotient cut toward zero.
inline int TwipsToPixels(double twips) { return static_cast<int>(twips / kTwipsPerPixel); }

// The centred place: half of what is left of the screen's width and of the
// work area's height, in twips, then in pixels.
inline int CentredLeft(int screenWidthPx) { return TwipsToPixels((screenWidthPx * 15 - kSize * 15) / 2.0); }
inline int CentredTop(int workHeightPx) { return TwipsToPixels((workHeightPx * 15 - kSize * 15) / 2.0); }

}  // namespace e2e::game
