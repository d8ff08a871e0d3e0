// A long game of random keys, checked tick by tick against a model of the
// rules of movement read off the stage pixels, and against the invariants
// that must hold whatever happens; nothing may grow, however long it runs.
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "game.h"

namespace scenario {
namespace {

// QUIBBET_LONG_GAME_TICKS sets the length: the soak label runs this same test
// for a million ticks (tests/scenario/CMakeLists.txt).
long Ticks() {
  const char* env = std::getenv("QUIBBET_LONG_GAME_TICKS");
  return env && *env ? std::atol(env) : 200000;
}

// Under the address sanitizer, whose allocator reports nothing here, this
// stays 0 and the heap check holds trivially; the sanitizer's leak check
// takes its place. The large blocks that glibc maps on their own count too
// (a record that doubles its size soon needs one). On Windows the C run
// time's heap, walked block by block.
#ifdef _WIN32
std::size_t HeapInUse() {
  std::size_t used = 0;
  _HEAPINFO block{};
  while (_heapwalk(&block) == _HEAPOK)
    if (block._useflag == _USEDENTRY) used += block._size;
  return used;
}
#else
std::size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}
#endif

struct Probe {
  int dx, dy;
};
// Per direction 0 down, 1 right, 2 up, 3 left: the two probes of the side
// test, and the four pixels the body would cover at its corners one step on.
constexpr Probe kSideProbes[4][2] = {{{3, 4}, {1, 4}}, {{4, 1}, {4, 3}}, {{3, 0}, {1, 0}}, {{0, 1}, {0, 3}}};
constexpr Probe kAheadProbes[4][4] = {{{1, 2}, {1, 4}, {3, 2}, {3, 4}},
                                      {{2, 1}, {2, 3}, {4, 1}, {4, 3}},
                                      {{1, 0}, {1, 2}, {3, 0}, {3, 2}},
                                      {{0, 1}, {0, 3}, {2, 1}, {2, 3}}};
// An enemy's steering value 0..3 asks for down, up, left, right.
constexpr int kProposal[4] = {kDown, kUp, kLeft, kRight};

// The direction the arrows ask for, from the keypad code's priority list. A
// single arrow counts when held or pressed since the arrows were last read;
// a pair (no direction at all) only when both are held, since the single
// reads have just forgotten the presses.
std::optional<int> Wanted(const std::set<int>& held, const std::set<int>& pressed) {
  auto h = [&](int vk) { return held.contains(vk); };
  auto any = [&](int vk) { return held.contains(vk) || pressed.contains(vk); };
  if ((h(VK_DOWN) || h(VK_UP)) && (h(VK_LEFT) || h(VK_RIGHT))) return std::nullopt;
  if (any(VK_LEFT)) return kLeft;
  if (any(VK_DOWN)) return kDown;
  if (any(VK_RIGHT)) return kRight;
  if (any(VK_UP)) return kUp;
  return std::nullopt;
}

struct Mover {
  int x, y, dir;
  bool operator==(const Mover&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Mover& m) {
  return os << "(" << m.x << ", " << m.y << ") dir " << m.dir;
}

class LongGame : public GameTest {
 protected:
  LongGame() { core::SetRandomSource(random); }

  int PxOf(Single twips) const {
    EXPECT_EQ(std::fmod(twips, 15.0f), 0.0f) << "position " << twips << " is not a whole pixel";
    return static_cast<int>(twips) / 15;
  }
  Mover Player() const { return {PxOf(form->PlayerX), PxOf(form->PlayerY), static_cast<int>(form->PlayerDir)}; }
  Mover Enemy(int i) const {
    return {PxOf(form->EnemyX[i]), PxOf(form->EnemyY[i]), static_cast<int>(form->EnemyDir[i])};
  }

