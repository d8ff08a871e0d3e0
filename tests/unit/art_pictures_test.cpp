// The built-in pictures against the rules they are drawn by: sizes, colours,
// the lattice, the walls' counts and symmetries, and a maze a figure can walk.
#include <algorithm>
#include <array>
#include <map>
#include <queue>
#include <set>

#include <gtest/gtest.h>

#include "art/pictures.h"

namespace {

using art::PictureBits;
using art::PictureData;

using art::kBlack;
using art::kMagenta;
using art::kSilver;
using art::kWhite;
using art::kYellow;

// Red sits in the low byte and blue in the high one, so index 11 (255, 255, 0) must give
// 0x0000FFFF. It is the one case that tells the byte order: with red and blue swapped it would be
// 0x00FFFF00, while the other four read the same both ways.
TEST(Palette, ColoursAreBlueGreenRedWords) {
  struct Case {
    int index;
    int r, g, b;
  };
  const Case cases[] = {{0, 0, 0, 0}, {8, 192, 192, 192}, {11, 255, 255, 0}, {13, 255, 0, 255}, {15, 255, 255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(art::PaletteColor(c.index), (c.b << 16) | (c.g << 8) | c.r) << "index " << c.index;
  }
}

// What one picture must contain: its side in pixels, how many of its pixels are not black, and the
// exact set of palette indices in use.
struct PictureCase {
  int index;
  int side;
  int opaque;
  std::set<int> colours;
};
// A maze's count can be worked out from its parts: the frame has 116 pixels, the 25 pillars 100,
// and a wall segment 6. Picture 1 has 12 segments, so 116 + 100 + 72 = 288. Picture 0 has no
// segments but 36 dots, giving 252. Picture 4 has 16 segments less 4 missing pillar pixels, giving
// 308. Changing a wall means changing this count and the one in WallCountsByDirection.
const PictureCase kPictureCases[] = {
    {0, 32, 252, {kBlack, kSilver, kWhite}},  {1, 32, 288, {kBlack, kSilver}},  {2, 32, 330, {kBlack, kSilver}},
    {3, 32, 288, {kBlack, kSilver}},          {4, 32, 308, {kBlack, kSilver}},  {5, 32, 288, {kBlack, kSilver}},
    {6, 32, 288, {kBlack, kSilver}},          {7, 32, 300, {kBlack, kSilver}},  {8, 32, 288, {kBlack, kSilver}},
    {9, 32, 240, {kBlack, kSilver}},          {10, 32, 324, {kBlack, kSilver}}, {11, 5, 9, {kBlack, kYellow}},
    {12, 5, 8, {kBlack, kMagenta}},
};

TEST(Pictures, SizesOpaqueCountsAndColours) {
  for (const PictureCase& c : kPictureCases) {
    SCOPED_TRACE(c.index);
    const PictureBits& p = PictureData(c.index);
    ASSERT_EQ(p.width, c.side);
    ASSERT_EQ(p.height, c.side);
    int opaque = 0;
    std::set<int> seen;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        seen.insert(p.At(x, y));
        opaque += p.At(x, y) != kBlack;
      }
    }
    EXPECT_EQ(opaque, c.opaque);
    EXPECT_EQ(seen, c.colours);
    const std::vector<core::Long> colours = art::PictureColors(c.index);
    // The size must hold before the indexed read below, so a wrong one ends the test here.
    ASSERT_EQ(colours.size(), static_cast<std::size_t>(c.side * c.side));
    // The two counts agree only if black pixels turn into colour 0 and the others into something
    // else.
    EXPECT_EQ(std::count_if(colours.begin(), colours.end(), [](core::Long v) { return v != 0; }), c.opaque);
    EXPECT_EQ(colours[static_cast<std::size_t>(2 * c.side + 2)], art::PaletteColor(p.At(2, 2)));
  }
  // The pictures run from 0 to 12; an index just past either end yields a picture of width 0.
  EXPECT_EQ(PictureData(13).width, 0);
  EXPECT_EQ(PictureData(-1).width, 0);
}

// Both figures keep a black rim one pixel wide inside their 5 x 5 picture. The player fills the 3
// x 3 middle, 9 pixels; the enemy lacks the corner at (1, 1), which leaves 8 and makes a mirrored
// drawing fail.
TEST(Pictures, Figures) {
  const PictureBits& player = PictureData(11);
  const PictureBits& enemy = PictureData(12);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool body = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(player.At(x, y), body ? kYellow : kBlack) << x << "," << y;
      const bool enemyPixel = (y == 1 && (x == 2 || x == 3)) || ((y == 2 || y == 3) && x >= 1 && x <= 3);
      EXPECT_EQ(enemy.At(x, y), enemyPixel ? kMagenta : kBlack) << x << "," << y;
    }
  }
}

