// Unit conversions and the key reads, as the game polls them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/keys.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "support/cases.h"
#include "support/seams.h"

using namespace core;

// convert is a plain function pointer, so one table serves both directions and both axes.
struct Conversion {
  const char* name;
  Long (*convert)(double);
  double in;
  Long out;
};

// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show raw bytes.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name << "(" << c.in << ") = " << c.out; }

// PixelsToTwipsX_2_5, TwipsToPixelsX_minus20.
std::string ConversionName(const ::testing::TestParamInfo<Conversion>& info) {
  // Test names must be unique and may not hold signs or points. The minus is spelled out before
  // Identifier sees the text, so -20 becomes "minus20" and stays distinct from 20.
  std::ostringstream in;
  in << info.param.in;
  std::string text = in.str();
  if (text.front() == '-') text = "minus" + text.substr(1);
  return support::Identifier(std::string(info.param.name) + "_" + text);
}

class Conversions : public ::testing::TestWithParam<Conversion> {};

// To twips, the product is rounded: 2.5 * 15 = 37.5 gives 38. To pixels, the twips are rounded
// before the division and the quotient is cut: 22.5 becomes 22, and 22 / 15 gives 1. A result too
// large for Long stops at its highest value, as 1e30 shows.
TEST_P(Conversions, RoundHalfEvenThenCutTowardZero) {
  const Conversion& c = GetParam();
  EXPECT_EQ(c.convert(c.in), c.out) << c.name << "(" << c.in << ")";
}

INSTANTIATE_TEST_SUITE_P(
    AtFifteenTwipsPerPixel, Conversions,
    ::testing::Values(Conversion{"PixelsToTwipsX", PixelsToTwipsX, 32, 480},
                      Conversion{"PixelsToTwipsX", PixelsToTwipsX, 2.5, 38},   // 37.5 goes to the even 38
                      Conversion{"PixelsToTwipsY", PixelsToTwipsY, 1.5, 22},   // 22.5 goes to the even 22
                      Conversion{"PixelsToTwipsY", PixelsToTwipsY, -1, -15},
                      Conversion{"TwipsToPixelsX", TwipsToPixelsX, 479, 31},
                      Conversion{"TwipsToPixelsX", TwipsToPixelsX, -7, 0},
                      Conversion{"TwipsToPixelsX", TwipsToPixelsX, -20, -1},
                      Conversion{"TwipsToPixelsX", TwipsToPixelsX, 22.5, 1},   // 22.5 rounds to 22 first
                      Conversion{"TwipsToPixelsY", TwipsToPixelsY, 29, 1},
                      Conversion{"TwipsToPixelsY", TwipsToPixelsY, 480, 32},
                      Conversion{"TwipsToPixelsY", TwipsToPixelsY, 1e30, 2147483647}),
    ConversionName);

// The code the arrow keys held together must give, read from the priority
// list: pairs beat singles, and among singles left, down, right, up.
Long ExpectedCode(bool up, bool right, bool down, bool left) {
  // The codes lie as on a numeric keypad, with 8 for up and 1 for down and left. The order decides
  // when more keys are held: left, right and down together give 1, up and down give 2.
  if (down && left) return 1;
  if (down && right) return 3;
  if (up && left) return 7;
  if (up && right) return 9;
  if (left) return 4;
  if (down) return 2;
  if (right) return 6;
  if (up) return 8;
  return 0;
}

TEST(KeyDirection, EveryCombinationOfHeldArrows) {
  TestSeams seams;
  for (int mask = 0; mask < 16; ++mask) {
    // One bit per arrow, so the masks 0 to 15 run through all combinations; mask 3 is up and right
    // and must give 9.
    const bool up = mask & 1, right = mask & 2, down = mask & 4, left = mask & 8;
    // The same keys object serves all masks, so arrows held for the last mask have to be let go
    // first.
    seams.keys->ReleaseAll();
    if (up) seams.keys->Hold(VK_UP);
    if (right) seams.keys->Hold(VK_RIGHT);
    if (down) seams.keys->Hold(VK_DOWN);
    if (left) seams.keys->Hold(VK_LEFT);
    // queries is a running total, hence the difference.
    const int before = seams.keys->queries;
    EXPECT_EQ(KeyDirection(), ExpectedCode(up, right, down, left)) << "mask " << mask;
    EXPECT_EQ(seams.keys->queries - before, 16) << "sixteen fresh queries on every call";
    // Still held: the same code again, now from bit 15 alone.
    EXPECT_EQ(KeyDirection(), ExpectedCode(up, right, down, left)) << "mask " << mask << ", second call";
  }
}

