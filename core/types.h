#pragma once
// The numeric words the game and the engine are written in: positions and
// counters are 32-bit floats holding whole numbers, handles and steps are
// 32-bit signed integers, colours are 0x00BBGGRR.
#include <cstdint>

namespace core {

using Long = std::int32_t;
using Single = float;
using Integer = std::int16_t;

// The 32-bit handles that windows, device contexts and GDI-like objects are
// named by (handles.h, gdi.h).
using HRGN = Long;
using HBRUSH = Long;
using HGDIOBJ = Long;
using HWND = Long;
using HDC = Long;

// The system's window colour. Picture boxes keep it as their BackColor and the
// game reads it back as plain white, so it resolves to white here.
constexpr Long SystemWindowColor = static_cast<Long>(0x80000005u);
constexpr Long White = 0x00FFFFFF;

// Virtual key codes of the keys the game polls.
constexpr int VK_RETURN = 13;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;

}  // namespace core