// The lattice repeats every 5 pixels: remainders 0 and 1 belong to walls, 2 to 4 to a cell. Cells
// therefore span 2..4, 7..9 and so on to 27..29, and the edge columns 0, 1, 30 and 31 drop out by
// their remainders.
bool InCell(int x, int y) { return x >= 2 && y >= 2 && x % 5 >= 2 && x % 5 <= 4 && y % 5 >= 2 && y % 5 <= 4; }
// The bounds keep out the ring and frame, whose remainders are also 0 and 1. What is left is 5..6,
// 10..11, up to 25..26 each way: 25 pillars of 2 x 2.
bool IsPillar(int x, int y) { return x >= 5 && x <= 26 && y >= 5 && y <= 26 && x % 5 <= 1 && y % 5 <= 1; }

// Pixels the two pictures that leave the lattice change on its pillars.
const std::map<int, std::set<std::pair<int, int>>> kMissingPillarPixels = {
    {2, {{15, 15}, {16, 15}, {15, 16}, {16, 16}}},
    {4, {{5, 10}, {5, 11}, {26, 10}, {26, 11}}},
};

// Pixels between two pillars match no branch, because those are the wall segments that differ from
// maze to maze; WallCountsByDirection covers them.
TEST(Pictures, EveryMazeKeepsTheLattice) {
  for (int i = 0; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const PictureBits& p = PictureData(i);
    // The count comes first because at() throws for a picture that has no entry.
    const auto missing = kMissingPillarPixels.count(i) ? kMissingPillarPixels.at(i) : std::set<std::pair<int, int>>{};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const int px = p.At(x, y);
        if (x == 0 || y == 0 || x == 31 || y == 31) {
          EXPECT_EQ(px, kBlack) << "ring " << x << "," << y;
        } else if (x == 1 || y == 1 || x == 30 || y == 30) {
          EXPECT_EQ(px, kSilver) << "frame " << x << "," << y;
        } else if (IsPillar(x, y)) {
          EXPECT_EQ(px, missing.count({x, y}) ? kBlack : kSilver) << "pillar " << x << "," << y;
        } else if (InCell(x, y)) {
          // The middle pixel of a cell, 3, 8, up to 28 each way. Only picture 0 carries the 36
          // white dots there; the stage mazes leave the spots black.
          const bool dotSpot = x % 5 == 3 && y % 5 == 3;
          EXPECT_EQ(px, i == 0 && dotSpot ? kWhite : kBlack) << "cell " << x << "," << y;
        }
      }
    }
  }
}

// Pins the exact edge of each irregular wall. In picture 2 the gap left by the missing pillar runs
// on through row 17 and the wall starts at row 18. In picture 4 the pillar at 5..6 loses only its
// outer column.
TEST(Pictures, Deviations) {
  EXPECT_EQ(PictureData(2).At(15, 17), kBlack);
  EXPECT_EQ(PictureData(2).At(15, 18), kSilver);
  EXPECT_EQ(PictureData(4).At(5, 10), kBlack);
  EXPECT_EQ(PictureData(4).At(6, 10), kSilver);
}

// A segment's colour when it is all one colour, -1 when it is mixed.
int SegmentColour(const PictureBits& p, int x0, int y0, int w, int h) {
  const int first = p.At(x0, y0);
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      if (p.At(x, y) != first) return -1;
    }
  }
  return first;
}

TEST(Pictures, WallCountsByDirection) {
  struct Case {
    int index, h, v;
  };
  const Case cases[] = {{0, 0, 0}, {1, 6, 6}, {2, 8, 11}, {3, 6, 6}, {4, 8, 8}, {5, 6, 6},
                        {6, 6, 6}, {7, 14, 0}, {8, 6, 6}, {9, 2, 2}, {10, 10, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const PictureBits& p = PictureData(c.index);
    int h = 0, v = 0;
    // Here a picks one of the six cells along a wall line and b one of the five lines between
    // cells, so there are 30 possible segments in each direction. For a = 0, b = 1 the horizontal
    // one covers x 2..4, y 5..6 and the vertical one x 5..6, y 2..4.
    for (int a = 0; a < 6; ++a) {
      for (int b = 1; b < 6; ++b) {
        const int hc = SegmentColour(p, 5 * a + 2, 5 * b, 3, 2);  // h(a, b)
        const int vc = SegmentColour(p, 5 * b, 5 * a + 2, 2, 3);  // v(b, a)
        // This segment is black in row 17 and silver below, so it reads as -1 and adds nothing to
        // v.
        const bool partial = c.index == 2 && b == 3 && a == 3;    // v(3, 3) of picture 2
        if (!partial) {
          EXPECT_NE(hc, -1);
          EXPECT_NE(vc, -1);
        }
        h += hc == kSilver;
        v += vc == kSilver;
      }
    }
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(v, c.v);
  }
}

// Powers of two, so that several symmetries fit in one int.
enum Sym { kHalfTurn = 1, kMirrorX = 2, kMirrorY = 4, kDiagonal = 8, kAntiDiagonal = 16, kQuarterTurn = 32 };

int Symmetries(const PictureBits& p) {
  int found = 0;
  // Tries one mapping on all 1024 pixels. A mapping has to stay within 0..31, hence 31 - x, which
  // swaps columns 0 and 31.
  auto holds = [&](auto map) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const auto [mx, my] = map(x, y);
        if (p.At(x, y) != p.At(mx, my)) return false;
      }
    }
    return true;
  };
  if (holds([](int x, int y) { return std::pair{31 - x, 31 - y}; })) found |= kHalfTurn;
  if (holds([](int x, int y) { return std::pair{31 - x, y}; })) found |= kMirrorX;
  if (holds([](int x, int y) { return std::pair{x, 31 - y}; })) found |= kMirrorY;
  if (holds([](int x, int y) { return std::pair{y, x}; })) found |= kDiagonal;
  if (holds([](int x, int y) { return std::pair{31 - y, 31 - x}; })) found |= kAntiDiagonal;
  // Done twice, this mapping gives (31 - x, 31 - y), so a picture with this bit also has the half
  // turn.
  if (holds([](int x, int y) { return std::pair{31 - y, x}; })) found |= kQuarterTurn;
  return found;
}

