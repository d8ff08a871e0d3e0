// Shaped pictures and the sprite canvas: what a window shows, what its image
// holds, and who owns each region.
#include <gtest/gtest.h>

#include <string>

#include "art/pictures.h"
#include "core/forms.h"
#include "core/gdi.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "support/colours.h"
#include "support/pictures.h"
#include "support/seams.h"

using namespace core;

namespace {

using support::kMagenta;
using support::kSilver;
using support::kYellow;
using support::Opaque;
using support::PixelCount;
using support::SameArea;

// Positions are in units of 15 to a pixel, so 480 makes a canvas of 32 x 32 pixels. The members
// are built in the order written and destroyed in reverse, so the seams outlast the window and the
// canvas.
struct CanvasFixture : ::testing::Test {
  TestSeams seams;
  core::Window form{"CanvasHost"};
  Surface canvas{&form, "Canvas"};

  void SetUp() override {
    form.SetWidth(480);
    form.SetHeight(480);
    RGN_InitCanvas(canvas, 1, 480, 480);
  }
  // The tag reads "region,mode"; the part before the comma is the handle of the region gathered so
  // far, 0 when there is none.
  HRGN Pending() const { return std::stol(canvas.Tag().substr(0, canvas.Tag().find(','))); }
  // Takes x and y by value because RGN_DrawSprite writes the snapped position back into its
  // arguments; this way tests can pass plain numbers.
  void Draw(int index, Single x, Single y) { RGN_DrawSprite(index, canvas, x, y); }
  // Reads one point per pixel, at its top left corner.
  int Count(Long color) const {
    int n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) n += canvas.Point(x * 15, y * 15) == color;
    return n;
  }
};

}  // namespace

// Follows one region handle from the first draw until the window takes it over. The sprites at 30
// and 150 land on pixels 2 and 10, which is where the expected outlines are placed.
TEST_F(CanvasFixture, TagFollowsInitDrawApply) {
  EXPECT_EQ(canvas.Tag(), "0,1");
  Draw(12, 30, 30);
  const HRGN first = Pending();
  EXPECT_NE(first, 0);
  EXPECT_EQ(canvas.Tag(), std::to_string(first) + ",1");
  EXPECT_TRUE(RegionPixels(first, nullptr)) << "the pending region is a live region";
  Draw(12, 150, 150);
  const HRGN second = Pending();
  EXPECT_FALSE(RegionPixels(first, nullptr)) << "the earlier pending region was merged and released";
  RGN_ApplyCanvas(canvas);
  EXPECT_EQ(canvas.Tag(), "0,1");
  EXPECT_FALSE(RegionPixels(second, nullptr)) << "the window owns the region now";
  ASSERT_TRUE(canvas.Shape());
  EXPECT_TRUE(SameArea(*canvas.Shape(), Opaque(12, 2, 2) | Opaque(12, 10, 10)));
}

TEST_F(CanvasFixture, TheModeTextIsKeptAsTheInitWroteIt) {
  RGN_InitCanvas(canvas, 3, 480, 480);
  Draw(11, 0, 0);
  EXPECT_EQ(canvas.Tag().substr(canvas.Tag().find(',')), ",3");
  RGN_ApplyCanvas(canvas);
  EXPECT_EQ(canvas.Tag(), "0,3");
  canvas.SetTag("0,1.0");  // a mode written by someone else: read as a number, written as 1
  Draw(11, 0, 0);
  EXPECT_EQ(canvas.Tag().substr(canvas.Tag().find(',')), ",1");
}

// An empty shape and no shape are opposites: the first hides the whole window, the second shows
// all of it. The sprite at 480 starts at pixel 32, one past the last column, so it gives the first
// case.
TEST_F(CanvasFixture, ApplyWithNothingDrawnRemovesTheShape) {
  Draw(12, 480, 0);
  RGN_ApplyCanvas(canvas);
  ASSERT_TRUE(canvas.Shape());
  EXPECT_TRUE((*canvas.Shape() & core::Rect(0, 0, 32, 32)).isEmpty()) << "a sprite beyond the edge shows nothing";
  RGN_ApplyCanvas(canvas);
  EXPECT_FALSE(canvas.Shape()) << "no sprite since the last apply: the whole rectangle shows";
}

