#pragma once
// The real game window, built headless, driven tick by tick: scripted keys,
// a clock that only counts, a fixed random source, and helpers that set up the
// situations the rules of play are about.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "art/pictures.h"
#include "app/wiring.h"
#include "game/Form1.h"
#include "core/gdi.h"
#include "core/keys.h"
#include "core/colour.h"
#include "core/random.h"
#include "core/runtime.h"
#include "support/cases.h"
#include "support/colours.h"
#include "support/pictures.h"
#include "support/seams.h"

namespace scenario {

using core::Long;
using core::Single;
using core::VK_DOWN;
using core::VK_ESCAPE;
using core::VK_LEFT;
using core::VK_RETURN;
using core::VK_RIGHT;
using core::VK_SPACE;
using core::VK_UP;

using support::kDarkGrey;
using support::kMagenta;
using support::kSilver;
using support::kWhite;
using support::kYellow;
using support::Opaque;
using support::PixelCount;
using support::SameArea;

// Directions as the state record keeps them.
constexpr int kDown = 0, kRight = 1, kUp = 2, kLeft = 3;
constexpr int kStepPxX[4] = {0, 1, 0, -1};
constexpr int kStepPxY[4] = {1, 0, -1, 0};
constexpr int kArrowOf[4] = {VK_DOWN, VK_RIGHT, VK_UP, VK_LEFT};

inline Single Tw(int px) { return static_cast<Single>(px * 15); }

// A source whose every draw is the same number.
class ConstantRandom : public core::RandomSource {
 public:
  explicit ConstantRandom(Single v) : value(v) {}
  Single Next() override {
    ++draws;
    return value;
  }
  Single value;
  int draws = 0;
};

// The fixed source, with the draws of the latest tick kept for a model to use.
class RecordingRandom : public core::RandomSource {
 public:
  Single Next() override {
    const Single v = inner.Next();
    drawn.push_back(v);
    return v;
  }
  core::FixedRandom inner;
  std::vector<Single> drawn;
};

inline Long Pixel(const core::Surface& s, int x, int y) { return s.Point(Tw(x), Tw(y)); }
// A pixel of a copied image, as a colour 0x00BBGGRR.
inline Long ColorAt(const core::Image& img, int x, int y) { return core::FromPixel(img.pixel(x, y)); }

// Everything a frame leaves behind: the state record and what each surface
// holds and shows.
struct Scene {
  std::vector<Single> numbers;
  std::optional<bool> ateDot;
  std::string phase, caption;
  bool plate = false;
  core::Image form, stage, player, canvas;
  core::Region canvasShape;
  std::vector<int> boxes;

