#pragma once
// The game's window as the rules say it looks right after start-up, worked
// out from the built-in pictures themselves: what the end-to-end tests
// compare the screen against.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "art/pictures.h"
#include "e2e.h"
#include "game.h"
#include "support/colours.h"

namespace e2e::game {

// Whether stage 1's maze (picture 1) has a wall at the window's pixel.
inline bool IsWall(int x, int y) {
  const art::PictureBits& maze = art::PictureData(1);
  return x >= 0 && y >= 0 && x < maze.width && y < maze.height && maze.At(x, y) != art::kBlack;
}

// The colour of stage 1's wall at the window's pixel, where IsWall holds.
inline std::uint32_t WallPixel(int x, int y) {
  return support::Rgb(art::PaletteColor(art::PictureData(1).At(x, y)));
}

// The window's pixel at (x, y) once start-up has drawn the first frame,
// leaving the plate out: from the top, the enemy canvas (enemies 0 and 1 both
// at (26, 26)), the player's box at (1, 1), the maze, and the form's own grey
// image with its 36 dots.
inline std::uint32_t FirstFramePixel(int x, int y) {
  const art::PictureBits& enemy = art::PictureData(art::kEnemyPicture);
  const art::PictureBits& player = art::PictureData(art::kPlayerPicture);
  auto figure = [](const art::PictureBits& f, int fx, int fy) {
    return fx >= 0 && fy >= 0 && fx < f.width && fy < f.height ? f.At(fx, fy) : art::kBlack;
  };
  if (const int e = figure(enemy, x - 26, y - 26); e != art::kBlack) return support::Rgb(art::PaletteColor(e));
  if (const int p = figure(player, x - 1, y - 1); p != art::kBlack) return support::Rgb(art::PaletteColor(p));
  if (IsWall(x, y)) return WallPixel(x, y);
  const bool dot = x >= 3 && y >= 3 && x <= 28 && y <= 28 && (x - 3) % 5 == 0 && (y - 3) % 5 == 0;
  return dot ? kWhite : kGrey;
}

// The first pixels of `area` (window pixels), less `skip`, where a capture of
// the window at `scale` device pixels per window pixel differs from the first
// frame; empty when none does.
inline std::string FirstFrameMismatches(const Capture& window, const Rect& area, const Rect& skip = {},
                                        int scale = 1) {
  std::ostringstream out;
  int shown = 0;
  for (int y = area.y * scale; y < (area.y + area.height) * scale; ++y)
    for (int x = area.x * scale; x < (area.x + area.width) * scale; ++x) {
      const int lx = x / scale, ly = y / scale;
      if (Inside(skip, lx, ly) || window.At(x, y) == FirstFramePixel(lx, ly)) continue;
      if (shown++ < 8) out << " (" << x << "," << y << ") is " << Hex(window.At(x, y)) << " not "
                           << Hex(FirstFramePixel(lx, ly));
    }
  return out.str();
}

// A pixel of the window on which a mouse press reaches the form itself: a
// corridor of stage 1 (no wall, no dot spot, not under the plate) that the
// capture shows as the form's bare grey, with no figure within reach of it
// in the time a press takes. Nothing when every corridor is crowded.
inline std::optional<std::pair<int, int>> OpenCorridorPixel(const Capture& window, int scale = 1) {
  auto figureNear = [&](int x, int y) {
    for (int fy = y - 6; fy <= y + 6; ++fy)
      for (int fx = x - 6; fx <= x + 6; ++fx) {
        if (fx < 0 || fy < 0 || fx >= kSize || fy >= kSize) continue;
        const std::uint32_t p = window.At(fx * scale, fy * scale);
        if (p == kYellow || p == kMagenta) return true;
      }
    return false;
  };
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      if (IsWall(x, y) || Inside(kPlate, x, y) || FirstFramePixel(x, y) != kGrey) continue;
      if (window.At(x * scale, y * scale) == kGrey && !figureNear(x, y)) return std::pair{x, y};
    }
  return std::nullopt;
}

// The top-left window pixel of the player's 3 x 3 body, when the capture of
// the window (at `scale` device pixels per window pixel) shows it whole and
// nothing else yellow: not while a loss blanks it pixel by pixel. (-1, -1)
// when it stands off the window's pixels.
inline std::optional<std::pair<int, int>> PlayerBody(const Capture& c, int scale = 1) {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
  for (int y = 0; y < c.area.height; ++y)
    for (int x = 0; x < c.area.width; ++x)
      if (c.At(x, y) == kYellow) {
        ++count;
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
      }
  const int side = 3 * scale;
  if (count != side * side || maxX - minX + 1 != side || maxY - minY + 1 != side) return std::nullopt;
  if (minX % scale || minY % scale) return std::pair{-1, -1};  // not on a window pixel
  return std::pair{minX / scale, minY / scale};
}

}  // namespace e2e::game
