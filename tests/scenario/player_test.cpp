// The player's steering, read from single stage pixels, and the dots it eats.
#include <array>

#include "game.h"

namespace scenario {
namespace {

// A situation is written once, for a player running right along a corridor
// three pixels high (rows 12 to 14, the body's rows when the box is at y 11),
// and is played in all four orientations: every probe of every direction gets
// its turn. Quarter turns keep "anticlockwise" anticlockwise.
struct Situation {
  const char* name;
  std::vector<std::array<int, 4>> open;  // boxes of open ground, corners inclusive
  std::vector<int> held;                 // directions whose arrows are held
  int holdFrom;                          // the first tick on which they are
  std::vector<int> path;                 // the direction of each tick's move
};

void PrintTo(const Situation& s, std::ostream* os) {
  *os << s.name << ": " << s.open.size() << " open boxes, " << s.held.size() << " arrows held from tick " << s.holdFrom
      << ", " << s.path.size() << " moves";
}

constexpr int kStartX = 4, kStartY = 11;

std::pair<int, int> TurnPixel(int x, int y, int quarters) {
  for (int q = 0; q < quarters; ++q) std::tie(x, y) = std::pair(31 - y, x);
  return {x, y};
}
// A 5 x 5 box is named by its top-left pixel, which a turn moves to another corner.
std::pair<int, int> TurnBox(int x, int y, int quarters) {
  for (int q = 0; q < quarters; ++q) std::tie(x, y) = std::pair(27 - y, x);
  return {x, y};
}
// A clockwise quarter turn: right becomes down, down left.
int TurnDir(int d, int quarters) { return (d + 3 * quarters) % 4; }

std::vector<int> Run(std::initializer_list<std::pair<int, int>> legs) {
  std::vector<int> path;
  for (auto [dir, n] : legs) path.insert(path.end(), n, dir);
  return path;
}

const std::array<int, 4> kMain = {2, 12, 28, 14};
const std::array<int, 4> kShortMain = {2, 12, 16, 14};

const Situation kSituations[] = {
    // The side key counts on the tick at which both probe columns, x0 + 1
    // and x0 + 3, lie in the side corridor: x0 = 13 for columns 14 to 16.
    {"DownKeyWaitsUntilBodyFitsThreeWide", {kMain, {14, 15, 16, 28}}, {kDown}, 0, Run({{kRight, 9}, {kDown, 4}})},
    // Columns 13 to 16: first x0 = 12.
    {"DownKeyTurnsAtFirstFitFourWide", {kMain, {13, 15, 16, 28}}, {kDown}, 0, Run({{kRight, 8}, {kDown, 4}})},
    // The same on the other side of the corridor.
    {"UpKeyWaitsUntilBodyFitsThreeWide", {kMain, {14, 2, 16, 11}}, {kUp}, 0, Run({{kRight, 9}, {kUp, 4}})},
    {"UpKeyTurnsAtFirstFitFourWide", {kMain, {13, 2, 16, 11}}, {kUp}, 0, Run({{kRight, 8}, {kUp, 4}})},
    // Columns 14 and 15: one probe is always wall.
    {"SideKeyNeverFitsTwoWide", {kMain, {14, 15, 15, 28}}, {kDown}, 0, Run({{kRight, 12}})},
    {"ReverseKeyTurnsBackAtOnce", {kMain}, {kLeft}, 3, Run({{kRight, 3}, {kLeft, 3}})},
    // Blocked ahead at x0 = 13: right, then up (+1), then down (+3).
    {"CornerDownFollowedWithoutKey", {kShortMain, {14, 15, 16, 28}}, {}, 0, Run({{kRight, 9}, {kDown, 4}})},
    {"CornerUpFollowedWithoutKey", {kShortMain, {14, 2, 16, 11}}, {}, 0, Run({{kRight, 9}, {kUp, 4}})},
    {"JunctionTakesAnticlockwiseFirst",
     {kShortMain, {14, 2, 16, 11}, {14, 15, 16, 28}}, {}, 0, Run({{kRight, 9}, {kUp, 4}})},
    {"DeadEndReverses", {kShortMain}, {}, 0, Run({{kRight, 9}, {kLeft, 4}})},
    // At the crossing either arrow of each pair alone would turn the player
    // (the reverse is always open); held together they do nothing.
    {"UpAndLeftIgnored", {kMain, {14, 2, 16, 28}}, {kUp, kLeft}, 0, Run({{kRight, 14}})},
    {"DownAndLeftIgnored", {kMain, {14, 2, 16, 28}}, {kDown, kLeft}, 0, Run({{kRight, 14}})},
    {"UpAndRightIgnored", {kMain, {14, 2, 16, 28}}, {kUp, kRight}, 0, Run({{kRight, 14}})},
    {"DownAndRightIgnored", {kMain, {14, 2, 16, 28}}, {kDown, kRight}, 0, Run({{kRight, 14}})},
};

class Steering : public Game, public ::testing::WithParamInterface<std::tuple<Situation, int>> {};

TEST_P(Steering, OnePixelPerTickAlongTheExpectedPath) {
  const auto& [s, quarters] = GetParam();
  Start();
  ParkEnemies();
  WallEverywhere();
  for (const auto& b : s.open)
    for (int y = b[1]; y <= b[3]; ++y)
      for (int x = b[0]; x <= b[2]; ++x) {
        const auto [tx, ty] = TurnPixel(x, y, quarters);
        Open(tx, ty);
      }
  auto [x, y] = TurnBox(kStartX, kStartY, quarters);
  PlacePlayer(x, y, TurnDir(kRight, quarters));

  std::set<int> arrows;
  for (int d : s.held) arrows.insert(kArrowOf[TurnDir(d, quarters)]);
  for (std::size_t t = 0; t < s.path.size(); ++t) {
    Tick(static_cast<int>(t) >= s.holdFrom ? arrows : std::set<int>{});
    const int d = TurnDir(s.path[t], quarters);
    x += kStepPxX[d];
    y += kStepPxY[d];
    ASSERT_EQ(form->PlayerDir, d) << "tick " << t;
    ASSERT_EQ(form->PlayerX, Tw(x)) << "tick " << t;
    ASSERT_EQ(form->PlayerY, Tw(y)) << "tick " << t;
    ASSERT_EQ(form->Picture2.Left(), Tw(x)) << "tick " << t;
    ASSERT_EQ(form->Picture2.Top(), Tw(y)) << "tick " << t;
  }
  EXPECT_TRUE(clock->waits.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Steering, ::testing::Combine(::testing::ValuesIn(kSituations), ::testing::Range(0, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_Turned" +
                                  std::to_string(90 * std::get<1>(info.param));
                         });

// Down the left-hand column of maze 1 with no key: a dot is counted on the
// tick its row first comes under the body, that is when the body's leading
// row y0 + 3 reaches it, and the start dot on the very first move.
TEST_F(Game, DotsEatenOnTheFirstTickTheBodyCoversThem) {
  ASSERT_TRUE(BoxOpen(2, 2, 4, 29)) << "the left-hand column of maze 1 must be open for this test";
  Start();
  ParkEnemies();
  std::vector<int> eatenAt;
  for (int y0 = 2; y0 <= 26; ++y0) {
    const Single before = form->DotsEaten;
    Tick();
    ASSERT_EQ(form->PlayerY, Tw(y0));
    ASSERT_EQ(form->PlayerX, Tw(1));
    ASSERT_TRUE(form->AteDot.has_value());
    const bool ate = form->DotsEaten == before + 1;
    ASSERT_TRUE(ate || form->DotsEaten == before);
    EXPECT_EQ(*form->AteDot, ate) << "y0 " << y0;
    if (ate) {
      eatenAt.push_back(y0);
      // The erase box is the player's whole cell, and nothing else changes.
      for (int y = y0; y < y0 + 5; ++y)
        for (int x = 1; x < 6; ++x) EXPECT_EQ(Pixel(*form, x, y), kDarkGrey) << x << "," << y;
    }
    EXPECT_EQ(36 - static_cast<int>(WhiteDots().size()), form->DotsEaten) << "y0 " << y0;
    EXPECT_EQ(WhitePixels(*form), 36 - form->DotsEaten) << "y0 " << y0;
  }
  EXPECT_EQ(eatenAt, (std::vector<int>{2, 5, 10, 15, 20, 25}));
  for (const auto& [x, y] : WhiteDots()) EXPECT_NE(x, 3) << "dot left at " << x << "," << y;
}

}  // namespace
}  // namespace scenario
