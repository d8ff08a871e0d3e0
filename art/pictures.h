#pragma once
// The built-in pictures: a bare lattice, the stage mazes and the two figures.
// Every maze is the same lattice (frame, pillars, 3 x 3 cells) with some of the
// 60 segments between cells closed, so a maze is stored as its list of closed
// segments and drawn here; the region tables are computed from the same pixels
// at compile time, which keeps the outlines and the pictures from ever
// drifting apart.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace art {

// Palette indices of the 16-colour set; these are the only ones that occur.
inline constexpr int kBlack = 0;  // transparent: outside every region
inline constexpr int kSilver = 8;
inline constexpr int kYellow = 11;
inline constexpr int kMagenta = 13;
inline constexpr int kWhite = 15;

struct PaletteEntry {
  int index;
  core::Long color;  // 0x00BBGGRR
};
inline constexpr std::array<PaletteEntry, 5> kPalette = {{
    {kBlack, 0x00000000},
    {kSilver, 0x00C0C0C0},
    {kYellow, 0x0000FFFF},
    {kMagenta, 0x00FF00FF},
    {kWhite, 0x00FFFFFF},
}};

// The game window's own image, where the corridors show between the walls
// (and the message plate's colour): the icon is drawn on it too.
inline constexpr core::Long kGround = 0x00404040;

// The colour of a palette index; black for an index no picture uses.
constexpr core::Long PaletteColor(int index) {
  for (const PaletteEntry& e : kPalette) {
    if (e.index == index) return e.color;
  }
  return 0x00000000;
}

inline constexpr int kMazeSide = 32;
inline constexpr int kFigureSide = 5;

// One picture as palette indices, row by row from the top.
struct PictureBits {
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, kMazeSide * kMazeSide> pixels{};

  constexpr int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  constexpr void Set(int x, int y, int index) {
    pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(index);
  }
};

// The lattice: cell (c, r) covers x 5c+2..5c+4, y 5r+2..5r+4, for c, r 0..5.
inline constexpr int kCellsPerSide = 6;
constexpr int CellLeft(int c) { return 5 * c + 2; }
constexpr int CellTop(int r) { return 5 * r + 2; }
constexpr int DotSpotX(int c) { return 5 * c + 3; }
constexpr int DotSpotY(int r) { return 5 * r + 3; }

// A segment named by the cell below it (h) or right of it (v); a
// default-made entry ends a list shorter than its array.
struct Segment {
  int c = -1;
  int r = -1;
};
struct MazeWalls {
  std::array<Segment, 16> h;  // h(c, r): x 5c+2..5c+4, y 5r..5r+1
  std::array<Segment, 16> v;  // v(c, r): x 5c..5c+1, y 5r+2..5r+4
};

// The closed segments of each stage maze, in picture order; every other
// segment is open. A new maze is one more entry here: the picture numbers
// below, the region tables and the stages' round of mazes all follow it.
inline constexpr auto kMazeWalls = std::to_array<MazeWalls>({
    {.h = {{{4, 1}, {4, 2}, {1, 3}, {4, 3}, {1, 4}, {1, 5}}},
     .v = {{{1, 1}, {2, 1}, {3, 1}, {3, 4}, {4, 4}, {5, 4}}}},
    {.h = {{{1, 1}, {4, 1}, {2, 2}, {1, 3}, {4, 3}, {3, 4}, {1, 5}, {4, 5}}},
     .v = {{{1, 2}, {1, 4}, {2, 1}, {2, 3}, {3, 0}, {3, 2}, {3, 5}, {4, 2}, {4, 4}, {5, 1}, {5, 3}}}},
    {.h = {{{2, 1}, {4, 1}, {2, 2}, {3, 4}, {1, 5}, {3, 5}}},
     .v = {{{1, 1}, {1, 3}, {2, 3}, {4, 2}, {5, 2}, {5, 4}}}},
    {.h = {{{1, 2}, {4, 2}, {0, 3}, {2, 3}, {3, 3}, {5, 3}, {1, 4}, {4, 4}}},
     .v = {{{2, 1}, {2, 4}, {3, 0}, {3, 2}, {3, 3}, {3, 5}, {4, 1}, {4, 4}}}},
    {.h = {{{0, 2}, {2, 2}, {5, 2}, {0, 4}, {3, 4}, {5, 4}}},
     .v = {{{2, 0}, {2, 3}, {2, 5}, {4, 0}, {4, 2}, {4, 5}}}},
    {.h = {{{1, 1}, {4, 1}, {2, 3}, {3, 3}, {1, 5}, {4, 5}}},
     .v = {{{1, 1}, {1, 4}, {3, 2}, {3, 3}, {5, 1}, {5, 4}}}},
    {.h = {{{1, 1}, {4, 1}, {0, 2}, {2, 2}, {3, 2}, {5, 2}, {1, 3}, {4, 3}, {0, 4}, {2, 4}, {3, 4}, {5, 4}, {1, 5}, {4, 5}}},
     .v = {}},
    {.h = {{{4, 1}, {5, 2}, {1, 3}, {4, 3}, {0, 4}, {1, 5}}},
     .v = {{{1, 1}, {2, 0}, {3, 1}, {3, 4}, {4, 5}, {5, 4}}}},
    {.h = {{{1, 3}, {4, 3}}},
     .v = {{{3, 1}, {3, 4}}}},
    {.h = {{{1, 1}, {2, 1}, {1, 2}, {1, 3}, {2, 3}, {5, 3}, {0, 4}, {3, 4}, {1, 5}, {4, 5}}},
     .v = {{{2, 4}, {3, 1}, {3, 3}, {3, 4}, {4, 0}, {4, 2}, {5, 1}, {5, 4}}}},
});

