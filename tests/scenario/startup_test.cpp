// Start-up and the waiting phase: the window the first tick finds, and which
// keys start a game.
#include <type_traits>

#include "art/frm_RGN_Picture.h"
#include "game.h"
#include "ui/frmMenu.h"

namespace scenario {
namespace {

TEST_F(Game, StartUpLeavesStageOneReadyAndWaiting) {
  const Form1& f = *form;
  EXPECT_EQ(f.PlayerX, 15);
  EXPECT_EQ(f.PlayerY, 15);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.EnemyX[i], 390) << i;
    EXPECT_EQ(f.EnemyY[i], 390) << i;
    EXPECT_EQ(f.EnemyDir[i], 0) << i;
  }
  EXPECT_EQ(f.PlayerDir, 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(f.StepX[d], 15 * kStepPxX[d]) << d;
    EXPECT_EQ(f.StepY[d], 15 * kStepPxY[d]) << d;
  }
  EXPECT_EQ(f.EnemyCount, 2);
  EXPECT_EQ(f.Stage, 1);
  EXPECT_EQ(f.Lives, 9);
  EXPECT_EQ(f.DotsEaten, 0);
  EXPECT_FALSE(f.AteDot.has_value());
  EXPECT_EQ(f.Phase, "wait");
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(f.Timer1.Interval(), 80);
  EXPECT_TRUE(form.Menu().Loaded());
  EXPECT_TRUE(form.Menu().h_c[0].Checked);
  EXPECT_FALSE(form.Menu().h_c[1].Checked);

  // The plate: 26 x 10 px at (2, 8) px, "Start!" on it.
  EXPECT_EQ(f.Label1.Caption(), "Start!");
  EXPECT_TRUE(f.Label1.Visible());
  EXPECT_TRUE(f.PicLabel.Visible());
  EXPECT_EQ(f.PicLabel.Left(), 30);
  EXPECT_EQ(f.PicLabel.Top(), 120);
  EXPECT_EQ(f.PicLabel.Width(), 390);
  EXPECT_EQ(f.PicLabel.Height(), 150);

  // The window: 32 x 32 px, dark grey with the 36 dots, the one under the
  // player's start included, and no other white pixel.
  EXPECT_EQ(f.Width(), 480);
  EXPECT_EQ(f.Height(), 480);
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(WhiteDots().size(), 36u);
  EXPECT_EQ(WhitePixels(f), 36);
  EXPECT_EQ(Pixel(f, 0, 0), kDarkGrey);

  // The stage box: 32 x 32 px at 0, 0, shaped and painted as maze 1.
  EXPECT_EQ(f.Picture1.Left(), 0);
  EXPECT_EQ(f.Picture1.Top(), 0);
  EXPECT_EQ(f.Picture1.Width(), 480);
  EXPECT_EQ(f.Picture1.Height(), 480);
  ExpectStageShows(1);

  // The player box: 5 x 5 px at (1, 1) px, the yellow figure in its middle.
  EXPECT_EQ(f.Picture2.Left(), 15);
  EXPECT_EQ(f.Picture2.Top(), 15);
  EXPECT_EQ(f.Picture2.Width(), 75);
  EXPECT_EQ(f.Picture2.Height(), 75);
  ASSERT_TRUE(f.Picture2.Shape().has_value());
  EXPECT_TRUE(SameArea(*f.Picture2.Shape(), Opaque(art::kPlayerPicture, 0, 0)));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool body = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(Pixel(f.Picture2, x, y), body ? kYellow : kWhite) << x << "," << y;
    }

  // The canvas covers the window; the first frame has drawn enemies 0 and 1 at
  // (26, 26) px, which is all it shows.
  EXPECT_EQ(f.Picture3.Left(), 0);
  EXPECT_EQ(f.Picture3.Top(), 0);
  EXPECT_EQ(f.Picture3.Width(), 480);
  EXPECT_EQ(f.Picture3.Height(), 480);
  ASSERT_TRUE(f.Picture3.Shape().has_value());
  const core::Region enemy = Opaque(art::kEnemyPicture, 26, 26);
  EXPECT_TRUE(SameArea(*f.Picture3.Shape() & core::Rect(0, 0, 32, 32), enemy));
  EXPECT_EQ(WhitePixels(f.Picture3), 32 * 32 - PixelCount(enemy));
  EXPECT_EQ(Pixel(f.Picture3, 28, 28), kMagenta);
  EXPECT_EQ(f.Picture3.Tag(), "0,1");

  EXPECT_EQ(clock->slept, 0);
  EXPECT_EQ(seams.random->draws, 0u);
  EXPECT_EQ(core::FailedDeleteCount(), failedDeletesBefore);
}

