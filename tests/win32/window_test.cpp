// The game's window through the seam: its style and place, its shape, the
// frames it is given (read back from its device context), and what the mouse
// and the window manager tell the core. On a scaled screen (under Wine:
// LogPixels 192 in the prefix) each of the window's pixels is a square of
// Scale() device pixels, and the same cases check that.
#include <algorithm>

#include "support.h"

namespace win32_test {
namespace {

using WindowTest = HostTest;

TEST_F(WindowTest, IsABorderlessTopmostToolWindowAtItsPlace) {
  RecordingWindow events;
  auto w = GameWindow(events, 140, 90, "style");
  HWND hwnd = WindowTitled("style");
  ASSERT_TRUE(hwnd);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE), ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(w->Visible());
  // The whole multiple nearest to the screen's density: 150 % draws at 2.
  const int k = static_cast<int>(w->Scale());
  EXPECT_EQ(k, std::max(1, (ScreenDpi() + 48) / 96));
  // The primary monitor's corner is the desktop's: places on it scale from there.
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 140 * k);
  EXPECT_EQ(r.top, 90 * k);
  EXPECT_EQ(r.right - r.left, 32 * k);
  EXPECT_EQ(r.bottom - r.top, 32 * k);
  EXPECT_EQ(w->Geometry(), (host::Rect{140, 90, 32, 32}));

  w->SetGeometry({-20, 300, 32, 32});
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, -20 * k);
  EXPECT_EQ(r.top, 300 * k);
  EXPECT_EQ(w->Geometry(), (host::Rect{-20, 300, 32, 32}));

  w->Close();
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(WindowTest, AFramedWindowKeepsItsInsideWhereAndAsLargeAsAsked) {
  RecordingWindow events;
  auto w = host_->MakeWindow(events, "Framed");
  w->SetTitle("framed");
  w->SetGeometry({200, 150, 120, 80});
  w->SetVisible(true);
  HWND hwnd = WindowTitled("framed");
  ASSERT_TRUE(hwnd);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION);
  const int k = static_cast<int>(w->Scale());
  RECT inside{};
  GetClientRect(hwnd, &inside);
  POINT corner{0, 0};
  ClientToScreen(hwnd, &corner);
  EXPECT_EQ(corner.x, 200 * k);
  EXPECT_EQ(corner.y, 150 * k);
  EXPECT_EQ(inside.right, 120 * k);
  EXPECT_EQ(inside.bottom, 80 * k);
  EXPECT_EQ(w->Geometry(), (host::Rect{200, 150, 120, 80}));
}

TEST_F(WindowTest, AFrameAndThenItsChangedBoxReadBackPixelForPixel) {
  RecordingWindow events;
  auto w = GameWindow(events, 300, 200, "frame");
  HWND hwnd = WindowTitled("frame");
  ASSERT_TRUE(hwnd);
  // A frame held in a wider image: rows 40 pixels apart.
  std::vector<std::uint32_t> wide(40 * 32, 0xFF000000u);
  const std::vector<std::uint32_t> first = TestFrame(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) wide[y * 40 + x] = first[y * 32 + x];
  const host::FrameView view{wide.data(), 32, 32, 40};
  ASSERT_TRUE(w->PutFrame(view, {0, 0, 32, 32}));
  const int k = static_cast<int>(w->Scale());
  // A pixel's square, by its first and last device pixels.
  auto shows = [&](int x, int y, COLORREF c) {
    return PixelAt(hwnd, x * k, y * k) == c && PixelAt(hwnd, x * k + k - 1, y * k + k - 1) == c &&
           PixelAt(hwnd, x * k + k - 1, y * k) == c;
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_TRUE(shows(x, y, ColourOf(first[y * 32 + x]))) << x << "," << y;

  // Only the box goes: the pixels around it keep the first frame's colours
  // although the image holds others there now.
  const std::vector<std::uint32_t> second = TestFrame(32, 32, 77);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) wide[y * 40 + x] = second[y * 32 + x];
  const host::Rect box{5, 9, 7, 3};
  ASSERT_TRUE(w->PutFrame(view, box));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inBox = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
      ASSERT_TRUE(shows(x, y, ColourOf((inBox ? second : first)[y * 32 + x]))) << x << "," << y;
    }
}

TEST_F(WindowTest, PutsNothingWhileHiddenAndNothingOutsideTheFrame) {
  RecordingWindow events;
  auto w = host_->MakeWindow(events, "Form1");
  w->SetGeometry({10, 10, 32, 32});
  const std::vector<std::uint32_t> frame = TestFrame(32, 32);
  EXPECT_FALSE(w->PutFrame({frame.data(), 32, 32, 32}, {0, 0, 32, 32}));
  w->SetVisible(true);
  EXPECT_TRUE(w->PutFrame({frame.data(), 32, 32, 32}, {0, 0, 0, 0}));
  // A box reaching past the frame puts the part inside it.
  EXPECT_TRUE(w->PutFrame({frame.data(), 32, 32, 32}, {30, 30, 10, 10}));
}

