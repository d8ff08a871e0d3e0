// The run time's promises that the engine and the game build on.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <cstring>
#include <limits>
#include <vector>

#include "core/colour.h"
#include "core/compositor.h"
#include "core/convert.h"
#include "core/forms.h"
#include "core/gdi.h"
#include "core/random.h"
#include "core/runtime.h"
#include "core/timer.h"
#include "support/colours.h"
#include "support/seams.h"

using namespace core;
using support::kDarkGrey;

namespace {
// Lays a header and its rectangles out as one run of bytes. The claimed count is apart from the
// list's own length so that a header can promise more than follows: two rectangles claimed as
// three announce 48 bytes where 32 lie.
std::vector<unsigned char> Block(std::uint32_t dwSize, std::uint32_t iType, std::vector<RECT> rects,
                                 std::uint32_t claimed) {
  std::vector<unsigned char> bytes(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  RGNDATAHEADER h{dwSize, iType, claimed, claimed * 16u, {0, 0, 0, 0}};
  std::memcpy(bytes.data(), &h, sizeof h);
  // An empty vector may hand out a null pointer, which memcpy must not be given even for no bytes.
  if (!rects.empty()) std::memcpy(bytes.data() + sizeof h, rects.data(), rects.size() * sizeof(RECT));
  return bytes;
}
}  // namespace

TEST(Regions, CreationRefusesBlocksThatDescribeNoRegion) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool valid;
  };
  const std::vector<RECT> two{{1, 1, 4, 2}, {0, 2, 4, 4}};
  // The size, type and count cases each change one argument of the good block, so a refusal can be
  // traced to that argument. The inside-out rectangle has its left edge, 4, beyond its right, 1.
  const Case cases[] = {
      {"a good block", Block(32, 1, two, 2), true},
      {"no rectangles", Block(32, 1, {}, 0), true},
      {"all zero", std::vector<unsigned char>(1792, 0), false},
      {"wrong header size", Block(28, 1, two, 2), false},
      {"wrong type", Block(32, 2, two, 2), false},
      {"more rectangles claimed than given", Block(32, 1, two, 3), false},
      {"an inside-out rectangle", Block(32, 1, {{4, 1, 1, 2}}, 1), false},
  };
  for (const Case& c : cases) {
    // Counted anew for each case: a refused block must leave no object behind, and an accepted one
    // exactly one.
    const std::size_t live = LiveObjectCount();
    HRGN h = ExtCreateRegion(nullptr, static_cast<std::uint32_t>(c.bytes.size()), c.bytes.data());
    EXPECT_EQ(h != 0, c.valid) << c.what;
    EXPECT_EQ(LiveObjectCount(), live + (c.valid ? 1 : 0)) << c.what;
    if (h) {
      EXPECT_TRUE(DeleteObject(h));
    }
  }
  // The same bytes that pass without a transform are refused with this one.
  const XFORM shear{1, 0.5f, 0, 1, 0, 0};
  const auto good = Block(32, 1, two, 2);
  EXPECT_EQ(ExtCreateRegion(&shear, static_cast<std::uint32_t>(good.size()), good.data()), 0);
}

TEST(Regions, UnionMoveAndRelease) {
  HRGN a = CreateRectRgn(0, 0, 2, 2);
  HRGN b = CreateRectRgn(1, 1, 3, 3);
  // The two squares share pixel (1, 1), so their union is seven pixels and no rectangle, hence
  // COMPLEXREGION. The target is also the first source.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR + 1), ERROR_REGION) << "the union is the only mode";
  EXPECT_EQ(OffsetRgn(a, 10, -1), COMPLEXREGION);
  Region got;
  ASSERT_TRUE(RegionPixels(a, &got));
  // CreateRectRgn takes edges, Rect takes a corner and a size: the squares at (0, 0) and (1, 1),
  // moved by (10, -1), lie at (10, -1) and (11, 0). The refused mode above must have left the
  // union as it was.
  EXPECT_EQ(got, Region(Rect(10, -1, 2, 2)) | Rect(11, 0, 2, 2));
  // The count is compared with its value before, as other deletes may already have failed in this
  // process.
  const std::size_t failed = FailedDeleteCount();
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_FALSE(DeleteObject(a)) << "a second release is refused";
  EXPECT_EQ(FailedDeleteCount(), failed + 1);
  EXPECT_TRUE(DeleteObject(b));
}

