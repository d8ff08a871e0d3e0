#pragma once
// The Windows floor's picture (bench/win32/floor.cpp), which its end-to-end
// test reads back from the X server: the Linux floors' (floor_ticks.h), a
// gradient in 4 x 4 cells with one yellow cell that moves on by a cell each
// tick, row by row. Standard library only, for the cross-built floor and the
// build machine's test alike; here, since the benchmarks use the tests'
// support and never the other way round.
#include <array>
#include <cstdint>

namespace win32_floor {

inline constexpr int kSize = 32;
inline constexpr int kCell = 4;
inline constexpr int kCells = kSize / kCell;
inline constexpr int kPeriodMs = 80;
inline constexpr std::uint32_t kMarker = 0xFFFF00;  // 0x00RRGGBB

constexpr std::uint32_t Background(int x, int y) {
  return static_cast<std::uint32_t>(x * 8) << 16 | static_cast<std::uint32_t>(y * 8) << 8 | 0x40;
}

// The colour of (x, y) after `tick` ticks.
constexpr std::uint32_t PixelAt(int tick, int x, int y) {
  const int cell = tick % (kCells * kCells);
  const bool marked = x / kCell == cell % kCells && y / kCell == cell / kCells;
  return marked ? kMarker : Background(x, y);
}

// The whole frame after `tick` ticks, row by row from the top: 0x00RRGGBB,
// which is also how a top-down 32-bit DIB holds it.
using Frame = std::array<std::uint32_t, kSize * kSize>;
constexpr Frame FrameAt(int tick) {
  Frame f{};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) f[static_cast<std::size_t>(y * kSize + x)] = PixelAt(tick, x, y);
  return f;
}

// From the frame after tick - 1 to the frame after `tick`: the two cells
// that change, and nothing else.
constexpr void Advance(Frame& f, int tick) {
  for (int t : {tick - 1, tick}) {
    const int cell = t % (kCells * kCells);
    const int left = cell % kCells * kCell, top = cell / kCells * kCell;
    for (int y = top; y < top + kCell; ++y)
      for (int x = left; x < left + kCell; ++x) f[static_cast<std::size_t>(y * kSize + x)] = PixelAt(tick, x, y);
  }
}

}  // namespace win32_floor