TEST_F(CanvasFixture, SpritePartlyOutsideShowsOnlyItsInsidePart) {
  // The picture lands at pixel (29, -2), so the player's 3 x 3 body covers x 30..32 and y -1..1.
  // Inside the canvas that leaves x 30..31, y 0..1.
  Draw(11, 29 * 15, -2 * 15);
  RGN_ApplyCanvas(canvas);
  ASSERT_TRUE(canvas.Shape());
  EXPECT_TRUE(SameArea(*canvas.Shape() & core::Rect(0, 0, 32, 32), core::Region(core::Rect(30, 0, 2, 2))));
  EXPECT_EQ(Count(kYellow), 4) << "only the four inside pixels are painted";
}

TEST_F(CanvasFixture, OverlappingSpritesInModeOne) {
  Draw(12, 0, 0);   // enemy figure at 1..3
  Draw(11, 15, 0);  // player figure at 2..4 across, 1..3 down: over part of it
  RGN_ApplyCanvas(canvas);
  EXPECT_TRUE(SameArea(*canvas.Shape(), Opaque(12, 0, 0) | Opaque(11, 1, 0)));
  EXPECT_EQ(canvas.Point(2 * 15, 2 * 15), kYellow) << "the later sprite covers the earlier";
  EXPECT_EQ(canvas.Point(1 * 15, 2 * 15), kMagenta) << "the earlier shows where the later has no pixel";
  // The player's 9 pixels and the two enemy pixels left uncovered, (1, 2) and (1, 3), make 11, so
  // 1013 must be white.
  EXPECT_EQ(Count(White), 32 * 32 - PixelCount(Opaque(12, 0, 0) | Opaque(11, 1, 0))) << "white everywhere no sprite was painted";
}

TEST_F(CanvasFixture, FirstSpriteOfAFrameClearsTheImage) {
  Draw(12, 0, 0);
  RGN_ApplyCanvas(canvas);
  Draw(12, 300, 300);
  RGN_ApplyCanvas(canvas);
  EXPECT_EQ(canvas.Point(2 * 15, 1 * 15), White) << "last frame's sprite is gone";
  EXPECT_EQ(canvas.Point(22 * 15, 21 * 15), kMagenta);
}

TEST_F(CanvasFixture, ModeThreeNeitherClearsNorPaints) {
  canvas.PSet(5 * 15, 5 * 15, 0x00123456);
  RGN_InitCanvas(canvas, 3, 480, 480);
  // Set again after the init, so the test does not depend on whether the init clears the image.
  // Without a mark, a wrongly cleared image could look unchanged.
  canvas.PSet(5 * 15, 5 * 15, 0x00123456);
  const core::Image before = canvas.Image();
  Draw(12, 60, 60);
  RGN_ApplyCanvas(canvas);
  EXPECT_EQ(canvas.Image(), before) << "mode 3 collects outlines only";
  EXPECT_TRUE(SameArea(*canvas.Shape(), Opaque(12, 4, 4)));
}

TEST_F(CanvasFixture, ModeTwoFillsTheOutline) {
  RGN_InitCanvas(canvas, 2, 480, 480);
  // Named variables, because the call writes the snapped position back into them.
  Single x = 0, y = 0;
  RGN_DrawSprite(12, canvas, x, y, 0x000000FF);
  Single x2 = 150, y2 = 0;
  RGN_DrawSprite(12, canvas, x2, y2);  // no colour: the canvas's own
  RGN_ApplyCanvas(canvas);
  EXPECT_EQ(canvas.Point(2 * 15, 1 * 15), 0x000000FF);
  EXPECT_EQ(canvas.Point(12 * 15, 1 * 15), White);
}