TEST_F(WindowTest, TheShapeIsTheRegionOfItsRectangles) {
  RecordingWindow events;
  auto w = GameWindow(events, 50, 200, "shape");
  HWND hwnd = WindowTitled("shape");
  ASSERT_TRUE(hwnd);
  const std::vector<host::Rect> rects = {{0, 0, 32, 4}, {0, 4, 4, 28}, {10, 10, 5, 6}};
  w->SetShape(&rects);
  const int k = static_cast<int>(w->Scale());
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hwnd, got), ERROR);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool inside = false;
      for (const host::Rect& r : rects) inside |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      ASSERT_EQ(PtInRegion(got, x * k, y * k) != 0, inside) << x << "," << y;
      ASSERT_EQ(PtInRegion(got, x * k + k - 1, y * k + k - 1) != 0, inside) << x << "," << y;
    }

  const std::vector<host::Rect> none;
  w->SetShape(&none);
  RECT box{};
  ASSERT_NE(GetWindowRgn(hwnd, got), ERROR);
  EXPECT_EQ(GetRgnBox(got, &box), NULLREGION);

  w->SetShape(nullptr);
  EXPECT_EQ(GetWindowRgn(hwnd, got), ERROR);  // no region: the whole window
  DeleteObject(got);
}

TEST_F(WindowTest, ALostPaintAsksForTheWholeFrameAgain) {
  RecordingWindow events;
  auto w = GameWindow(events, 500, 200, "expose");
  HWND hwnd = WindowTitled("expose");
  ASSERT_TRUE(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return events.exposes > 0; }));
  // Something paints over the window; Windows asks for it again.
  HDC dc = GetDC(hwnd);
  RECT all{0, 0, 200, 200};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(hwnd, dc);
  const int before = events.exposes;
  InvalidateRect(hwnd, nullptr, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return events.exposes > before; }));
  const int k = static_cast<int>(w->Scale());
  for (int y = 0; y < 32; y += 3)
    for (int x = 0; x < 32; x += 3)
      ASSERT_EQ(PixelAt(hwnd, x * k, y * k), ColourOf(events.frame[y * 32 + x])) << x << "," << y;
}

TEST_F(WindowTest, TheWindowManagersCloseIsTheCoresToDecide) {
  RecordingWindow events;
  auto w = GameWindow(events, 600, 300, "close");
  HWND hwnd = WindowTitled("close");
  ASSERT_TRUE(hwnd);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(events.closeRequests, 1);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(w->Visible());
}

TEST_F(WindowTest, APressIsReportedWithItsButtonAndPlace) {
  struct Case {
    DWORD down, up;
    int button;
  };
  const Case cases[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, host::kLeftButton},
                        {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, host::kRightButton},
                        {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, host::kMiddleButton}};
  RecordingWindow events;
  auto w = GameWindow(events, 400, 300, "buttons");
  ASSERT_TRUE(PumpUntil([&] { return events.exposes > 0; }));
  const int k = static_cast<int>(w->Scale());
  int x = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A place of its own for each, so that no two presses make a double-click.
    x += 9;
    MovePointer((400 + x) * k, (300 + 21) * k);
    Button(c.down);
    Button(c.up);
    const std::size_t before = events.presses.size();
    ASSERT_TRUE(PumpUntil([&] { return events.presses.size() > before; }));
    const Press& p = events.presses.back();
    EXPECT_EQ(p.button, c.button);
    EXPECT_EQ(p.shift, 0);
    EXPECT_EQ(p.at.x, x);
    EXPECT_EQ(p.at.y, 21);
  }
  EXPECT_EQ(events.doubleClicks, 0);
}

TEST_F(WindowTest, OnlyTheLeftButtonDoubleClicks) {
  RecordingWindow events;
  auto w = GameWindow(events, 420, 320, "double");
  ASSERT_TRUE(PumpUntil([&] { return events.exposes > 0; }));
  const int k = static_cast<int>(w->Scale());
  MovePointer(430 * k, 330 * k);
  for (DWORD pair : {MOUSEEVENTF_RIGHTDOWN | 0u, MOUSEEVENTF_RIGHTDOWN | 0u}) {
    Button(pair);
    Button(MOUSEEVENTF_RIGHTUP);
  }
  ASSERT_TRUE(PumpUntil([&] { return events.presses.size() == 2; }));
  EXPECT_EQ(events.doubleClicks, 0);
  // A click of another button is never half of a double-click.
  for (int i = 0; i < 2; ++i) {
    Button(MOUSEEVENTF_LEFTDOWN);
    Button(MOUSEEVENTF_LEFTUP);
  }
  ASSERT_TRUE(PumpUntil([&] { return events.doubleClicks == 1; }));
  ASSERT_EQ(events.presses.size(), 3u);  // the first left press, then the double-click
  EXPECT_EQ(events.presses[2].button, host::kLeftButton);
}

}  // namespace
}  // namespace win32_test