// A join takes a short way where the second region lies wholly below or
// above the first; wherever it lies, the result is the union.
TEST(Regions, AJoinIsTheUnionWhereverTheSecondLies) {
  struct Case {
    const char* where;
    Rect second;
  };
  // Covers columns 2 to 4 and rows 4 to 5. The "below" case starts at row 6 and touches it, while
  // the "above" case ends with row 2 and leaves row 3 free, so both touching and separate bands
  // are joined.
  const Rect first(2, 4, 3, 2);
  for (const Case& c : {Case{"below", {1, 6, 2, 2}}, Case{"above", {3, 0, 4, 3}}, Case{"beside, same rows", {6, 4, 1, 2}},
                        Case{"overlapping", {4, 5, 3, 3}}, Case{"inside", {3, 4, 1, 1}}, Case{"around", {0, 0, 9, 9}}}) {
    HRGN a = CreateRectRgn(first.x, first.y, first.right(), first.bottom());
    // Made elsewhere and moved there, so that the join places one beside the other.
    const Rect made = c.second.translated(-3, 1);
    HRGN b = CreateRectRgn(made.x, made.y, made.right(), made.bottom());
    // Undoes the shift it was made with: the "below" rectangle is created at (-2, 7) and comes
    // back to (1, 6).
    OffsetRgn(b, 3, -1);
    ASSERT_NE(CombineRgn(a, a, b, RGN_OR), ERROR_REGION) << c.where;
    Region got;
    ASSERT_TRUE(RegionPixels(a, &got)) << c.where;
    EXPECT_EQ(got, Region(first) | c.second) << c.where;
    DeleteObject(a);
    DeleteObject(b);
  }
}