TEST_F(CanvasFixture, DrawSnapsThePositionIntoTheCallersVariables) {
  struct Case {
    Single in, out;
  };
  // Positions are cut to a multiple of 15 toward zero, not rounded down: 29 / 15 gives 1 and so
  // 15, while -20 / 15 gives -1 and so -15. Rounding down would turn -7 into -15.
  for (const Case c : {Case{29, 15}, Case{-7, 0}, Case{480, 480}, Case{-20, -15}, Case{22.5f, 15}}) {
    Single x = c.in, y = c.in;
    RGN_DrawSprite(12, canvas, x, y);
    EXPECT_EQ(x, c.out) << c.in;
    EXPECT_EQ(y, c.out) << c.in;
  }
  // Hands the region gathered by the draws above to the window.
  RGN_ApplyCanvas(canvas);
}

TEST_F(CanvasFixture, AThousandFramesLeakNothing) {
  auto frame = [&](int i) {
    // The remainder keeps the figure inside the canvas: the last start is pixel 26, and a 5 pixel
    // picture then ends at 30.
    Single x1 = static_cast<Single>((i % 27) * 15), y1 = 30;
    Single x2 = 90, y2 = static_cast<Single>((i % 27) * 15);
    RGN_DrawSprite(12, canvas, x1, y1);
    RGN_DrawSprite(12, canvas, x2, y2);
    RGN_ApplyCanvas(canvas);
  };
  // One frame runs before the counts are taken, so that the shape the window holds between frames
  // is already part of the baseline.
  frame(0);
  const std::size_t live = LiveObjectCount();
  const std::size_t failed = FailedDeleteCount();
  for (int i = 1; i <= 1000; ++i) frame(i);
  EXPECT_EQ(LiveObjectCount(), live);
  EXPECT_EQ(FailedDeleteCount(), failed) << "nothing released twice";
}

TEST(ShowPicture, SizesShapesAndPaints) {
  TestSeams seams;
  core::Window form("ShowHost");
  Surface box(&form, "Box");
  // A size unlike the picture's, so the checks below see a real resize: 5 pixels times 15 is 75.
  box.Move(0, 0, 375, 255);
  RGN_ShowPicture(11, box, true);
  EXPECT_EQ(box.Width(), 75);
  EXPECT_EQ(box.Height(), 75);
  EXPECT_TRUE(SameArea(*box.Shape(), Opaque(11, 0, 0)));
  EXPECT_EQ(box.Point(2 * 15, 2 * 15), 0x0000FFFF);
  EXPECT_EQ(box.Point(0, 0), White) << "outside the outline the image keeps the back colour";

  // The same box again, now from the small figure to a maze: it has to grow to 32 x 15 = 480 and
  // take a new shape.
  RGN_ShowPicture(1, box, false);
  EXPECT_EQ(box.Width(), 480);
  EXPECT_TRUE(SameArea(*box.Shape(), Opaque(1, 0, 0)));
  // Pixel (1, 1) lies on the maze's silver frame, so white here means that nothing was painted.
  EXPECT_EQ(box.Point(15, 15), White) << "paint off: sized and shaped, the image only cleared";
}

// One box serves all ten mazes in turn, so walls left over from the maze before would count as
// mismatches.
TEST(ShowPicture, StageImageIsSilverOnTheWallsAndWhiteElsewhere) {
  TestSeams seams;
  core::Window form("StageHost");
  Surface box(&form, "Stage");
  for (int index = 1; index <= 10; ++index) {
    RGN_ShowPicture(index, box, true);
    const auto pic = art::PictureData(index);
    // Counted rather than checked one by one, so a wrong maze gives a single failure instead of up
    // to 1024.
    int mismatches = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const Long want = pic.At(x, y) == art::kBlack ? White : kSilver;
        mismatches += box.Point(x * 15, y * 15) != want;
      }
    EXPECT_EQ(mismatches, 0) << "picture " << index;
  }
}