  static Scene Of(const Form1& f) {
    Scene s;
    s.numbers = {f.PlayerX, f.PlayerY, f.PlayerDir, f.EnemyCount, f.DotsEaten, f.Lives, f.Stage};
    for (int i = 0; i < 3; ++i) s.numbers.insert(s.numbers.end(), {f.EnemyX[i], f.EnemyY[i], f.EnemyDir[i]});
    s.ateDot = f.AteDot;
    s.phase = f.Phase;
    s.caption = f.Label1.Caption();
    s.plate = f.PicLabel.Visible();
    s.form = f.Image();
    s.stage = f.Picture1.Image();
    s.player = f.Picture2.Image();
    s.canvas = f.Picture3.Image();
    s.canvasShape = f.Picture3.Shape().value_or(core::Region());
    for (const core::Surface* b : {&f.Picture1, &f.Picture2, &f.Picture3})
      s.boxes.insert(s.boxes.end(), {int(b->Left()), int(b->Top()), int(b->Width()), int(b->Height())});
    return s;
  }
  bool operator==(const Scene&) const = default;
};

// The game window with its menu form, connected as the program connects
// them; used as a pointer to the window.
struct GameWindow {
  std::unique_ptr<app::Game> game;
  Form1* operator->() const { return &game->form; }
  Form1& operator*() const { return game->form; }
  Form1* get() const { return game ? &game->form : nullptr; }
  void reset() { game.reset(); }
  void make() { game = std::make_unique<app::Game>(); }
  frmMenu& Menu() const { return game->menu; }
};

// Builds the game window with every seam replaced; Load() runs its start-up.
class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    failedDeletesBefore = core::FailedDeleteCount();
    form.make();
  }

  void Load() { form->Form_Load(); }

  // One tick with exactly these keys held and the others up. A key that goes
  // down now also counts as pressed until its next query; one that stays
  // down is only held.
  void Tick(std::initializer_list<int> held = {}) { Tick(std::set<int>(held)); }
  void Tick(const std::set<int>& held) {
    for (int vk : {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT, VK_RETURN, VK_SPACE, VK_ESCAPE}) {
      if (held.contains(vk) && !down.contains(vk)) {
        seams.keys->Hold(vk);
      } else if (!held.contains(vk) && down.contains(vk)) {
        seams.keys->Release(vk);
      }
    }
    down = held;
    form->Timer1_Timer();
  }
  // Enter pressed and let go before a waiting tick: play begins.
  void Start() {
    ASSERT_EQ(form->Phase, "wait");
    seams.keys->Tap(VK_RETURN);
    Tick();
    ASSERT_EQ(form->Phase, "");
  }

  void PlacePlayer(int px, int py, int dir) {
    form->PlayerX = Tw(px);
    form->PlayerY = Tw(py);
    form->PlayerDir = static_cast<Single>(dir);
  }
  void PlaceEnemy(int i, int px, int py, int dir) {
    form->EnemyX[i] = Tw(px);
    form->EnemyY[i] = Tw(py);
    form->EnemyDir[i] = static_cast<Single>(dir);
  }
  // Off the stage every probe is wall, so an enemy there only turns on the
  // spot, and it is drawn outside the canvas where it can touch nothing.
  void ParkEnemies() {
    for (int i = 0; i < 3; ++i) PlaceEnemy(i, 40 + 8 * i, 40, kDown);
  }

  // Replaces the stage image by solid wall, then opens the given pixels.
  void WallEverywhere() {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) form->Picture1.PSet(Tw(x), Tw(y), kSilver);
  }
  void Open(int x, int y) { form->Picture1.PSet(Tw(x), Tw(y), kWhite); }
  void OpenBox(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Open(x, y);
  }
  bool StageOpen(int x, int y) const { return Pixel(form->Picture1, x, y) == kWhite; }
  bool BoxOpen(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (!StageOpen(x, y)) return false;
    return true;
  }

  // The grid points whose dot is still white in the window's image.
  std::vector<std::pair<int, int>> WhiteDots() const {
    std::vector<std::pair<int, int>> dots;
    for (int r = 0; r < art::kCellsPerSide; ++r)
      for (int c = 0; c < art::kCellsPerSide; ++c)
        if (Pixel(*form, art::DotSpotX(c), art::DotSpotY(r)) == kWhite)
          dots.emplace_back(art::DotSpotX(c), art::DotSpotY(r));
    return dots;
  }
  int WhitePixels(const core::Surface& s) const {
    const core::Image& img = s.Image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += ColorAt(img, x, y) == kWhite;
    return n;
  }
  // Leaves exactly one dot, at (x, y), and counts the others as eaten.
  void LeaveOneDot(int x, int y) {
    for (int r = 0; r < art::kCellsPerSide; ++r)
      for (int c = 0; c < art::kCellsPerSide; ++c) {
        const int dx = art::DotSpotX(c), dy = art::DotSpotY(r);
        form->PSet(Tw(dx), Tw(dy), dx == x && dy == y ? kWhite : kDarkGrey);
      }
    form->DotsEaten = 35;
  }

  // Stage image and shape match maze picture `index`: its pixels inside its
  // outline, white outside.
  void ExpectStageShows(int index) const {
    const auto& pic = art::PictureData(index);
    ASSERT_EQ(form->Picture1.Image().size(), (core::Size{32, 32}));
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int p = pic.At(x, y);
        const Long want = p == art::kBlack ? kWhite : art::PaletteColor(p);
        wrong += Pixel(form->Picture1, x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << "stage image is not maze picture " << index;
    ASSERT_TRUE(form->Picture1.Shape().has_value());
    EXPECT_TRUE(SameArea(*form->Picture1.Shape(), Opaque(index, 0, 0))) << "stage shape is not maze " << index;
  }

  TestSeams seams;
  // The host's clock only counts, and lets a test look at the window while
  // the game is blocked in a wait.
  host::test::TestHost* clock = &seams.host;
  std::size_t failedDeletesBefore = 0;
  GameWindow form;
  std::set<int> down;  // the keys Tick holds now
};

// The same, with start-up already run.
class Game : public GameTest {
 protected:
  void SetUp() override { Load(); }
};

}  // namespace scenario
