// The icon shows stage 1 in play: maze 1's walls exactly, the figures only in
// corridors, dots only at dot spots, inside a grey border.
#include <set>

#include <gtest/gtest.h>

#include "art/icon.h"
#include "art/pictures.h"
#include "support/colours.h"

namespace {

using support::kMagenta;
using support::kSilver;
using support::kWhite;
using support::kYellow;
// Around the figures the icon shows the form's own grey.
constexpr core::Long kGround = support::kDarkGrey;

int Components(const std::array<core::Long, 1024>& icon, core::Long colour) {
  std::set<int> seen;
  int parts = 0;
  for (int start = 0; start < 1024; ++start) {
    if (icon[start] != colour || seen.count(start)) continue;
    ++parts;
    std::vector<int> todo = {start};
    seen.insert(start);
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      const int x = at % 32, y = at / 32;
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] > 31 || n[1] > 31) continue;
        const int i = n[1] * 32 + n[0];
        if (icon[i] == colour && seen.insert(i).second) todo.push_back(i);
      }
    }
  }
  return parts;
}

TEST(Icon, StageOneInPlay) {
  const auto& icon = art::IconColors();
  const art::PictureBits& maze = art::PictureData(1);
  const core::Long border = icon[0];
  EXPECT_EQ(border & 0xFF, (border >> 8) & 0xFF) << "border is not grey";
  EXPECT_EQ(border & 0xFF, (border >> 16) & 0xFF) << "border is not grey";
  int yellow = 0, magenta = 0, white = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const core::Long c = icon[static_cast<std::size_t>(y * 32 + x)];
      if (x == 0 || y == 0 || x == 31 || y == 31) {
        EXPECT_EQ(c, border) << x << "," << y;
        continue;
      }
      // Silver exactly on the walls: no figure or dot stands on one.
      EXPECT_EQ(c == kSilver, maze.At(x, y) == art::kSilver) << x << "," << y;
      EXPECT_TRUE(c == kSilver || c == kGround || c == kWhite || c == kYellow || c == kMagenta) << x << "," << y;
      if (c == kWhite) {
        ++white;
        EXPECT_TRUE(x % 5 == 3 && y % 5 == 3) << "dot off its spot at " << x << "," << y;
      }
      yellow += c == kYellow;
      magenta += c == kMagenta;
    }
  }
  EXPECT_EQ(yellow, 9);
  EXPECT_EQ(magenta, 3 * 8);
  EXPECT_EQ(Components(icon, kYellow), 1);
  EXPECT_EQ(Components(icon, kMagenta), 3);
  EXPECT_GE(white, 1);
  EXPECT_LT(white, 36 - 4) << "a few dots, not a fresh stage";
}

}  // namespace
