// A million ticks of random play with the real engine: nothing may grow and
// no rule of the game may bend, however long it runs.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <random>

#include "game/Form1.h"
#include "platform/gdi.h"
#include "support/seams.h"

namespace {

constexpr platform::Long kWhite = platform::White;

int WhiteDots(const Form1& f) {
  int n = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) n += f.Point((5 * i + 3) * 15, (5 * j + 3) * 15) == kWhite;
  return n;
}

bool WholePixels(platform::Single twips) { return std::fmod(twips, 15.0f) == 0.0f; }

std::size_t HeapInUse() { return mallinfo2().uordblks; }

long Ticks() {
  const char* env = std::getenv("QUIBBET_SOAK_TICKS");
  return env ? std::atol(env) : 1000000;
}

}  // namespace

TEST(Soak, AMillionTicksOfRandomKeys) {
  TestSeams seams;
  Form1 form;
  form.Form_Load();
  std::mt19937 rng(20261220);
  const int arrows[4] = {platform::VK_UP, platform::VK_RIGHT, platform::VK_DOWN, platform::VK_LEFT};

  std::size_t objects = 0, heap = 0;
  const std::size_t failedDeletes = platform::FailedDeleteCount();
  const long ticks = Ticks();
  for (long t = 0; t < ticks; ++t) {
    // Mostly one arrow held for a while, sometimes two, sometimes none; a
    // start key whenever the game waits, and now and then Escape.
    if (rng() % 8 == 0) {
      seams.keys->ReleaseAll();
      const unsigned pick = rng() % 10;
      if (pick < 7) seams.keys->Hold(arrows[pick % 4]);
      if (pick == 7) {
        seams.keys->Hold(arrows[rng() % 4]);
        seams.keys->Hold(arrows[rng() % 4]);
      }
    }
    if (form.Phase == "wait") seams.keys->Tap(rng() % 2 ? platform::VK_RETURN : platform::VK_SPACE);
    if (rng() % 5000 == 0) seams.keys->Tap(platform::VK_ESCAPE);

    form.Timer1_Timer();

    ASSERT_TRUE(form.Phase == "wait" || form.Phase.empty()) << "tick " << t;
    ASSERT_TRUE(WholePixels(form.PlayerX) && WholePixels(form.PlayerY)) << "tick " << t;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(WholePixels(form.EnemyX[i]) && WholePixels(form.EnemyY[i])) << "tick " << t;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        ASSERT_EQ(form.Picture1.Point(form.PlayerX + i * 15, form.PlayerY + j * 15), kWhite)
            << "the player's body stands on a wall at tick " << t;
    ASSERT_EQ(form.DotsEaten, 36 - WhiteDots(form)) << "tick " << t;
    ASSERT_TRUE(form.Timer1.Enabled());

    if (t == 1000) {
      objects = platform::LiveObjectCount();
      heap = HeapInUse();
    } else if (t > 1000 && t % 10000 == 0) {
      ASSERT_EQ(platform::LiveObjectCount(), objects) << "tick " << t;
      // The heap may breathe by a few blocks, never grow with the run.
      ASSERT_LT(HeapInUse(), heap + 256 * 1024) << "tick " << t;
    }
  }
  EXPECT_EQ(platform::FailedDeleteCount(), failedDeletes) << "nothing released twice";
  EXPECT_GT(form.Stage + (9 - form.Lives), 1) << "the run really played";
}