// A moved region is only told how far it moved: every use must see its
// rectangles where the moves put them, and a region made from region data
// must never move the one kept for that data, nor another made from it.
TEST(Regions, AMovedRegionIsUsedWhereItWasMoved) {
  TestSeams seams;
  // These are edges: {0, 1, 1, 2} is the single pixel (0, 1), the same one that Rect(0, 1, 1, 1)
  // gives by its size in the next line.
  const auto data = Block(32, 1, {{0, 0, 2, 1}, {0, 1, 1, 2}}, 2);  // an L of three pixels
  const Region ell = Region(Rect(0, 0, 2, 1)) | Rect(0, 1, 1, 1);
  // Each call makes a new region from the same bytes, so that moving one can be checked against
  // the others.
  const auto made = [&] { return ExtCreateRegion(nullptr, static_cast<std::uint32_t>(data.size()), data.data()); };
  const auto pixels = [](HRGN r) {
    Region got;
    EXPECT_TRUE(RegionPixels(r, &got));
    return got;
  };

  HRGN a = made();
  HRGN b = made();
  EXPECT_EQ(OffsetRgn(a, 5, 0), COMPLEXREGION);
  EXPECT_EQ(OffsetRgn(a, 0, 2), COMPLEXREGION);
  EXPECT_EQ(pixels(a), ell.translated(5, 2)) << "moves add up";
  EXPECT_EQ(pixels(b), ell) << "a region made from the same data stays where it was made";
  EXPECT_EQ(pixels(made()), ell) << "and so does the one kept for the data";

  // Joined while both are moved by different amounts, into either source.
  OffsetRgn(b, -1, 7);
  // b is both a source and the target, so its rectangles must be read with its own move, (-1, 7),
  // and a's with (5, 2), before the result replaces them.
  EXPECT_EQ(CombineRgn(b, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(pixels(b), ell.translated(5, 2) | ell.translated(-1, 7));
  // One move now shifts both parts: (5, 2) becomes (6, 3) and (-1, 7) becomes (0, 8).
  OffsetRgn(b, 1, 1);
  EXPECT_EQ(pixels(b), ell.translated(6, 3) | ell.translated(0, 8)) << "a joined region moves whole";

  // A window's shape, a clip and a fill take the moved rectangles.
  Window form("MovedHost");
  form.SetWidth(480);
  form.SetHeight(480);
  Surface box(&form, "MovedBox");
  // From here the window owns b, which is why b is missing from the deletes at the end.
  ASSERT_NE(SetWindowRgn(box.hWnd(), b, true), 0);
  ASSERT_TRUE(box.Shape());
  EXPECT_EQ(*box.Shape(), ell.translated(6, 3) | ell.translated(0, 8));

  // Where the form's top-left 16 x 8 pixels have `colour`.
  const auto showing = [&](Long colour) {
    // Point takes twips, 15 to a pixel, so the scan multiplies; the region it gathers is in pixels
    // and can be compared with the moved L directly.
    Region where;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x)
        if (form.Point(x * 15, y * 15) == colour) where |= Rect(x, y, 1, 1);
    return where;
  };
  std::vector<Long> red(4 * 4, 0x000000FF);
  const Picture pic(4, 4, red.data());
  SelectClipRgn(form.hDC(), a);  // the L at (5, 2)
  // The picture covers columns 4 to 7 and rows 2 to 5, more than the L at (5, 2), so the clip
  // alone decides the shape that shows. An L left at (0, 0) would let nothing through.
  form.PaintPicture(pic, 4 * 15, 2 * 15);
  // Handle 0 lifts the clip, so that later drawing isn't cut by it.
  SelectClipRgn(form.hDC(), 0);
  EXPECT_EQ(showing(0x000000FF), ell.translated(5, 2)) << "painting is clipped to where the clip was moved";

  const LOGBRUSH green{BS_SOLID, 0x0000FF00, 0};
  HBRUSH brush = CreateBrushIndirect(&green);
  // Moved by 10, the square covers columns 10 to 12 and rows 0 to 2, and holds the whole L at (11,
  // 1). If either move were ignored, the two would not meet and nothing would turn green.
  HRGN area = CreateRectRgn(0, 0, 3, 3);
  OffsetRgn(area, 10, 0);
  HRGN clip = made();
  OffsetRgn(clip, 11, 1);
  SelectClipRgn(form.hDC(), clip);
  ASSERT_TRUE(FillRgn(form.hDC(), area, brush));
  SelectClipRgn(form.hDC(), 0);
  EXPECT_EQ(showing(0x0000FF00), ell.translated(11, 1)) << "a fill takes the moved area within the moved clip";
  for (HGDIOBJ o : {a, area, clip, brush}) DeleteObject(o);
}

TEST(Regions, AWindowOwnsTheShapeItIsGiven) {
  TestSeams seams;
  Window form("ShapeHost");
  Surface box(&form, "Box");
  HRGN r = CreateRectRgn(1, 1, 3, 3);
  // Taken while r is still the caller's: handing it over must lower the count by one and make the
  // handle useless to the caller, as the next two checks ask.
  const std::size_t live = LiveObjectCount();
  EXPECT_NE(SetWindowRgn(box.hWnd(), r, true), 0);
  EXPECT_EQ(LiveObjectCount(), live - 1);
  EXPECT_FALSE(RegionPixels(r, nullptr));
  // GetWindowRgn writes into a region that already exists, so an empty one is made to receive the
  // shape.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(box.hWnd(), copy), SIMPLEREGION);
  Region got;
  RegionPixels(copy, &got);
  EXPECT_EQ(got, Region(Rect(1, 1, 2, 2)));
  // Handle 0 takes the shape away, and after that there is none to copy out.
  EXPECT_EQ(SetWindowRgn(box.hWnd(), 0, true), 1);
  EXPECT_FALSE(box.HasShape());
  EXPECT_EQ(GetWindowRgn(box.hWnd(), copy), ERROR_REGION);
  EXPECT_EQ(SetWindowRgn(box.hWnd(), 123456789, true), 0) << "a region that is not live is refused";
  DeleteObject(copy);
}

TEST(Surfaces, DrawingAndReadingBackInTwips) {
  TestSeams seams;
  Window form("DrawHost");
  form.SetBackColor(kDarkGrey);
  // 480 twips are 32 pixels, numbered 0 to 31, so 480 itself is the first twip outside.
  form.SetWidth(480);
  form.SetHeight(480);
  EXPECT_EQ(form.Point(0, 0), kDarkGrey);
  EXPECT_EQ(form.Point(-15, 0), -1) << "outside the image: not white";
  EXPECT_EQ(form.Point(480, 0), -1);
  form.PSet(45, 45, White);
  EXPECT_EQ(form.Point(45, 45), White);
  EXPECT_EQ(form.Point(44, 44), kDarkGrey) << "44 twips is still pixel 2";
  // Twips are rounded to whole twips first, halves to even, then the quotient
  // is cut towards zero: the same pixel for whole and broken twips alike.
  form.PSet(15, 0, White);
  // 14.6 rounds to 15, pixel 1, but 14.4 to 14, pixel 0. 22.5 goes to the even 22 and stays in
  // pixel 1, while 29.5 goes to 30, pixel 2.
  for (const auto& [twips, inPixel1] : {std::pair{15.0f, true}, {14.6f, true}, {14.4f, false}, {22.5f, true},
                                        {29.4f, true}, {29.5f, false}, {30.0f, false}, {-14.0f, false}})
    EXPECT_EQ(form.Point(twips, 0) == White, inPixel1) << twips << " twips";
  EXPECT_EQ(form.Point(-14, 0), kDarkGrey) << "-14 twips is pixel 0";
  // The last two lengths are a width and a height, not a far corner: from pixel 2, 75 twips cover
  // pixels 2 to 6, and pixel 7 must stay grey.
  form.LineBoxFilled(30, 30, 75, 75, 0x000000FF);
  int red = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) red += form.Point(x * 15, y * 15) == 0x000000FF;
  EXPECT_EQ(red, 25) << "a 5 x 5 box, the far corner excluded";
  EXPECT_EQ(form.Point(7 * 15, 7 * 15), kDarkGrey);
  form.Cls();
  EXPECT_EQ(form.Point(45, 45), kDarkGrey);
  // A copy of the image taken elsewhere (a frame) is a copy: reads follow the
  // drawing, and the copy keeps what it had.
  const Image held = form.Image();
  form.PSet(45, 45, White);
  EXPECT_EQ(form.Point(45, 45), White);
  EXPECT_EQ(FromPixel(held.pixel(3, 3)), kDarkGrey);
  // A surface made larger reads its new pixels.
  form.SetWidth(600);
  EXPECT_EQ(form.Point(585, 0), kDarkGrey);
  EXPECT_EQ(form.Point(600, 0), -1);

  Surface box(&form, "Box");
  // BackColor gives back the system constant as it is, and reading a pixel turns it into a real
  // colour.
  EXPECT_EQ(box.BackColor(), SystemWindowColor);
  box.SetWidth(75);
  box.SetHeight(75);
  EXPECT_EQ(box.Point(0, 0), White) << "the system window colour reads as white";
}

