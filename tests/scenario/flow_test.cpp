// Stage flow: the stage clear, hits, lost lives, the game over, the loss
// animation, and the key presses each change of phase forgets.
#include <array>
#include <cmath>

#include "game.h"

namespace scenario {
namespace {

// The loss animation's order: down the left column, along the bottom, up the
// right, back along the top, the centre last.
constexpr std::array<std::pair<int, int>, 9> kLossOrder = {
    {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 2}}};

const std::vector<Long> kLossWaits(9, 100);

std::vector<Long> Then(std::vector<Long> a, std::initializer_list<Long> b) {
  a.insert(a.end(), b);
  return a;
}

class Flow : public Game {
 protected:
  std::vector<Single> Dirs() const {
    return {form->PlayerDir, form->EnemyDir[0], form->EnemyDir[1], form->EnemyDir[2]};
  }

  // The player runs down the left-hand column of maze 1 from (1, y) px and
  // enemy i runs up toward it from two pixels below: the chase brings the
  // enemy onto the player's own pixel in this tick.
  void MeetEnemy(int i, int y, std::initializer_list<int> held = {}) {
    ASSERT_TRUE(BoxOpen(2, y + 1, 4, y + 6)) << "the left-hand column must be open for this test";
    ParkEnemies();
    PlacePlayer(1, y, kDown);
    PlaceEnemy(i, 1, y + 2, kUp);
    Tick(held);
  }

  void ExpectPositionsReset() const {
    EXPECT_EQ(form->PlayerX, Tw(1));
    EXPECT_EQ(form->PlayerY, Tw(1));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(form->EnemyX[i], Tw(26)) << i;
      EXPECT_EQ(form->EnemyY[i], Tw(26)) << i;
    }
  }

  // The player box at (1, 1) px with the whole figure painted again.
  void ExpectWholeFigureAtStart() const {
    EXPECT_EQ(form->Picture2.Left(), Tw(1));
    EXPECT_EQ(form->Picture2.Top(), Tw(1));
    for (int y = 1; y <= 3; ++y)
      for (int x = 1; x <= 3; ++x) EXPECT_EQ(Pixel(form->Picture2, x, y), kYellow) << x << "," << y;
  }

  // Starts the stage and eats its last dot, the one in the start cell, which
  // the first move keeps under the body whichever way it goes.
  void ClearStage() {
    Start();
    LeaveOneDot(3, 3);
    Tick();
  }
};

TEST_F(Flow, EveryStageClearLeadsToTheNextMaze) {
  for (int n = 1; n <= 24; ++n) {
    SCOPED_TRACE("clearing stage " + std::to_string(n));
    Start();
    LeaveOneDot(3, 3);
    const Single lives = form->Lives;
    std::vector<std::string> plates;
    std::vector<Single> stagesAtWait, dirsAtWait;
    clock->waits.clear();
    clock->onSleep = [&](Long) {
      plates.push_back(form->PicLabel.Visible() && form->Label1.Visible() ? form->Label1.Caption() : "");
      stagesAtWait.push_back(form->Stage);
      dirsAtWait = Dirs();
    };
    Tick();
    clock->onSleep = nullptr;

    ASSERT_EQ(clock->waits, std::vector<Long>{2000});
    EXPECT_EQ(plates, std::vector<std::string>{"Clear!"});
    EXPECT_EQ(stagesAtWait, std::vector<Single>{static_cast<Single>(n)});

    EXPECT_EQ(form->Stage, n + 1);
    EXPECT_EQ(form->Label1.Caption(), "St." + std::to_string(n + 1));
    EXPECT_TRUE(form->Label1.Visible());
    EXPECT_TRUE(form->PicLabel.Visible());
    EXPECT_EQ(form->Phase, "wait");
    EXPECT_EQ(form->Lives, lives);
    EXPECT_EQ(form->EnemyCount, n + 1 >= 11 ? 3 : 2);
    ExpectStageShows(n % 10 + 1);
    ExpectPositionsReset();
    EXPECT_EQ(Dirs(), dirsAtWait) << "directions survive the reset";

    // The new stage starts with its start-cell dot already eaten.
    EXPECT_EQ(form->DotsEaten, 1);
    EXPECT_EQ(WhiteDots().size(), 35u);
    EXPECT_EQ(Pixel(*form, 3, 3), kDarkGrey);
    EXPECT_EQ(WhitePixels(*form), 35);

    // The canvas shows the enemies at their reset place and nothing else.
    ASSERT_TRUE(form->Picture3.Shape().has_value());
    EXPECT_TRUE(SameArea(*form->Picture3.Shape() & core::Rect(0, 0, 32, 32), Opaque(art::kEnemyPicture, 26, 26)));
  }
}