// The symmetries each maze is meant to have catch a mistyped wall.
TEST(Pictures, MazeSymmetries) {
  constexpr int kAll = kHalfTurn | kMirrorX | kMirrorY | kDiagonal | kAntiDiagonal | kQuarterTurn;
  struct Case {
    int index;
    int required;
    bool none;  // no symmetry at all
  };
  // The required bits are a minimum: further symmetries do not fail the test.
  const Case cases[] = {
      {1, kHalfTurn, false}, {2, 0, true}, {3, kHalfTurn, false}, {4, kMirrorX, false},
      {5, kHalfTurn, false}, {6, kAll, false}, {7, kMirrorX | kMirrorY | kHalfTurn, false},
      {8, kHalfTurn, false}, {9, kAll, false}, {10, 0, true},
  };
  for (const Case& c : cases) {
    const int found = Symmetries(PictureData(c.index));
    EXPECT_EQ(found & c.required, c.required) << "picture " << c.index;
    // With nothing required the check above passes whatever was found, so pictures 2 and 10 need
    // this one.
    if (c.none) {
      EXPECT_EQ(found, 0) << "picture " << c.index;
    }
  }
}

// Where a 3 x 3 body fits on black pixels, and where a one-pixel step takes it.
struct Walker {
  // Held by reference, so the picture must outlive the walker.
  const PictureBits& p;
  bool Fits(int x, int y) const {
    // Comes before the pixel reads so that At is not asked for a place outside the picture. At
    // width 32 the last x that fits is 29.
    if (x < 0 || y < 0 || x + 3 > p.width || y + 3 > p.height) return false;
    for (int dy = 0; dy < 3; ++dy) {
      for (int dx = 0; dx < 3; ++dx) {
        if (p.At(x + dx, y + dy) != kBlack) return false;
      }
    }
    return true;
  }
};
constexpr std::array<std::pair<int, int>, 4> kSteps = {{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};

TEST(Pictures, StageMazesHaveBlackCellsOneMazeAndNoDeadEnds) {
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const PictureBits& p = PictureData(i);
    const Walker walker{p};
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 6; ++c) {
        // Must hold before the search, which puts the start position (2, 2) in the set without
        // testing it.
        ASSERT_TRUE(walker.Fits(5 * c + 2, 5 * r + 2)) << "cell " << c << "," << r << " is not black";
        EXPECT_EQ(p.At(5 * c + 3, 5 * r + 3), kBlack);
      }
    }
    // Everywhere a figure can go from the start cell (0, 0).
    std::set<std::pair<int, int>> reached = {{2, 2}};
    std::queue<std::pair<int, int>> todo;
    todo.push({2, 2});
    while (!todo.empty()) {
      // Copies the position, since pop() destroys the element that front() refers to.
      const auto [x, y] = todo.front();
      todo.pop();
      for (const auto& [dx, dy] : kSteps) {
        // Only a position new to the set is queued, so each is expanded once and the search ends
        // even though the maze has loops.
        if (walker.Fits(x + dx, y + dy) && reached.insert({x + dx, y + dy}).second) todo.push({x + dx, y + dy});
      }
    }
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 6; ++c) {
        const int x = 5 * c + 2, y = 5 * r + 2;
        EXPECT_TRUE(reached.count({x, y})) << "cell " << c << "," << r << " cannot be reached";
        int exits = 0;
        // One pixel is enough to tell an open side: from (2, 2) a step right covers x 3..5 and is
        // blocked if the wall's first column, 5, is silver there.
        for (const auto& [dx, dy] : kSteps) exits += walker.Fits(x + dx, y + dy);
        EXPECT_GE(exits, 2) << "cell " << c << "," << r << " is a dead end";
      }
    }
  }
}

}  // namespace
