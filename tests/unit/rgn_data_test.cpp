// The region tables: each filled slot must be exactly the banded outline of its
// picture. The outline is checked here from the picture's pixels by the
// properties that make it unique (exact cover, ordered bands, maximal bands),
// not by running the banding again.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "art/pictures.h"
#include "rgn/mod_RGN_Data.h"

namespace {

using core::RECT;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}
// Looks at raw bytes, so it works for any table or part of one. A length of 0 gives true, as for a
// slot that uses all its rectangles.
bool AllZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

// Set by the fixture below and never cleared, so the zero check can tell that the tables are
// already filled.
bool loadedHere = false;

// Loads before each test; loading again just writes the same slots once more.
class RegionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    RGN_LoadAllData();
    loadedHere = true;
  }
};

TEST(RegionTableStart, AllZeroBeforeLoading) {
  // The order of tests can change, for instance by shuffling, so a filled table leads to a skip
  // and not to a failure.
  if (loadedHere) GTEST_SKIP() << "another test in this process filled the table first";
  EXPECT_TRUE(AllZero(RGN_Data, sizeof RGN_Data));
  EXPECT_EQ(RGN_DataLoaded, 0);
}

// Plants the mark 77 in two places that loading must leave alone: slot 13, behind the pictures'
// slots 0 to 12, and the last rectangle of slot 1, which uses just 49.
TEST(RegionTableStart, LoadingTouchesOnlyTheSlotsAndRectanglesInUse) {
  RGN_Data[13].rdh.nCount = 77;
  RGN_Data[1].rects[RGN_MaxRects - 1].left = 77;
  RGN_LoadAllData();
  EXPECT_EQ(RGN_Data[13].rdh.nCount, 77u);
  EXPECT_EQ(RGN_Data[1].rects[RGN_MaxRects - 1].left, 77);
  // Both places go back to zero because HeadersCountsAndBounds expects zeros there.
  RGN_Data[13].rdh.nCount = 0;
  RGN_Data[1].rects[RGN_MaxRects - 1].left = 0;
}

// In bound, right and bottom lie one past the last pixel: {1, 1, 4, 4} is 3 by 3 pixels, from 1 to
// 3.
struct SlotCase {
  int slot;
  std::uint32_t count;
  RECT bound;
};
const SlotCase kSlots[] = {
    {0, 109, {1, 1, 31, 31}}, {1, 49, {1, 1, 31, 31}}, {2, 56, {1, 1, 31, 31}}, {3, 49, {1, 1, 31, 31}},
    {4, 49, {1, 1, 31, 31}},  {5, 49, {1, 1, 31, 31}}, {6, 49, {1, 1, 31, 31}}, {7, 35, {1, 1, 31, 31}},
    {8, 49, {1, 1, 31, 31}},  {9, 49, {1, 1, 31, 31}}, {10, 47, {1, 1, 31, 31}}, {11, 1, {1, 1, 4, 4}},
    {12, 2, {1, 1, 4, 4}},
};

// The header is 32 bytes, four words and a rectangle of 16. nRgnSize counts the rectangles alone:
// slot 0 has 109, so 1744 bytes.
TEST_F(RegionTable, HeadersCountsAndBounds) {
  for (const SlotCase& c : kSlots) {
    SCOPED_TRACE(c.slot);
    const RGN_DataBlock& b = RGN_Data[c.slot];
    EXPECT_EQ(b.rdh.dwSize, 32u);
    EXPECT_EQ(b.rdh.iType, 1u);
    EXPECT_EQ(b.rdh.nCount, c.count);
    EXPECT_EQ(b.rdh.nRgnSize, 16 * c.count);
    EXPECT_TRUE(SameRect(b.rdh.rcBound, c.bound)) << Show(b.rdh.rcBound);
    // Fatal, because the next check uses the count as an index and subtracts it from RGN_MaxRects;
    // a larger count would wrap around.
    ASSERT_LE(b.rdh.nCount, static_cast<std::uint32_t>(RGN_MaxRects));
    EXPECT_TRUE(AllZero(&b.rects[b.rdh.nCount], (RGN_MaxRects - b.rdh.nCount) * sizeof(RECT)))
        << "rectangles beyond the count are not zero";
  }
  EXPECT_TRUE(AllZero(&RGN_Data[13], sizeof(RGN_DataBlock)));
  EXPECT_TRUE(AllZero(RGN_UserData, sizeof RGN_UserData));
}

