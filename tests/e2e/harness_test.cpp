// The harness checked against a program whose every pixel is known: the
// floor window paints a fixed background with a marker that moves one cell
// per tick. The Xlib floor, which the measurements set beside the Qt one,
// must show the very same picture.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "e2e.h"

namespace {

using namespace e2e;

constexpr int kSize = 32;
constexpr int kCell = 4;
constexpr int kCells = kSize / kCell;

// The floor's picture with its marker on `markerCell`, from its own rules.
std::uint32_t FloorPixel(int x, int y, int markerCell) {
  if (y / kCell * kCells + x / kCell == markerCell) return 0xFFFF00;
  return static_cast<std::uint32_t>(x * 8) << 16 | static_cast<std::uint32_t>(y * 8) << 8 | 0x40;
}

// The marker cell of the floor's frame that the capture shows exactly, or -1.
int MatchingFrame(const Capture& c) {
  for (int cell = 0; cell < kCells * kCells; ++cell) {
    bool all = true;
    for (int y = 0; y < kSize && all; ++y)
      for (int x = 0; x < kSize && all; ++x) all = c.At(x, y) == FloorPixel(x, y, cell);
    if (all) return cell;
  }
  return -1;
}

struct FloorProgram {
  const char* name;
  const char* envName;
  const char* builtIn;
};
void PrintTo(const FloorProgram& p, std::ostream* os) { *os << p.name; }

const FloorProgram kQtFloor{"Qt", "E2E_PATH_QUIBBET_FLOOR", E2E_PATH_QUIBBET_FLOOR};
const FloorProgram kXlibFloor{"Xlib", "E2E_PATH_QUIBBET_XLIB_FLOOR", E2E_PATH_QUIBBET_XLIB_FLOOR};
const FloorProgram kQtDirectFloor{"QtDirect", "E2E_PATH_QUIBBET_FLOOR_DIRECT", E2E_PATH_QUIBBET_FLOOR_DIRECT};

class Harness : public XSessionTest, public ::testing::WithParamInterface<FloorProgram> {
 protected:
  // The floor, started and its window found; the test fails here otherwise.
  void StartFloor() {
    floor_ = X().Launch(copy_.Executable(), copy_.Folder());
    const auto id = X().WaitForWindow({.title = "Floor", .pid = floor_->Pid()});
    ASSERT_TRUE(id) << floor_->Output();
    window_ = *id;
  }

  ProgramCopy copy_{ProgramPath(GetParam().envName, GetParam().builtIn)};
  std::unique_ptr<Process> floor_;
  WindowId window_ = 0;
};

TEST_P(Harness, FindsTheFloorWindowAndReadsItsPixelsBack) {
  ASSERT_NO_FATAL_FAILURE(StartFloor());
  const WindowInfo info = X().Describe(window_);
  EXPECT_TRUE(info.viewable) << info;
  EXPECT_EQ(info.geometry.width, kSize) << info;
  EXPECT_EQ(info.geometry.height, kSize) << info;
  EXPECT_EQ(info.pid, floor_->Pid());
  EXPECT_FALSE(info.Decorated()) << info;
  const auto stacking = X().ClientStacking();
  EXPECT_NE(std::find(stacking.begin(), stacking.end(), window_), stacking.end()) << info;

  // Two different frames of the picture, each exact to the pixel, prove both
  // the read-back at the window's root position and that it follows the
  // window's repaints.
  Capture capture;
  int first = -1;
  const bool painted = WaitUntil([&] {
    capture = X().Grab(info.geometry);
    first = MatchingFrame(capture);
    return first >= 0;
  });
  capture.SaveArtefact(std::string("floor-") + GetParam().name);
  ASSERT_TRUE(painted) << "the screen never showed a frame of the floor at " << info.geometry;
  int later = -1;
  EXPECT_TRUE(WaitUntil([&] {
    later = MatchingFrame(X().Grab(info.geometry));
    return later >= 0 && later != first;
  })) << "the marker stayed on cell " << first;

  // Shifted by one pixel, the same read no longer matches: the coordinates
  // are the root's, not the window's own.
  EXPECT_EQ(MatchingFrame(X().Grab({info.geometry.x + 1, info.geometry.y, kSize, kSize})), -1);

  EXPECT_TRUE(floor_->Running());
  EXPECT_FALSE(floor_->Kill().exited);
}

INSTANTIATE_TEST_SUITE_P(Floors, Harness, ::testing::Values(kQtFloor, kXlibFloor, kQtDirectFloor),
                         [](const auto& info) { return std::string(info.param.name); });

using GlobalKeys = Harness;
TEST_P(GlobalKeys, KeysSentWithTheFocusElsewhereReachTheGlobalKeyState) {
  ASSERT_NO_FATAL_FAILURE(StartFloor());
  FocusWindow elsewhere(X(), {X().ScreenWidth() - 220, X().ScreenHeight() - 170, 200, 150});
  ASSERT_TRUE(elsewhere.TakeFocus());
  EXPECT_NE(X().FocusedWindow(), window_);
  ASSERT_FALSE(X().KeyIsDown("Return"));

  ASSERT_TRUE(X().KeyDown("Return"));
  EXPECT_TRUE(WaitUntil([&] { return X().KeyIsDown("Return"); }));
  EXPECT_TRUE(elsewhere.WaitForKey("Return", true));
  ASSERT_TRUE(X().KeyUp("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !X().KeyIsDown("Return"); }));
  EXPECT_TRUE(elsewhere.WaitForKey("Return", false));
  EXPECT_TRUE(elsewhere.HasFocus());
}
INSTANTIATE_TEST_SUITE_P(Floor, GlobalKeys, ::testing::Values(kQtFloor),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