// Which enemies can touch the player: those below EnemyCount.
struct Touch {
  const char* name;
  int stage;
  int enemy;
  bool hits;
};

void PrintTo(const Touch& t, std::ostream* os) {
  *os << t.name << ": enemy " << t.enemy << " on stage " << t.stage << (t.hits ? " hits" : " passes");
}

class Touching : public Flow, public ::testing::WithParamInterface<Touch> {};

TEST_P(Touching, OnlyEnemiesBelowEnemyCountHit) {
  const Touch& t = GetParam();
  while (form->Stage < t.stage) ClearStage();
  ASSERT_EQ(form->Stage, t.stage);
  ExpectStageShows(1);
  Start();
  const Single lives = form->Lives;
  clock->waits.clear();
  MeetEnemy(t.enemy, 10);
  if (t.hits) {
    EXPECT_EQ(clock->waits, Then(kLossWaits, {2000}));
    EXPECT_EQ(form->Lives, lives - 1);
    ExpectPositionsReset();
  } else {
    EXPECT_TRUE(clock->waits.empty());
    EXPECT_EQ(form->Lives, lives);
    // The enemy passed onto the player's pixel and nothing happened.
    EXPECT_EQ(form->PlayerY, Tw(11));
    EXPECT_EQ(form->EnemyX[t.enemy], Tw(1));
    EXPECT_EQ(form->EnemyY[t.enemy], Tw(11));
  }
  EXPECT_EQ(form->Phase, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Touching,
                         ::testing::Values(Touch{"FirstEnemyOnStageOne", 1, 0, true},
                                           Touch{"SecondEnemyOnStageOne", 1, 1, true},
                                           Touch{"ThirdEnemyOnStageOneIsHarmless", 1, 2, false},
                                           Touch{"ThirdEnemyOnStageEleven", 11, 2, true}),
                         support::CaseName{});

// The hit test reads the canvas at the four corners of the player's body and
// nowhere else, so what counts is the enemy figure's own pixels there. Both
// run right across an open field, off each other's row and column, so the
// offset between them after the move is the one they started with.
struct Overlap {
  const char* name;
  int dx, dy;  // the enemy's box relative to the player's
};

void PrintTo(const Overlap& o, std::ostream* os) {
  *os << o.name << ": the enemy's box at (" << o.dx << ", " << o.dy << ") from the player's";
}

class CornerTouch : public Flow, public ::testing::WithParamInterface<Overlap> {};

TEST_P(CornerTouch, HitExactlyWhenAFigurePixelLiesOnABodyCorner) {
  const Overlap& o = GetParam();
  const auto& figure = art::PictureData(art::kEnemyPicture);
  bool covered = false;
  for (auto [cx, cy] : {std::pair(1, 1), std::pair(1, 3), std::pair(3, 1), std::pair(3, 3)}) {
    const int fx = cx - o.dx, fy = cy - o.dy;
    covered |= fx >= 0 && fx < 5 && fy >= 0 && fy < 5 && figure.At(fx, fy) != art::kBlack;
  }
  core::SetRandomSource(std::make_shared<ConstantRandom>(0.5f));
  Start();
  ParkEnemies();
  WallEverywhere();
  OpenBox(2, 2, 29, 29);
  PlacePlayer(10, 10, kRight);
  PlaceEnemy(0, 10 + o.dx, 10 + o.dy, kRight);
  Tick();
  EXPECT_EQ(!clock->waits.empty(), covered);
  EXPECT_EQ(form->Lives, covered ? 8 : 9);
}

INSTANTIATE_TEST_SUITE_P(Table, CornerTouch,
                         ::testing::Values(Overlap{"OnTopLeftCorner", -2, -2}, Overlap{"OnBottomLeftCorner", -2, 2},
                                           Overlap{"OnTopRightCorner", 2, -2}, Overlap{"OnBottomRightCorner", 2, 1},
                                           // The figure's blank top-left pixel on the body's corner.
                                           Overlap{"BlankPixelOnACorner", 2, 2}, Overlap{"Apart", -4, 1}),
                         support::CaseName{});

// A whole game lost: every hit but the last shows "Left." and the lives left
// for two seconds and play goes on; the last shows "Over!" and waits at
// stage 1 with 9 lives.
struct Loss {
  const char* name;
  bool escapeFirst;  // Escape with the first start: 49 lives
  int fatalY;        // where the last meeting happens
  bool fatalEats;    // whether a dot is under the body in that last tick
};

void PrintTo(const Loss& l, std::ostream* os) {
  *os << l.name << ": " << (l.escapeFirst ? "Escape first, " : "") << "last meeting at y " << l.fatalY
      << (l.fatalEats ? " over a dot" : "");
}

class LosingAGame : public Flow, public ::testing::WithParamInterface<Loss> {};

TEST_P(LosingAGame, LeftCountsDownThenOver) {
  const Loss& l = GetParam();
  if (l.escapeFirst) seams.keys->Tap(VK_ESCAPE);
  Start();
  const int lives = l.escapeFirst ? 49 : 9;
  ASSERT_EQ(form->Lives, lives);

  std::vector<std::string> plates;
  std::vector<Single> dirsAtWait;
  clock->onSleep = [&](Long ms) {
    if (ms == 2000) plates.push_back(form->PicLabel.Visible() && form->Label1.Visible() ? form->Label1.Caption() : "");
    if (dirsAtWait.empty()) dirsAtWait = Dirs();
  };
  for (int hit = 1; hit <= lives; ++hit) {
    SCOPED_TRACE("hit " + std::to_string(hit));
    plates.clear();
    dirsAtWait.clear();
    clock->waits.clear();
    MeetEnemy(0, 10);
    ASSERT_EQ(clock->waits, Then(kLossWaits, {2000}));
    EXPECT_EQ(plates, std::vector<std::string>{"Left." + std::to_string(lives - hit)});
    EXPECT_EQ(form->Lives, lives - hit);
    EXPECT_FALSE(form->PicLabel.Visible());
    EXPECT_EQ(form->Phase, "");
    EXPECT_EQ(form->Stage, 1);
    EXPECT_EQ(form->EnemyCount, 2);
    ExpectPositionsReset();
    ExpectWholeFigureAtStart();
    EXPECT_EQ(Dirs(), dirsAtWait) << "directions survive the reset";
    // The dot met on the way, (3, 13), was counted and erased before the
    // first hit, and stays eaten.
    EXPECT_EQ(form->DotsEaten, 1);
    EXPECT_EQ(Pixel(*form, 3, 13), kDarkGrey);
    EXPECT_EQ(WhiteDots().size(), 35u);
    // Until the next frame the canvas still shows the enemy where it hit.
    ASSERT_TRUE(form->Picture3.Shape().has_value());
    EXPECT_TRUE(form->Picture3.Shape()->contains(core::Point{3, 12}));
  }
  // Without a start key play goes on.
  Tick();
  EXPECT_EQ(std::abs(form->PlayerX - Tw(1)) + std::abs(form->PlayerY - Tw(1)), Tw(1));

  SCOPED_TRACE("the last hit");
  plates.clear();
  dirsAtWait.clear();
  clock->waits.clear();
  MeetEnemy(0, l.fatalY);
  EXPECT_EQ(clock->waits, kLossWaits);
  EXPECT_EQ(form->Label1.Caption(), "Over!");
  EXPECT_TRUE(form->Label1.Visible());
  EXPECT_TRUE(form->PicLabel.Visible());
  EXPECT_EQ(form->Phase, "wait");
  EXPECT_EQ(form->Stage, 1);
  EXPECT_EQ(form->Lives, 9);
  EXPECT_EQ(form->EnemyCount, 2);
  ExpectPositionsReset();
  ExpectWholeFigureAtStart();
  ExpectStageShows(1);
  EXPECT_EQ(Dirs(), dirsAtWait) << "directions survive the game over";
  // All dots are back; a dot eaten in the fatal tick makes the inner frame
  // eat the start cell's.
  EXPECT_EQ(form->DotsEaten, l.fatalEats ? 1 : 0);
  EXPECT_EQ(WhiteDots().size(), l.fatalEats ? 35u : 36u);
  EXPECT_EQ(Pixel(*form, 3, 3), l.fatalEats ? kDarkGrey : kWhite);
  ASSERT_TRUE(form->Picture3.Shape().has_value());
  EXPECT_TRUE(SameArea(*form->Picture3.Shape() & core::Rect(0, 0, 32, 32), Opaque(art::kEnemyPicture, 26, 26)));

  // "Over!" stays through waiting ticks until a start key.
  Tick();
  EXPECT_EQ(form->Phase, "wait");
  EXPECT_EQ(form->Label1.Caption(), "Over!");
  Start();
  EXPECT_FALSE(form->PicLabel.Visible());
}

INSTANTIATE_TEST_SUITE_P(Table, LosingAGame,
                         ::testing::Values(Loss{"NineLivesNoDotInTheLastTick", false, 10, false},
                                           Loss{"NineLivesDotInTheLastTick", false, 15, true},
                                           Loss{"FortyNineLives", true, 10, false}),
                         support::CaseName{});

TEST_F(Flow, LossAnimationBlanksTheFigurePixelByPixel) {
  Start();
  std::vector<core::Image> frames;
  std::vector<core::Point> places;
  bool timerOff = true;
  clock->onSleep = [&](Long ms) {
    timerOff &= !form->Timer1.Enabled();
    if (ms != 100) return;
    frames.push_back(form->Picture2.Image());
    places.push_back({static_cast<int>(form->Picture2.Left()), static_cast<int>(form->Picture2.Top())});
  };
  MeetEnemy(0, 10);
  ASSERT_EQ(frames.size(), 9u);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE("after step " + std::to_string(k));
    EXPECT_EQ(places[k], (core::Point{15, 165})) << "the box stays where the player was hit";
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool body = x >= 1 && x <= 3 && y >= 1 && y <= 3;
        bool blanked = false;
        for (std::size_t s = 0; s <= k; ++s) blanked |= kLossOrder[s] == std::pair(x, y);
        const Long want = blanked ? kDarkGrey : body ? kYellow : kWhite;
        EXPECT_EQ(ColorAt(frames[k], x, y), want) << x << "," << y;
      }
  }
  EXPECT_EQ(clock->slept, 900 + 2000);
  EXPECT_TRUE(timerOff) << "the timer runs while the tick waits";
  EXPECT_TRUE(form->Timer1.Enabled());
}

