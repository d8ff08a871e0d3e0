#pragma once
// The art's icon for the Windows build's tests, kept apart from <windows.h>:
// the art's headers name the keys the game polls as the system's own macros
// do (VK_RETURN and the rest), and the two cannot meet in one file.
#include <cstdint>
#include <vector>

namespace wine_tests {

inline constexpr int kArtIconSide = 32;
// 0x00RRGGBB, row by row from the top.
std::vector<std::uint32_t> ArtIconRgb();

}  // namespace wine_tests