// The picture numbers: the bare lattice, the stage mazes, then the figures.
inline constexpr int kLatticePicture = 0;
inline constexpr int kMazeCount = static_cast<int>(kMazeWalls.size());
inline constexpr int kFirstStagePicture = kLatticePicture + 1;
inline constexpr int kLastStagePicture = kFirstStagePicture + kMazeCount - 1;
inline constexpr int kPlayerPicture = kLastStagePicture + 1;
inline constexpr int kEnemyPicture = kPlayerPicture + 1;
inline constexpr int kPictureCount = kEnemyPicture + 1;

// Boxes painted over the finished lattice of one picture, corners inclusive.
struct Deviation {
  int picture;
  int x0, y0, x1, y1;
  int color;
};
inline constexpr std::array<Deviation, 4> kDeviations = {{
    // Picture 2 opens its centre: the pillar goes and v(3, 3) keeps only its
    // lower two rows, so the four centre cells form one open area.
    {2, 15, 15, 16, 16, kBlack},
    {2, 15, 18, 16, 19, kSilver},
    // Picture 4 halves the two pillars beside its side openings.
    {4, 5, 10, 5, 11, kBlack},
    {4, 26, 10, 26, 11, kBlack},
}};

// The 5 x 5 figures; '#' is the figure's colour, anything else black.
struct Figure {
  int picture;
  int color;
  std::array<std::string_view, kFigureSide> rows;
};
inline constexpr std::array<Figure, 2> kFigures = {{
    {kPlayerPicture, kYellow, {".....", ".###.", ".###.", ".###.", "....."}},
    {kEnemyPicture, kMagenta, {".....", "..##.", ".###.", ".###.", "....."}},
}};

namespace detail {

constexpr void Fill(PictureBits& p, int x0, int y0, int x1, int y1, int color) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) p.Set(x, y, color);
  }
}

constexpr PictureBits DrawMaze(int index) {
  PictureBits p{kMazeSide, kMazeSide, {}};
  // The frame: rows and columns 1 and 30; the outer ring stays black.
  Fill(p, 1, 1, 30, 1, kSilver);
  Fill(p, 1, 30, 30, 30, kSilver);
  Fill(p, 1, 1, 1, 30, kSilver);
  Fill(p, 30, 1, 30, 30, kSilver);
  for (int l = 1; l <= 5; ++l) {
    for (int k = 1; k <= 5; ++k) Fill(p, 5 * k, 5 * l, 5 * k + 1, 5 * l + 1, kSilver);
  }
  if (index == kLatticePicture) {
    for (int r = 0; r < kCellsPerSide; ++r) {
      for (int c = 0; c < kCellsPerSide; ++c) p.Set(DotSpotX(c), DotSpotY(r), kWhite);
    }
  } else {
    const MazeWalls& walls = kMazeWalls[static_cast<std::size_t>(index - kFirstStagePicture)];
    for (const Segment& s : walls.h) {
      if (s.c >= 0) Fill(p, 5 * s.c + 2, 5 * s.r, 5 * s.c + 4, 5 * s.r + 1, kSilver);
    }
    for (const Segment& s : walls.v) {
      if (s.c >= 0) Fill(p, 5 * s.c, 5 * s.r + 2, 5 * s.c + 1, 5 * s.r + 4, kSilver);
    }
  }
  for (const Deviation& d : kDeviations) {
    if (d.picture == index) Fill(p, d.x0, d.y0, d.x1, d.y1, d.color);
  }
  return p;
}

constexpr PictureBits DrawFigure(const Figure& f) {
  PictureBits p{kFigureSide, kFigureSide, {}};
  for (int y = 0; y < kFigureSide; ++y) {
    for (int x = 0; x < kFigureSide; ++x) {
      if (f.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') p.Set(x, y, f.color);
    }
  }
  return p;
}

constexpr std::array<PictureBits, kPictureCount> DrawAll() {
  std::array<PictureBits, kPictureCount> all{};
  for (int i = kLatticePicture; i <= kLastStagePicture; ++i) all[static_cast<std::size_t>(i)] = DrawMaze(i);
  for (const Figure& f : kFigures) all[static_cast<std::size_t>(f.picture)] = DrawFigure(f);
  return all;
}

inline constexpr std::array<PictureBits, kPictureCount> kPictures = DrawAll();
inline constexpr PictureBits kNoPicture{};

}  // namespace detail

// Picture `index`, 0 to kPictureCount - 1; a 0 x 0 picture for any other index.
constexpr const PictureBits& PictureData(int index) {
  if (index < 0 || index >= kPictureCount) return detail::kNoPicture;
  return detail::kPictures[static_cast<std::size_t>(index)];
}

// The picture's pixels as colours 0x00BBGGRR, row by row from the top.
std::vector<core::Long> PictureColors(int index);

}  // namespace art
