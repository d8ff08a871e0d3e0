#pragma once
// The program's icon: a moment of stage 1, drawn from the game's own pictures.
#include <array>

#include "core/types.h"

namespace art {

inline constexpr int kIconSide = 32;
inline constexpr core::Long kIconBorder = 0x00808080;

// 32 x 32 colours 0x00BBGGRR, row by row from the top: maze 1's walls on the
// dark ground inside a grey 1-pixel border, a few dots still to eat, the
// player and three enemies in the corridors.
const std::array<core::Long, kIconSide * kIconSide>& IconColors();

}  // namespace art