// A timer event that comes while a tick waits (a handler inside it switched
// the timer back on) must not run a second tick inside the first.
TEST_F(Flow, NoTickBeginsInsideARunningTick) {
  Start();
  int nested = 0;
  std::size_t drawsInside = 0;
  clock->onSleep = [&](Long) {
    ++nested;
    const std::size_t before = seams.random->draws;
    form->Timer1.SetEnabled(true);
    form->Timer1.Fire();
    drawsInside += seams.random->draws - before;
  };
  ParkEnemies();
  PlacePlayer(1, 10, kDown);
  PlaceEnemy(0, 1, 12, kUp);
  form->Timer1.Fire();
  EXPECT_EQ(nested, 10);
  EXPECT_EQ(drawsInside, 0u);
  EXPECT_EQ(form->Lives, 8);
  EXPECT_FALSE(form->Timer1.Running());
}

// The last dot eaten in the tick an enemy touches the player: the stage
// clears, the hit test then runs at the reset places, and no life is lost.
TEST_F(Flow, LastDotWinsOverAHitInTheSameTick) {
  Start();
  LeaveOneDot(3, 13);
  MeetEnemy(0, 10);
  EXPECT_EQ(clock->waits, std::vector<Long>{2000});
  EXPECT_EQ(form->Lives, 9);
  EXPECT_EQ(form->Stage, 2);
  EXPECT_EQ(form->Label1.Caption(), "St.2");
  EXPECT_EQ(form->Phase, "wait");
  ExpectPositionsReset();
}