TEST(Surfaces, AnImageIsMadeOnlyWhenDrawnAndOnlyAsLargeAsItsSurface) {
  TestSeams seams;
  Window form("LazyHost");
  EXPECT_EQ(form.Width(), 0) << "a window starts with no size, not the toolkit's 640 x 480";
  EXPECT_EQ(form.Height(), 0);
  form.Move(0, 0, 480, 300);
  form.SetBackColor(0x00404040);
  form.Cls();
  Surface box(&form, "Box");
  // In pixels the box is 5 x 5 at (1, 2), on a form of 32 x 20, which the frame's pixels below
  // rely on.
  box.Move(15, 30, 75, 75);
  box.SetBackColor(0x000000FF);
  EXPECT_FALSE(form.ImageAllocated()) << "sizing, colouring and clearing draw nothing";
  EXPECT_FALSE(box.ImageAllocated());
  EXPECT_EQ(form.Point(465, 285), 0x00404040) << "an image never drawn reads as its colour";
  EXPECT_EQ(form.Point(480, 0), -1);
  const Image frame = ComposeFrame(form);
  EXPECT_EQ(frame.size(), (Size{32, 20}));
  // A surface's colour holds red in its low byte, a frame's pixel holds it above green and blue
  // with alpha on top, so 0x000000FF comes out as 0xFFFF0000.
  EXPECT_EQ(frame.pixel(1, 2), 0xFFFF0000u) << "an undrawn child shows its colour (red)";
  EXPECT_EQ(frame.pixel(0, 2), 0xFF404040u);
  EXPECT_FALSE(box.ImageAllocated());

  // The first drawing makes the image, at pixel (1, 1); the pixels it doesn't touch must read as
  // they did before there was one.
  box.PSet(15, 15, White);
  ASSERT_TRUE(box.ImageAllocated());
  EXPECT_EQ(box.Image().size(), (Size{5, 5}));
  EXPECT_EQ(box.Point(0, 0), 0x000000FF) << "the rest of a new image is the colour it read as";
  EXPECT_EQ(box.Point(15, 15), White);
  // The width goes from 5 to 10 pixels: old pixels stay in place, and the new columns, such as 9
  // at 135 twips, take the back colour.
  box.SetWidth(150);
  EXPECT_EQ(box.Image().size(), (Size{10, 5}));
  EXPECT_EQ(box.Point(15, 15), White) << "a resize keeps what was drawn";
  EXPECT_EQ(box.Point(135, 0), 0x000000FF);
}