// Keys that happen before start-up ends: a key still held counts at the first
// waiting tick, a press already over does not.
struct EarlyKey {
  const char* name;
  int vk;
  bool held;  // else pressed and let go
  bool starts;
  Single lives;
};

void PrintTo(const EarlyKey& k, std::ostream* os) {
  *os << k.name << ": key " << k.vk << (k.held ? " held" : " tapped") << "; " << (k.starts ? "starts" : "waits")
      << " with " << k.lives << " lives";
}

class KeysBeforeStartUp : public GameTest, public ::testing::WithParamInterface<EarlyKey> {};

TEST_P(KeysBeforeStartUp, CountOnlyWhileStillHeld) {
  const EarlyKey& k = GetParam();
  if (k.held) {
    seams.keys->Hold(k.vk);
  } else {
    seams.keys->Tap(k.vk);
  }
  Load();
  if (!k.held) seams.keys->Release(k.vk);
  form->Timer1_Timer();
  EXPECT_EQ(form->Phase, k.starts ? "" : "wait");
  EXPECT_EQ(form->PicLabel.Visible(), !k.starts);
  EXPECT_EQ(form->Lives, k.lives);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeysBeforeStartUp,
    ::testing::Values(EarlyKey{"EnterHeld", VK_RETURN, true, true, 9}, EarlyKey{"SpaceHeld", VK_SPACE, true, true, 9},
                      EarlyKey{"EscapeHeld", VK_ESCAPE, true, false, 49},
                      EarlyKey{"EnterTapped", VK_RETURN, false, false, 9},
                      EarlyKey{"SpaceTapped", VK_SPACE, false, false, 9},
                      EarlyKey{"EscapeTapped", VK_ESCAPE, false, false, 9}),
    support::CaseName{});

// An arrow pressed before start-up ends does not steer the first move: from
// (1, 1) px in maze 1 both down and right are open, and the player keeps its
// starting direction, down.
TEST_F(GameTest, ArrowPressedBeforeStartUpIsForgotten) {
  seams.keys->Tap(VK_RIGHT);
  Load();
  ASSERT_TRUE(StageOpen(5, 2) && StageOpen(5, 4)) << "right of the start cell must be open for this test";
  ASSERT_TRUE(BoxOpen(2, 3, 4, 5)) << "below the start cell must be open for this test";
  Start();
  Tick();
  EXPECT_EQ(form->PlayerX, 15);
  EXPECT_EQ(form->PlayerY, 30);
  EXPECT_EQ(form->PlayerDir, kDown);
}

// What one waiting tick does with the keys pressed before it.
struct WaitingKeys {
  const char* name;
  std::vector<int> pressed;
  bool starts;
  Single lives;
};

void PrintTo(const WaitingKeys& k, std::ostream* os) {
  *os << k.name << ": keys";
  for (int vk : k.pressed) *os << " " << vk;
  *os << "; " << (k.starts ? "starts" : "waits") << " with " << k.lives << " lives";
}

class WaitingTick : public Game, public ::testing::WithParamInterface<WaitingKeys> {};