// A tap leaves a press to be collected but no held key. Up and right tapped together therefore
// give 6, right alone by the order of the singles, and not the 9 of the held pair.
TEST(KeyDirection, PressedAndReleasedBetweenCalls) {
  struct Case {
    std::vector<int> taps;
    Long first;
  };
  // Taps reach only the single queries: the pair queries come after the
  // singles have cleared bit 0, so a tapped pair never counts as one.
  const Case cases[] = {
      {{VK_RIGHT}, 6}, {{VK_UP}, 8}, {{VK_UP, VK_RIGHT}, 6}, {{VK_DOWN, VK_LEFT}, 4}, {{VK_UP, VK_DOWN}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    // Fresh seams for each case, so no uncollected press reaches the next one.
    TestSeams seams;
    for (int vk : c.taps) seams.keys->Tap(vk);
    EXPECT_EQ(KeyDirection(), c.first);
    EXPECT_EQ(KeyDirection(), 0) << "a press is reported once";
  }
}

TEST(KeyReads, ReportHeldOrPressedSinceTheLastRead) {
  struct Case {
    bool (*read)();
    int vk;
  };
  for (const Case& c : {Case{KeyEnter, VK_RETURN}, Case{KeySpace, VK_SPACE}, Case{KeyEscape, VK_ESCAPE}}) {
    TestSeams seams;
    EXPECT_FALSE(c.read());
    seams.keys->Tap(c.vk);
    EXPECT_TRUE(c.read());
    EXPECT_FALSE(c.read()) << "pressed and released: only the first read sees it";
    seams.keys->Hold(c.vk);
    EXPECT_TRUE(c.read());
    EXPECT_TRUE(c.read()) << "held: every read sees it";
    seams.keys->Release(c.vk);
    // The reads made while the key was held have already used up its press, so nothing is left to
    // report after the release.
    EXPECT_FALSE(c.read());
  }
}

TEST(KeyReads, APressBetweenTheTwoQueriesIsDropped) {
  // The read's second query makes the next read start a fresh interval: a
  // source that reports a press on every other query shows that the second
  // query of each read is taken and thrown away.
  class EveryOther : public host::KeyFeed {
   public:
    host::KeyState Query(int) override { return {false, (calls++ % 2) == 0}; }
    bool IsHeld(int) override { return false; }
    int calls = 0;
  };
  TestSeams seams;
  EveryOther source;
  seams.host.feed = &source;
  EXPECT_TRUE(KeySpace());
  EXPECT_TRUE(KeySpace());
  EXPECT_EQ(source.calls, 4);
}

// Counts the calls of the key-activity listener while it lives.
struct ActivityCount {
  // The listener holds this object's address, so the destructor has to take it away again; an
  // object of this type must not be copied or moved while it counts.
  int calls = 0;
  ActivityCount() { SetKeyActivityListener([this] { ++calls; }); }
  ~ActivityCount() { SetKeyActivityListener({}); }
};

// The steps run in order on one keyboard, and the release needs the hold before it. Key 300 lies
// outside the 256 virtual key codes, so nothing changes and nothing is told.
TEST(KeyActivity, EveryChangeOfTheKeyboardIsToldAndNoQueryIs) {
  TestSeams seams;
  ActivityCount activity;
  const struct {
    const char* what;
    std::function<void()> act;
    int told;
  } steps[] = {
      {"queries", [] { GetAsyncKeyState(VK_RETURN), KeyDirection(), KeyEnter(); }, 0},
      {"a hold", [&] { seams.keys->Hold(VK_UP); }, 1},
      {"a query of the held key", [] { GetAsyncKeyState(VK_UP); }, 0},
      {"a tap", [&] { seams.keys->Tap(VK_SPACE); }, 1},
      {"a release", [&] { seams.keys->Release(VK_UP); }, 1},
      {"everything released", [&] { seams.keys->ReleaseAll(); }, 1},
      {"a key out of range", [&] { seams.keys->Hold(300); }, 0},
  };
  for (const auto& step : steps) {
    const int before = activity.calls;
    step.act();
    EXPECT_EQ(activity.calls - before, step.told) << step.what;
  }
  SetKeyActivityListener({});
  seams.keys->Hold(VK_DOWN);  // nobody to tell: nothing happens
  // The hold, the tap, the release and the release of everything make 4; the last hold came after
  // the listener was removed.
  EXPECT_EQ(activity.calls, 4);
}

TEST(Wait, LetsEventsRunThenBlocksForTheWholeTime) {
  TestSeams seams;
  RGN_Wait(2000);
  RGN_Wait(99.5);  // rounded half to even: 100
  EXPECT_EQ(seams.host.slept, 2100);
  EXPECT_EQ(seams.host.sleeps, 2);
}

TEST(UnloadOthers, LeavesOnlyTheNamedFormLoaded) {
  TestSeams seams;
  core::Window a("Form1"), b("frm_RGN_Picture"), menu("frmMenu"), other("FRMMENU");
  RGN_UnloadOthers("frmMenu");
  EXPECT_FALSE(a.Loaded());
  EXPECT_FALSE(b.Loaded());
  EXPECT_FALSE(other.Loaded()) << "names compare exactly, case included";
  EXPECT_TRUE(menu.Loaded());
}