// Slots 11 and 12 are given in full. For slot 1 the first nine rectangles cover three bands: row
// 1, rows 2 to 4, and rows 5 and 6 with six runs.
TEST_F(RegionTable, RectanglesOfTheSmallSlotsAndTheStartOfSlotOne) {
  struct Case {
    int slot;
    std::vector<RECT> first;
  };
  const Case cases[] = {
      {11, {{1, 1, 4, 4}}},
      {12, {{2, 1, 4, 2}, {1, 2, 4, 4}}},
      {1,
       {{1, 1, 31, 2}, {1, 2, 2, 5}, {30, 2, 31, 5}, {1, 5, 2, 7}, {5, 5, 7, 7}, {10, 5, 12, 7}, {15, 5, 17, 7},
        {20, 5, 27, 7}, {30, 5, 31, 7}}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_TRUE(SameRect(RGN_Data[c.slot].rects[i], c.first[i]))
          << "slot " << c.slot << " rectangle " << i << " is " << Show(RGN_Data[c.slot].rects[i]);
    }
  }
}

TEST_F(RegionTable, BlockBytesAreLittleEndianWordsInOrder) {
  // Slot 12 in full: size 32, type 1, 2 rectangles, 2 * 16 = 32 bytes, the bound (1,1,4,4), then
  // the two rectangles.
  const std::uint32_t expected[] = {32, 1, 2, 32, 1, 1, 4, 4, 2, 1, 4, 2, 1, 2, 4, 4};
  unsigned char bytes[sizeof expected];
  std::memcpy(bytes, &RGN_Data[12], sizeof bytes);
  for (std::size_t w = 0; w < std::size(expected); ++w) {
    // Puts each word together from its bytes, lowest first, so the result does not depend on the
    // byte order of the machine. The top byte is made unsigned before the shift, as it may reach
    // bit 31.
    const std::uint32_t word = bytes[4 * w] | bytes[4 * w + 1] << 8 | bytes[4 * w + 2] << 16 |
                               static_cast<std::uint32_t>(bytes[4 * w + 3]) << 24;
    EXPECT_EQ(word, expected[w]) << "word " << w;
  }
}

TEST_F(RegionTable, EverySlotIsTheBandedOutlineOfItsPicture) {
  for (int slot = 0; slot < art::kPictureCount; ++slot) {
    SCOPED_TRACE(slot);
    const RGN_DataBlock& b = RGN_Data[slot];
    const art::PictureBits& p = art::PictureData(slot);
    const int n = static_cast<int>(b.rdh.nCount);

    // One counter per pixel, row after row, that tells how many rectangles cover it.
    std::vector<int> cover(static_cast<std::size_t>(p.width * p.height), 0);
    // Starts from the first rectangle and grows with the others, so a slot needs at least one.
    RECT bound = b.rects[0];
    for (int i = 0; i < n; ++i) {
      const RECT& r = b.rects[i];
      // Fatal, because the loops below use these edges as indices into cover.
      ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= p.width &&
                  r.bottom <= p.height)
          << Show(r);
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) ++cover[static_cast<std::size_t>(y * p.width + x)];
      }
      bound = {std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
               std::max(bound.bottom, r.bottom)};
    }
    EXPECT_TRUE(SameRect(b.rdh.rcBound, bound));
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const int times = cover[static_cast<std::size_t>(y * p.width + x)];
        // A pixel that is not black must be covered exactly once and a black one not at all. A 2
        // means overlapping rectangles, a 0 on a coloured pixel a hole.
        ASSERT_EQ(times, p.At(x, y) != art::kBlack ? 1 : 0) << "pixel " << x << "," << y;
      }
    }

    // Bands: runs of rectangles sharing top and bottom, top to bottom, each
    // left to right with a gap between runs; touching bands differ.
    std::vector<std::vector<RECT>> bands;
    for (int i = 0; i < n; ++i) {
      const RECT& r = b.rects[i];
      // A change of top or bottom starts a new band. Slot 12 gives two bands of one run each: row
      // 1 with (2,1,4,2), rows 2 and 3 with (1,2,4,4).
      if (bands.empty() || bands.back()[0].top != r.top || bands.back()[0].bottom != r.bottom) {
        bands.push_back({r});
      } else {
        // Strictly less: if one run ended where the next begins, the two would have to be a single
        // run.
        ASSERT_LT(bands.back().back().right, r.left) << "runs touch or are out of order at " << Show(r);
        bands.back().push_back(r);
      }
    }
    for (std::size_t k = 1; k < bands.size(); ++k) {
      const RECT& above = bands[k - 1][0];
      const RECT& here = bands[k][0];
      ASSERT_GE(here.top, above.bottom) << "bands out of order at " << Show(here);
      // Bands with empty rows between them may look alike. Touching bands with the same runs would
      // have to be one taller band.
      if (here.top == above.bottom) {
        // Equal sizes come first, so the loop never reads past the end of the band above.
        bool same = bands[k].size() == bands[k - 1].size();
        for (std::size_t j = 0; same && j < bands[k].size(); ++j) {
          same = bands[k][j].left == bands[k - 1][j].left && bands[k][j].right == bands[k - 1][j].right;
        }
        EXPECT_FALSE(same) << "band at row " << here.top << " repeats the band above it";
      }
    }
  }
}

}  // namespace