TEST_P(WaitingTick, StartsOnEnterOrSpaceAndRefillsOnEscape) {
  const WaitingKeys& k = GetParam();
  const Scene before = Scene::Of(*form);
  for (int vk : k.pressed) seams.keys->Tap(vk);
  form->Timer1_Timer();
  EXPECT_EQ(form->Phase, k.starts ? "" : "wait");
  EXPECT_EQ(form->Label1.Visible(), !k.starts);
  EXPECT_EQ(form->PicLabel.Visible(), !k.starts);
  EXPECT_EQ(form->Lives, k.lives);
  EXPECT_TRUE(form->Timer1.Enabled());

  // Nothing moves and nothing is drawn, not even on the tick that starts play.
  Scene after = Scene::Of(*form);
  after.phase = before.phase;
  after.plate = before.plate;
  after.numbers[5] = before.numbers[5];  // Lives
  EXPECT_TRUE(after == before);
  EXPECT_EQ(seams.random->draws, 0u);
  EXPECT_TRUE(clock->waits.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitingTick,
    ::testing::Values(WaitingKeys{"Nothing", {}, false, 9}, WaitingKeys{"Enter", {VK_RETURN}, true, 9},
                      WaitingKeys{"Space", {VK_SPACE}, true, 9}, WaitingKeys{"Escape", {VK_ESCAPE}, false, 49},
                      WaitingKeys{"EnterAndEscape", {VK_RETURN, VK_ESCAPE}, true, 49},
                      WaitingKeys{"SpaceAndEscape", {VK_SPACE, VK_ESCAPE}, true, 49},
                      WaitingKeys{"Arrows", {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT}, false, 9}),
    support::CaseName{});

// Escape sets the lives, it does not add to them, and keeps the game waiting.
TEST_F(Game, StartUpMakesImagesOnlyForWhatItDraws) {
  EXPECT_FALSE(form.Menu().ImageAllocated()) << "the hidden menu form";
  static_assert(!std::is_base_of_v<core::Surface, frm_RGN_Picture>, "the picture form holds pictures, no window");
  EXPECT_FALSE(form->PicDummy.ImageAllocated());
  EXPECT_FALSE(form->PicLabel.ImageAllocated()) << "the plate is its colour and a label";
  const std::vector<const core::Surface*> drawn = {form.get(), &form->Picture1, &form->Picture2, &form->Picture3};
  for (const core::Surface* s : drawn) {
    ASSERT_TRUE(s->ImageAllocated()) << s->Name();
    EXPECT_LE(s->Image().width(), 32) << s->Name();
    EXPECT_LE(s->Image().height(), 32) << s->Name();
  }
}

TEST_F(Game, RepeatedEscapeStaysAtFortyNine) {
  for (int i = 0; i < 3; ++i) {
    seams.keys->Tap(VK_ESCAPE);
    Tick();
    EXPECT_EQ(form->Lives, 49) << "after Escape number " << i + 1;
    EXPECT_EQ(form->Phase, "wait");
  }
  form->Lives = 20;
  Tick({VK_ESCAPE});
  EXPECT_EQ(form->Lives, 49);
  // Enter then starts a game that keeps the 49.
  Start();
  EXPECT_EQ(form->Lives, 49);
}

// Many waiting ticks in a row change nothing on the screen or in the state.
TEST_F(Game, WaitingTicksMoveNothing) {
  const Scene before = Scene::Of(*form);
  for (int i = 0; i < 20; ++i) Tick({VK_LEFT, VK_UP});
  EXPECT_TRUE(Scene::Of(*form) == before);
  EXPECT_EQ(seams.random->draws, 0u);
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

// The real timer, run by the event loop over the test host's own time:
// counts its firings.
class WaitingTimer : public Game {
 protected:
  void SetUp() override {
    Game::SetUp();
    form->Timer1.onTimer = [this] {
      ++ticks;
      form->Timer1_Timer();
    };
  }
  void RunEvents(std::chrono::milliseconds time) { seams.host.Advance(time); }
  // Runs the event loop until `done` holds; false when it never did.
  bool RunUntil(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 500 && !done(); ++i) RunEvents(20ms);
    return done();
  }
  int ticks = 0;
};

TEST_F(WaitingTimer, ATickComesOnlyAfterAKeyEvent) {
  using namespace std::chrono_literals;
  // The first tick takes what start-up left; after it nothing can change.
  RunEvents(2s);
  EXPECT_EQ(ticks, 1) << "a waiting game with no key ticks no more";
  EXPECT_TRUE(form->Timer1.Asleep());
  EXPECT_TRUE(form->Timer1.Enabled());

  seams.keys->Tap(VK_ESCAPE);
  EXPECT_FALSE(form->Timer1.Asleep()) << "a key event wakes the timer";
  RunEvents(2s);
  EXPECT_EQ(ticks, 2) << "one key press, one tick";
  EXPECT_EQ(form->Lives, 49);
  EXPECT_EQ(form->Phase, "wait");

  // A start key held is read on every tick, so the ticks go on.
  seams.keys->Hold(VK_ESCAPE);
  EXPECT_TRUE(RunUntil([&] { return ticks >= 5; })) << "Escape held: every tick reads it";
  EXPECT_FALSE(form->Timer1.Asleep());
  seams.keys->Release(VK_ESCAPE);
  ASSERT_TRUE(RunUntil([&] { return form->Timer1.Asleep(); })) << "let go, the game sleeps again";
  const int released = ticks;
  RunEvents(1s);
  EXPECT_EQ(ticks, released);

  seams.keys->Tap(VK_RETURN);
  EXPECT_TRUE(RunUntil([&] { return form->Phase.empty(); })) << "Enter after a sleep starts the play";
  EXPECT_TRUE(RunUntil([&] { return ticks >= released + 3; })) << "and play ticks on";
}

}  // namespace
}  // namespace scenario