TEST(Surfaces, PaintingIsClippedToTheSelectedRegion) {
  TestSeams seams;
  Window form("PaintHost");
  form.SetWidth(480);
  form.SetHeight(480);
  std::vector<Long> red(4 * 4, 0x000000FF);
  Picture pic(4, 4, red.data());
  // The edges leave columns 1 and 2 of row 1, the two pixels counted below out of the picture's
  // sixteen.
  HRGN clip = CreateRectRgn(1, 1, 3, 2);
  SelectClipRgn(form.hDC(), clip);
  DeleteObject(clip);  // the context keeps its own copy
  form.PaintPicture(pic, 0, 0);
  SelectClipRgn(form.hDC(), 0);
  int painted = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) painted += form.Point(x * 15, y * 15) == 0x000000FF;
  EXPECT_EQ(painted, 2);
  // It starts at pixel 30 and is 4 wide, so only pixels 30 and 31 of each direction exist; 465
  // twips is the last of them.
  form.PaintPicture(pic, 450, 450);  // partly outside: no write out of bounds
  EXPECT_EQ(form.Point(465, 465), 0x000000FF);
}

// Each way of drawing, alone and several times between clears, with the
// colour or the size changed between them: a clear leaves the colour alone.
TEST(Surfaces, AClearLeavesNothingOfWhatWasDrawnBeforeIt) {
  TestSeams seams;
  std::vector<Long> red(4 * 4, 0x000000FF);
  const Picture pic(4, 4, red.data());
  const auto paint = [&](Surface& s, Single x, Single y) { s.PaintPicture(pic, x, y); };
  const auto pset = [](Surface& s, Single x, Single y) { s.PSet(x, y, White); };
  const auto box = [](Surface& s, Single x, Single y) { s.LineBoxFilled(x, y, 45, 30, 0x0000FF00); };
  // Regions are in pixels while the other ways take twips, hence the division: (300, 15) fills
  // columns 20 and 21 of rows 1 to 3.
  const auto fill = [](Surface& s, Single x, Single y) {
    const HRGN r = CreateRectRgn(static_cast<int>(x) / 15, static_cast<int>(y) / 15, static_cast<int>(x) / 15 + 2,
                                 static_cast<int>(y) / 15 + 3);
    const LOGBRUSH lb{BS_SOLID, 0x00FF0000, 0};
    const HBRUSH b = CreateBrushIndirect(&lb);
    FillRgn(s.hDC(), r, b);
    DeleteObject(b);
    DeleteObject(r);
  };
  // More places, apart, than a clear keeps apart.
  const auto many = [&](Surface& s, Single x, Single y) {
    // Odd steps set points along the row and even ones paint pictures down the column, twelve
    // drawings spreading two ways from one corner.
    for (int i = 0; i < 12; ++i) i % 2 ? s.PSet(x + i * 15, y, White) : paint(s, x, y + i * 15);
  };
  const std::vector<std::function<void(Surface&, Single, Single)>> ways = {paint, pset, box, fill, many};
  // Counts the pixels that differ from the back colour, so 0 means a full clear. It scans the
  // image's present size and so takes in what a resize added.
  const auto allBack = [](const Surface& s) {
    int other = 0;
    for (int y = 0; y < s.Image().height(); ++y)
      for (int x = 0; x < s.Image().width(); ++x) other += s.Point(x * 15, y * 15) != s.BackColor();
    return other;
  };
  for (std::size_t way = 0; way < ways.size(); ++way) {
    for (const int between : {0, 1, 2}) {  // nothing, a new colour, a new size
      Window form("ClearHost");
      form.SetBackColor(kDarkGrey);
      form.Move(0, 0, 480, 480);
      ways[way](form, 30, 45);
      form.Cls();
      ways[way](form, 300, 15);
      // Pairs each way with the next, and the last with the first, so that one clear has to undo
      // two kinds of drawing far apart.
      ways[(way + 1) % ways.size()](form, 390, 420);
      // The change comes between drawing and clearing: the clear must cover old drawing in the new
      // colour, or over the new size of 40 x 33 pixels.
      if (between == 1) form.SetBackColor(0x00123456);
      if (between == 2) form.Move(0, 0, 600, 495);
      ways[way](form, 0, 0);
      form.Cls();
      EXPECT_EQ(allBack(form), 0) << "way " << way << ", between " << between;
      // A clear with nothing drawn since the last one must not keep the next drawing from being
      // cleared. At 450 twips, pixel 30, that drawing can also run over the surface's edge.
      form.Cls();
      ways[way](form, 450, 450);
      form.Cls();
      EXPECT_EQ(allBack(form), 0) << "way " << way << ", between " << between << ", drawn after a clear";
    }
  }
}

