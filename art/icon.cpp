/*
 * Paints the icon in layers, each over the last: maze and border, dots, then figures. The result
 * is built on the first request and kept, so later calls return the same array.
 */
#include "art/icon.h"

#include "art/pictures.h"

namespace art {
namespace {

struct Placement {
  int picture;
  int c, r;  // the cell the figure's body fills
};
constexpr std::array<Placement, 4> kActors = {{
    {kPlayerPicture, 1, 0},
    {kEnemyPicture, 5, 5},
    {kEnemyPicture, 3, 2},
    {kEnemyPicture, 0, 4},
}};
// Every entry must name a real cell: Compose skips no default entries, and their -1 would give
// pixel -2.
constexpr std::array<Segment, 5> kDotsLeft = {{{4, 0}, {5, 1}, {2, 3}, {4, 4}, {1, 5}}};
constexpr int kStage = 1;

std::array<core::Long, kIconSide * kIconSide> Compose() {
  std::array<core::Long, kIconSide * kIconSide> icon{};
  auto put = [&](int x, int y, core::Long color) {
    icon[static_cast<std::size_t>(y * kIconSide + x)] = color;
  };
  const PictureBits& maze = PictureData(kStage);
  for (int y = 0; y < kIconSide; ++y) {
    for (int x = 0; x < kIconSide; ++x) {
      // The border hides no wall, as the maze's outer ring is black and its frame starts at pixel
      // 1.
      const bool edge = x == 0 || y == 0 || x == kIconSide - 1 || y == kIconSide - 1;
      const int index = maze.At(x, y);
      put(x, y, edge ? kIconBorder : index == kBlack ? kGround : PaletteColor(index));
    }
  }
  for (const Segment& dot : kDotsLeft) put(DotSpotX(dot.c), DotSpotY(dot.r), PaletteColor(kWhite));
  // A figure's box starts one pixel before its body, as in the game.
  for (const Placement& a : kActors) {
    const PictureBits& fig = PictureData(a.picture);
    for (int y = 0; y < fig.height; ++y) {
      for (int x = 0; x < fig.width; ++x) {
        // Skipping black keeps the walls under the box's margin: for cell (1, 0) the box starts at
        // (6, 1), on the frame, the body at (7, 2).
        if (fig.At(x, y) != kBlack) put(CellLeft(a.c) - 1 + x, CellTop(a.r) - 1 + y, PaletteColor(fig.At(x, y)));
      }
    }
  }
  return icon;
}

}  // namespace

const std::array<core::Long, kIconSide * kIconSide>& IconColors() {
  static const std::array<core::Long, kIconSide * kIconSide> icon = Compose();
  return icon;
}

}  // namespace art