  // The model reads a copy of the stage image taken before the tick: a tick
  // that ends a stage or a game paints the next maze.
  static bool Open(const core::Image& stage, int x, int y) {
    return stage.contains({x, y}) && ColorAt(stage, x, y) == kWhite;
  }
  static bool Side(const core::Image& stage, const Mover& m, int d) {
    return Open(stage, m.x + kSideProbes[d][0].dx, m.y + kSideProbes[d][0].dy) &&
           Open(stage, m.x + kSideProbes[d][1].dx, m.y + kSideProbes[d][1].dy);
  }
  static bool Ahead(const core::Image& stage, const Mover& m, int d) {
    for (const Probe& p : kAheadProbes[d])
      if (!Open(stage, m.x + p.dx, m.y + p.dy)) return false;
    return true;
  }
  // The way-ahead rule, then one step.
  static Mover Step(const core::Image& stage, Mover m, int d) {
    if (!Ahead(stage, m, d)) {
      if (Ahead(stage, m, (d + 1) % 4)) {
        d = (d + 1) % 4;
      } else if (Ahead(stage, m, (d + 3) % 4)) {
        d = (d + 3) % 4;
      } else {
        d = (d + 2) % 4;
      }
    }
    return {m.x + kStepPxX[d], m.y + kStepPxY[d], d};
  }
  static Mover MovePlayer(const core::Image& stage, const Mover& p, const std::set<int>& held,
                          const std::set<int>& pressed) {
    int d = p.dir;
    if (auto w = Wanted(held, pressed); w && Side(stage, p, *w)) d = *w;
    return Step(stage, p, d);
  }
  static Mover MoveEnemy(const core::Image& stage, const Mover& e, Single draw, const Mover& player) {
    int r = static_cast<int>(std::floor(draw * 20.0f));
    if (e.x == player.x) r = player.y > e.y ? 0 : 1;
    if (e.y == player.y) r = player.x > e.x ? 3 : 2;
    int d = e.dir;
    if (r >= 0 && r <= 3 && Side(stage, e, kProposal[r])) d = kProposal[r];
    return Step(stage, e, d);
  }
  // Whether a drawn enemy's figure covers a corner of the player's body.
  static bool Touches(const Mover& player, const Mover& enemy) {
    const auto& fig = art::PictureData(art::kEnemyPicture);
    for (const Probe& c : {Probe{1, 1}, Probe{1, 3}, Probe{3, 1}, Probe{3, 3}}) {
      const int fx = player.x + c.dx - enemy.x, fy = player.y + c.dy - enemy.y;
      if (fx >= 0 && fx < 5 && fy >= 0 && fy < 5 && fig.At(fx, fy) != art::kBlack) return true;
    }
    return false;
  }
  bool BodyOnOpenGround(const Mover& m) const { return BoxOpen(m.x + 1, m.y + 1, m.x + 3, m.y + 3); }
  bool DotUnder(const Mover& m) const {
    for (int y = m.y + 1; y <= m.y + 3; ++y)
      for (int x = m.x + 1; x <= m.x + 3; ++x)
        if (Pixel(*form, x, y) == kWhite) return true;
    return false;
  }

