// The enemies: the draw, the chase along the player's row or column, and the
// same corridor rules as the player's.
#include <random>

#include "game.h"

namespace scenario {
namespace {

// The draw that makes the steering value r.
Single DrawFor(int r) { return (static_cast<Single>(r) + 0.5f) / 20.0f; }

// Enemy 2 in an open field: on stages 1 to 10 it moves by every rule but is
// never drawn and never hits, so the player can stand anywhere. The player
// runs right from (9, 10) px and is at (10, 10) px when the enemies move.
struct Chase {
  const char* name;
  int x, y, dir;  // the enemy before the tick
  Single draw;
  std::vector<std::array<int, 4>> walls;
  int expected;
};

const Chase kChases[] = {
    {"SameRowPlayerRightGoesRight", 5, 10, kUp, DrawFor(10), {}, kRight},
    {"SameRowPlayerLeftGoesLeft", 15, 10, kUp, DrawFor(10), {}, kLeft},
    {"OnThePlayersPixelGoesLeft", 10, 10, kDown, DrawFor(10), {}, kLeft},
    {"SameColumnPlayerBelowGoesDown", 10, 5, kRight, DrawFor(10), {}, kDown},
    {"SameColumnPlayerAboveGoesUp", 10, 15, kRight, DrawFor(10), {}, kUp},
    // (9, 5) shares the column the player has just left.
    {"ComparesWithThePlayerAfterItsMove", 9, 5, kRight, DrawFor(10), {}, kRight},
    {"ChaseWinsOverTheDraw", 10, 15, kRight, DrawFor(0), {}, kUp},
    {"DrawZeroProposesDown", 20, 20, kRight, DrawFor(0), {}, kDown},
    {"DrawOneProposesUp", 20, 20, kRight, DrawFor(1), {}, kUp},
    {"DrawTwoProposesLeft", 20, 20, kDown, DrawFor(2), {}, kLeft},
    {"DrawThreeProposesRight", 20, 20, kDown, DrawFor(3), {}, kRight},
    {"DrawFourProposesNothing", 20, 20, kDown, DrawFor(4), {}, kDown},
    {"DrawNineteenProposesNothing", 20, 20, kLeft, DrawFor(19), {}, kLeft},
    // The side probes toward the player are (4, 1) and (4, 3): a wall there
    // drops the chase and the enemy runs on.
    {"ChaseAcrossAWallIsDropped", 5, 10, kDown, DrawFor(10), {{9, 11, 9, 13}}, kDown},
    {"ChaseWithOneProbeOnWallIsDropped", 15, 10, kUp, DrawFor(10), {{15, 13, 15, 13}}, kUp},
    // Way ahead blocked after the proposal was dropped: the corridor rules turn it.
    {"DroppedChaseThenCornerTurns", 5, 10, kDown, DrawFor(10), {{9, 11, 9, 13}, {6, 14, 8, 14}}, kLeft},
};

void PrintTo(const Chase& c, std::ostream* os) {
  *os << c.name << ": enemy at (" << c.x << ", " << c.y << ") heading " << c.dir << ", draw " << c.draw << ", "
      << c.walls.size() << " walls added, then heading " << c.expected;
}

class EnemySteering : public Game, public ::testing::WithParamInterface<Chase> {};

TEST_P(EnemySteering, DirectionTakenFromTheSteeringValue) {
  const Chase& c = GetParam();
  auto random = std::make_shared<ConstantRandom>(c.draw);
  core::SetRandomSource(random);
  Start();
  ParkEnemies();
  WallEverywhere();
  OpenBox(2, 2, 29, 29);
  for (const auto& w : c.walls)
    for (int y = w[1]; y <= w[3]; ++y)
      for (int x = w[0]; x <= w[2]; ++x) form->Picture1.PSet(Tw(x), Tw(y), kSilver);
  PlacePlayer(9, 10, kRight);
  PlaceEnemy(2, c.x, c.y, c.dir);

  Tick();
  ASSERT_EQ(form->PlayerX, Tw(10));
  ASSERT_EQ(form->PlayerY, Tw(10));
  EXPECT_EQ(form->EnemyDir[2], c.expected);
  EXPECT_EQ(form->EnemyX[2], Tw(c.x + kStepPxX[c.expected]));
  EXPECT_EQ(form->EnemyY[2], Tw(c.y + kStepPxY[c.expected]));
  EXPECT_EQ(random->draws, 3);
  EXPECT_TRUE(clock->waits.empty()) << "enemy 2 must not hit on stage 1";
}

INSTANTIATE_TEST_SUITE_P(Table, EnemySteering, ::testing::ValuesIn(kChases),
                         support::CaseName{});

// A scripted game: arrows held for random stretches, Enter whenever the game
// waits, the same script from the same seed.
struct ScriptedGame {
  std::mt19937 rng;
  std::set<int> held;
  explicit ScriptedGame(unsigned seed) : rng(seed) {}
  std::set<int> Next() {
    static const std::vector<std::set<int>> choices = {{},
                                                       {VK_UP},
                                                       {VK_DOWN},
                                                       {VK_LEFT},
                                                       {VK_RIGHT},
                                                       {VK_UP, VK_LEFT},
                                                       {VK_DOWN, VK_RIGHT},
                                                       {VK_UP, VK_RIGHT},
                                                       {VK_DOWN, VK_LEFT}};
    if (rng() % 6 == 0) held = choices[rng() % choices.size()];
    return held;
  }
};

class ScriptedRun : public GameTest {
 protected:
  // Plays `ticks` ticks; returns how many of them were playing ticks.
  int Play(unsigned seed, int ticks) {
    Load();
    ScriptedGame script(seed);
    int playing = 0;
    for (int t = 0; t < ticks; ++t) {
      if (form->Phase == "wait") {
        seams.keys->Tap(VK_RETURN);
      } else {
        ++playing;
      }
      Tick(script.Next());
    }
    return playing;
  }
};

TEST_F(ScriptedRun, ThreeDrawsPerPlayingTickAndNoneWhileWaiting) {
  const int playing = Play(11, 3000);
  EXPECT_GT(playing, 0);
  EXPECT_LT(playing, 3000) << "the script should have lost a life or a game and waited again";
  EXPECT_EQ(seams.random->draws, 3u * static_cast<unsigned>(playing));
  EXPECT_FALSE(clock->waits.empty()) << "the script should have met an enemy";
}

// Nothing but the keys and the fixed random source decides a game.
TEST_F(ScriptedRun, SameScriptSameGame) {
  Play(5, 3000);
  const Scene first = Scene::Of(*form);
  const std::vector<Long> firstWaits = clock->waits;
  ASSERT_FALSE(firstWaits.empty()) << "the script should have met an enemy";

  form.reset();
  seams.Restart();
  form.make();
  Play(5, 3000);
  EXPECT_TRUE(Scene::Of(*form) == first);
  EXPECT_EQ(clock->waits, firstWaits);
}

}  // namespace
}  // namespace scenario