// The first drawing of all makes the image, whichever way it comes: what it
// drew is cleared as what any later drawing draws.
TEST(Surfaces, AClearLeavesNothingOfTheFirstDrawingIntoAFreshImage) {
  TestSeams seams;
  std::vector<Long> red(4 * 4, 0x000000FF);
  const Picture pic(4, 4, red.data());
  // Each way colours pixel (3, 4), the one read below at (45, 60): the picture, the box and the
  // region all start at pixel (2, 3) and reach over it.
  const std::vector<std::pair<const char*, std::function<void(Surface&)>>> ways = {
      {"picture", [&](Surface& s) { s.PaintPicture(pic, 30, 45); }},
      {"point", [](Surface& s) { s.PSet(45, 60, White); }},
      {"box", [](Surface& s) { s.LineBoxFilled(30, 45, 45, 30, 0x0000FF00); }},
      {"device context", [](Surface& s) {
         const HRGN r = CreateRectRgn(2, 3, 5, 6);
         const LOGBRUSH lb{BS_SOLID, 0x00FF0000, 0};
         const HBRUSH b = CreateBrushIndirect(&lb);
         FillRgn(s.hDC(), r, b);
         DeleteObject(b);
         DeleteObject(r);
       }},
  };
  for (const auto& [what, draw] : ways) {
    // Made anew for each way, because a surface has a first drawing just once.
    Window form("FreshHost");
    form.SetBackColor(kDarkGrey);
    form.Move(0, 0, 120, 120);
    Surface child(&form, "FreshChild");
    child.SetBackColor(0x00123456);
    child.Move(15, 15, 90, 90);
    // The cast gives both pointers one type, which the braced list needs.
    for (Surface* s : {static_cast<Surface*>(&form), &child}) {
      ASSERT_FALSE(s->ImageAllocated()) << what;
      draw(*s);
      ASSERT_TRUE(s->ImageAllocated()) << what;
      // Without this the check after the clear would pass even if nothing had been drawn there.
      ASSERT_NE(s->Point(45, 60), s->BackColor()) << what << ": the drawing is where the check looks";
      s->Cls();
      EXPECT_EQ(s->Point(45, 60), s->BackColor()) << what << (s == &child ? ", child" : ", window");
    }
  }
}