  std::shared_ptr<RecordingRandom> random = std::make_shared<RecordingRandom>();
};

TEST_F(LongGame, RandomKeysKeepEveryRuleAndInvariant) {
  const auto began = std::chrono::steady_clock::now();
  Load();
  std::mt19937 rng(20240613);
  const std::vector<std::set<int>> choices = {{},       {VK_UP},           {VK_DOWN},         {VK_LEFT},
                                              {VK_RIGHT}, {VK_UP, VK_LEFT}, {VK_UP, VK_RIGHT}, {VK_DOWN, VK_LEFT},
                                              {VK_DOWN, VK_RIGHT}};
  std::set<int> held, pressed;  // arrows down, and arrows gone down since they were last read
  std::size_t objects = 0, heap = 0;
  long playing = 0, hits = 0, clears = 0, overs = 0, modelled = 0;
  Single highestStage = 1;

  const long ticks = Ticks();
  for (long t = 0; t < ticks; ++t) {
    if (rng() % 8 == 0) {
      const std::set<int>& next = choices[rng() % choices.size()];
      for (int vk : next)
        if (!held.contains(vk)) pressed.insert(vk);
      held = next;
    }
    const bool waiting = form->Phase == "wait";
    if (waiting) {
      seams.keys->Tap(rng() % 2 ? VK_RETURN : VK_SPACE);
      if (rng() % 2) seams.keys->Tap(VK_ESCAPE);
    }
    const Mover player = Player();
    const Mover enemies[3] = {Enemy(0), Enemy(1), Enemy(2)};
    const Single dotsBefore = form->DotsEaten, enemyCount = form->EnemyCount;
    const core::Image stage = form->Picture1.Image();
    const Mover nextPlayer = MovePlayer(stage, player, held, pressed);
    const bool ate = DotUnder(nextPlayer);
    // Only this tick's waits, draws and puts are kept: what the test records
    // must not grow with the run either.
    clock->waits.clear();
    random->drawn.clear();
    for (host::test::TestWindow* w : seams.host.windows) w->puts.clear();

    Tick(held);

    const bool slept = !clock->waits.empty();
    if (waiting) {
      ASSERT_TRUE(random->drawn.empty()) << "tick " << t;
      ASSERT_FALSE(slept) << "tick " << t;
      ASSERT_EQ(Player(), player) << "tick " << t;
      for (int i = 0; i < 3; ++i) ASSERT_EQ(Enemy(i), enemies[i]) << "tick " << t << " enemy " << i;
    } else {
      ++playing;
      pressed.clear();  // the playing tick has read every arrow
      ASSERT_EQ(random->drawn.size(), 3u) << "tick " << t;
      Mover nextEnemies[3];
      bool hit = false;
      for (int i = 0; i < 3; ++i) {
        nextEnemies[i] = MoveEnemy(stage, enemies[i], random->drawn[i], nextPlayer);
        if (i < enemyCount) hit |= Touches(nextPlayer, nextEnemies[i]);
      }
      const bool clear = ate && dotsBefore + 1 == 36;
      ASSERT_EQ(slept, hit || clear) << "tick " << t << ": hit " << hit << ", clear " << clear;
      if (slept) {
        // A cleared stage, a lost life and a lost game all start again from
        // the reset places.
        ASSERT_EQ(Player(), (Mover{1, 1, nextPlayer.dir})) << "tick " << t;
        for (int i = 0; i < 3; ++i)
          ASSERT_EQ(Enemy(i), (Mover{26, 26, nextEnemies[i].dir})) << "tick " << t << " enemy " << i;
        clears += clear;
        hits += !clear;
        overs += !clear && form->Phase == "wait";
      } else {
        ++modelled;
        ASSERT_EQ(Player(), nextPlayer) << "tick " << t << " from " << player;
        ASSERT_EQ(form->AteDot, std::optional<bool>(ate)) << "tick " << t;
        ASSERT_EQ(form->DotsEaten, dotsBefore + (ate ? 1 : 0)) << "tick " << t;
        for (int i = 0; i < 3; ++i)
          ASSERT_EQ(Enemy(i), nextEnemies[i]) << "tick " << t << " enemy " << i << " from " << enemies[i];
      }
    }

    // Whatever happened, these hold after every tick.
    ASSERT_TRUE(form->Phase == "wait" || form->Phase.empty()) << "tick " << t << ": " << form->Phase;
    ASSERT_TRUE(BodyOnOpenGround(Player())) << "tick " << t << " player at " << Player();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(BodyOnOpenGround(Enemy(i))) << "tick " << t << " enemy " << i;
    ASSERT_EQ(form->DotsEaten, 36 - static_cast<Single>(WhiteDots().size())) << "tick " << t;
    if (t % 500 == 0) {
      ASSERT_EQ(WhitePixels(*form), 36 - form->DotsEaten) << "tick " << t;
    }
    ASSERT_EQ(form->PlayerX, form->Picture2.Left()) << "tick " << t;
    ASSERT_EQ(form->PlayerY, form->Picture2.Top()) << "tick " << t;
    ASSERT_TRUE(form->Timer1.Enabled());
    if (t == 10) objects = core::LiveObjectCount();
    if (t > 10) {
      ASSERT_EQ(core::LiveObjectCount(), objects) << "tick " << t;
    }
    if (t == 1000) heap = HeapInUse();
    if (t > 1000 && t % 10000 == 0) {
      // The heap may breathe by a few blocks, never grow with the run.
      ASSERT_LT(HeapInUse(), heap + 256 * 1024) << "tick " << t;
    }
    ASSERT_EQ(core::FailedDeleteCount(), failedDeletesBefore) << "tick " << t;
    highestStage = std::max(highestStage, form->Stage);
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%ld ticks in %.1f s: %ld playing, %ld modelled, %ld hits, %ld games lost, %ld stages cleared, "
              "highest stage %g\n",
              ticks, seconds, playing, modelled, hits, overs, clears, highestStage);
  // The run must have gone through every kind of tick to mean anything.
  EXPECT_GT(hits, 0);
  EXPECT_GT(overs, 0);
  EXPECT_GT(clears, 0);
}

}  // namespace
}  // namespace scenario
