#pragma once
// Every number the rules of play are made of. Lengths are pixels (Form1 turns
// them into twips where it uses them), times are milliseconds. The playfield,
// the figures and the dot lattice are the pictures' own (art/pictures.h).
#include <iterator>

#include "art/pictures.h"
#include "core/types.h"

namespace game {

// A new game, at start-up and after a game over.
inline constexpr int kStartEnemies = 2;
inline constexpr int kStartStage = 1;
inline constexpr int kStartLives = 9;

// Escape in the waiting phase sets the lives to this.
inline constexpr int kEscapeLives = 49;

// The state record holds this many enemies at all times; all of them play
// from this stage on.
inline constexpr int kEnemySlots = 3;
inline constexpr int kThirdEnemyStage = 11;

// Each tick an enemy draws a whole number below this; the four lowest each
// propose a direction, the rest leave it to the way ahead.
inline constexpr int kEnemyDraws = 20;

// Where every position reset puts the figures' boxes, on both axes.
inline constexpr int kPlayerHomePx = 1;
inline constexpr int kEnemyHomePx = 26;

// One dot on every cell of the lattice; eating the last clears the stage.
inline constexpr int kDots = art::kCellsPerSide * art::kCellsPerSide;

// The stages go round the mazes: stage n shows maze ((n - 1) mod kMazes) + 1.
inline constexpr int kMazes = art::kMazeCount;

// The tick interval of each speed mode of the menu, normal first.
inline constexpr core::Long kSpeedIntervalMs[] = {80, 60};
inline constexpr int kNormalSpeed = 0;
inline constexpr int kSpeedModes = static_cast<int>(std::size(kSpeedIntervalMs));

// The "Clear!" and "Left." plates stay this long; the loss animation takes a
// step this long for each pixel of the figure.
inline constexpr int kPlateMs = 2000;
inline constexpr int kLossStepMs = 100;

}  // namespace game
