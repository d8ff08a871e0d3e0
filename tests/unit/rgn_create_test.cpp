// Making regions from the tables: the pixels they hold, where they are
// placed, and the fatal message for a slot that describes no region, observed
// without ending the test process.
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "art/pictures.h"
#include "core/gdi.h"
#include "core/runtime.h"
#include "rgn/mod_RGN_Data.h"
#include "support/pictures.h"
#include "support/seams.h"

namespace {

// Compared with the whole list of messages, so the text must match exactly and be shown exactly
// once.
const std::string kFatal = "It failed in reading of region data.";

class CreateRegion : public ::testing::Test {
 protected:
  void SetUp() override {
    RGN_LoadAllData();
    liveBefore = core::LiveObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(core::LiveObjectCount(), liveBefore) << "a region was left behind";
  }

  // The region's pixels; the region is released.
  core::Region Take(core::HRGN rgn) {
    core::Region pixels;
    EXPECT_TRUE(core::RegionPixels(rgn, &pixels)) << "not a live region";
    EXPECT_TRUE(core::DeleteObject(rgn));
    return pixels;
  }

  TestSeams seams;
  std::vector<std::string>& messages = seams.host.messages;
  std::size_t liveBefore = 0;
};

using support::Opaque;
using support::SameArea;

TEST_F(CreateRegion, EverySlotHoldsItsPicturesOpaquePixels) {
  for (int index = 0; index < art::kPictureCount; ++index) {
    EXPECT_TRUE(SameArea(Take(RGN_CreateRegion(index, 0, 0)), Opaque(index, 0, 0))) << "picture " << index;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(CreateRegion, PlayerSlotIsTheNinePixelSquare) {
  const core::Region r = Take(RGN_CreateRegion(11, 0, 0));
  int pixels = 0;
  for (const core::Rect& rect : r) pixels += rect.width * rect.height;
  EXPECT_EQ(pixels, 9);
  for (int y = 1; y <= 3; ++y) {
    for (int x = 1; x <= 3; ++x) EXPECT_TRUE(r.contains(core::Point{x, y})) << x << "," << y;
  }
}

TEST_F(CreateRegion, EnemySlotAtTwentySixPixels) {
  core::Region expected = core::Region(core::Rect(28, 27, 2, 1)) | core::Rect(27, 28, 3, 2);  // (28,27,30,28) and (27,28,30,30)
  EXPECT_TRUE(SameArea(Take(RGN_CreateRegion(12, 390, 390)), expected));
}

// -20 / 15 is -1.33 and must give -1; rounding down would give -2. In the same way 7 gives 0 and
// 29 gives 1.
TEST_F(CreateRegion, MovesByWholePixelsCutTowardZero) {
  struct Case {
    Single x, y;
    int dx, dy;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 75, 0, 5}, {7, 0, 0, 0}, {-20, 0, -1, 0}, {29, -29, 1, -1}, {480, 15, 32, 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameArea(Take(RGN_CreateRegion(11, c.x, c.y)), Opaque(11, c.dx, c.dy))) << "x " << c.x << " y " << c.y;
  }
}

TEST_F(CreateRegion, EachCallMakesANewRegion) {
  const core::HRGN a = RGN_CreateRegion(1, 0, 0);
  const core::HRGN b = RGN_CreateRegion(1, 0, 0);
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  core::OffsetRgn(a, 3, 0);
  EXPECT_TRUE(SameArea(Take(b), Opaque(1, 0, 0))) << "regions share their pixels";
  Take(a);
}

TEST_F(CreateRegion, ABlockThatDescribesNoRegionIsFatal) {
  const Long indices[] = {13, 14, -1, std::numeric_limits<Long>::min(), RGN_UserDataBase, RGN_UserDataBase + 7,
                          RGN_UserDataBase + 8, std::numeric_limits<Long>::max()};
  for (Long index : indices) {
    messages.clear();
    int code = -1;
    try {
      RGN_CreateRegion(index, 0, 0);
    } catch (const host::test::ProgramEnded& e) {
      code = e.code;
    }
    EXPECT_EQ(code, core::kFatalExitCode) << "index " << index << ": the program ends, reporting a failure";
    EXPECT_EQ(messages, std::vector<std::string>{kFatal}) << "index " << index;
  }
}

TEST_F(CreateRegion, ASlotNotYetFilledIsFatal) {
  RGN_DataBlock saved;
  std::memcpy(&saved, &RGN_Data[11], sizeof saved);
  std::memset(&RGN_Data[11], 0, sizeof saved);
  EXPECT_THROW(RGN_CreateRegion(11, 75, 75), host::test::ProgramEnded);
  EXPECT_EQ(messages, std::vector<std::string>{kFatal});
  std::memcpy(&RGN_Data[11], &saved, sizeof saved);
}

TEST_F(CreateRegion, SizesBeyondTheBlockAreRefusedNotRead) {
  RGN_UserData[0].rdh = {32, core::RDH_RECTANGLES, 100, 1600, {0, 0, 1, 1}};
  EXPECT_THROW(RGN_CreateRegion(RGN_UserDataBase, 0, 0), host::test::ProgramEnded);
  EXPECT_EQ(messages, std::vector<std::string>{kFatal});
  RGN_UserData[0].rdh = {};
}

}  // namespace