TEST(Timer, ATickNeverBeginsInsideAnother) {
  TestSeams seams;
  Timer t;
  int depth = 0, maxDepth = 0, runs = 0;
  // The handler enables its timer and fires it again while still running. That inner firing must
  // be dropped: otherwise it would call the handler again without end. Enabling from inside must
  // still hold once the tick is over.
  t.onTimer = [&] {
    ++runs;
    maxDepth = std::max(maxDepth, ++depth);
    t.SetEnabled(true);
    t.Fire();  // as a firing inside the running tick would
    --depth;
  };
  t.SetInterval(80);
  t.Fire();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_TRUE(t.Enabled());
}

TEST(Random, TheSameSequenceInEveryRunAndAlwaysBelowOne) {
  // Two generators drawn from in turn must agree at each step, so neither may share its state with
  // the other or take its start from the clock.
  FixedRandom a, b;
  for (int i = 0; i < 100000; ++i) {
    const Single x = a.Next();
    ASSERT_EQ(x, b.Next());
    ASSERT_GE(x, 0.0f);
    // Narrowing to Single can round a value just under one up to 1.0, which this bound would
    // catch.
    ASSERT_LT(x, 1.0f);
  }
}

TEST(Conversions, NumbersAndText) {
  struct Case {
    const char* text;
    double value;
  };
  // A number beyond the largest one is as large as a number can be, of its
  // sign: no 0, which would look like any other number.
  constexpr double kHuge = std::numeric_limits<double>::infinity();
  // The number at the front counts and the rest is dropped, with 0 where there is none. "inf" and
  // "0x10" matter because the C library's strtod would read them as infinity and 16. The 17-digit
  // case is past what a double holds exactly, so text and literal must round alike.
  for (const Case c : {Case{"450", 450}, Case{"-150", -150}, Case{"  12abc", 12}, Case{"abc", 0}, Case{"", 0},
                       Case{"1.5e2", 150}, Case{"inf", 0}, Case{"0x10", 0}, Case{"1e999", kHuge},
                       Case{"-1e309", -kHuge}, Case{"1e-999", 0}, Case{"+7", 7},
                       Case{"0", 0}, Case{"007", 7}, Case{"999999999999999", 999999999999999.0},
                       Case{"12345678901234567", 12345678901234567.0}, Case{"12 ", 12}}) {
    EXPECT_EQ(Val(c.text), c.value) << c.text;
  }
  // Whole values come without a point or decimals, and a fraction keeps its leading zero.
  EXPECT_EQ(SingleText(450), "450");
  EXPECT_EQ(SingleText(-150), "-150");
  EXPECT_EQ(SingleText(0), "0");
  EXPECT_EQ(SingleText(0.5f), "0.5");
}

TEST(PixelFonts, ACharacterWithoutAGlyphShowsTheReplacementGlyph) {
  PixelFont font;
  font.height = 1;
  font.glyphs = {{U'A', 1, {1}}};
  EXPECT_EQ(font.Find(U'Z'), nullptr) << "no replacement glyph: nothing";
  // Added after a failed search, so a miss must not be remembered: the next search has to see the
  // new glyph.
  font.glyphs.push_back({U'\uFFFD', 2, {3}});
  ASSERT_NE(font.Find(U'Z'), nullptr);
  EXPECT_EQ(font.Find(U'Z')->ch, U'\uFFFD');
  EXPECT_EQ(font.Find(U'A')->ch, U'A');
  // "Z" counts with the replacement's width, 2, and the spacing comes once, between the two
  // characters and not after the last.
  EXPECT_EQ(font.TextWidth(U"AZ"), 1 + font.spacing + 2);
}