// The key reads that go with a change of phase: a press made before it is
// forgotten, a key still held counts, and Escape, which play never reads,
// waits for the next waiting tick.
struct PhaseChange {
  const char* name;
  bool over;        // the game is lost, else the stage is cleared
  int tapBefore;    // pressed during play, before the tick
  int tapDuring;    // pressed while the tick waits
  int hold;         // held through the tick and the next
  bool starts;
  Single lives;     // after the first waiting tick
};

void PrintTo(const PhaseChange& c, std::ostream* os) {
  *os << c.name << ": " << (c.over ? "game over" : "stage cleared") << ", key " << c.tapBefore << " tapped before, "
      << c.tapDuring << " during, " << c.hold << " held; " << (c.starts ? "starts" : "waits") << " with "
      << c.lives << " lives";
}

class KeysAcrossPhaseChange : public Flow, public ::testing::WithParamInterface<PhaseChange> {};

TEST_P(KeysAcrossPhaseChange, OnlyFreshOrHeldKeysStart) {
  const PhaseChange& c = GetParam();
  Start();
  if (c.over) {
    form->Lives = 0;
  } else {
    LeaveOneDot(3, 3);
  }
  clock->onSleep = [&](Long) {
    if (c.tapDuring) seams.keys->Tap(c.tapDuring);
  };
  if (c.tapBefore) seams.keys->Tap(c.tapBefore);
  std::set<int> held;
  if (c.hold) held.insert(c.hold);
  if (c.over) {
    ParkEnemies();
    PlacePlayer(1, 10, kDown);
    PlaceEnemy(0, 1, 12, kUp);
  }
  Tick(held);
  ASSERT_EQ(form->Phase, "wait");
  ASSERT_EQ(form->Label1.Caption(), c.over ? "Over!" : "St.2");
  clock->onSleep = nullptr;
  Tick(held);
  EXPECT_EQ(form->Phase, c.starts ? "" : "wait");
  EXPECT_EQ(form->Lives, c.lives);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeysAcrossPhaseChange,
    ::testing::Values(PhaseChange{"SpaceDuringClearPause", false, 0, VK_SPACE, 0, false, 9},
                      PhaseChange{"EnterDuringClearPause", false, 0, VK_RETURN, 0, false, 9},
                      PhaseChange{"EnterDuringPlayBeforeClear", false, VK_RETURN, 0, 0, false, 9},
                      PhaseChange{"EnterHeldThroughClear", false, 0, 0, VK_RETURN, true, 9},
                      PhaseChange{"EscapeDuringPlayBeforeClear", false, VK_ESCAPE, 0, 0, false, 49},
                      PhaseChange{"SpaceDuringLossAnimation", true, 0, VK_SPACE, 0, false, 9},
                      PhaseChange{"SpaceHeldThroughGameOver", true, 0, 0, VK_SPACE, true, 9},
                      PhaseChange{"EscapeDuringPlayBeforeGameOver", true, VK_ESCAPE, 0, 0, false, 49}),
    support::CaseName{});

}  // namespace
}  // namespace scenario
