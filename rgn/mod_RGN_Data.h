#pragma once
// The region tables: the outline of every built-in picture as a ready-made
// region-data block (header plus y-x banded rectangles), so that making a
// region on every frame is one call on a block and no picture is ever scanned.
#include <cstddef>

#include "art/pictures.h"
#include "core/gdi.h"
#include "core/types.h"

using core::Long;
using core::Single;

inline constexpr int RGN_MaxRects = 110;
// One slot per picture, and one past the last that stays empty.
inline constexpr int RGN_DataSlots = art::kPictureCount + 1;

// One slot, byte for byte the block that region creation reads.
struct RGN_DataBlock {
  core::RGNDATAHEADER rdh;
  core::RECT rects[RGN_MaxRects];  // the first rdh.nCount are in use, the rest zero
};
static_assert(sizeof(RGN_DataBlock) == 1792);
static_assert(offsetof(RGN_DataBlock, rects) == 32);

// The second table, addressed by indices from 10000 up. Nothing writes it, so
// every entry stays a block that describes no region.
inline constexpr Long RGN_UserDataBase = 10000;
inline constexpr int RGN_UserDataSlots = 8;
inline constexpr int RGN_UserMaxRects = 15;
struct RGN_UserDataBlock {
  core::RGNDATAHEADER rdh;
  core::RECT rects[RGN_UserMaxRects];
};
static_assert(sizeof(RGN_UserDataBlock) == 272);

extern RGN_DataBlock RGN_Data[RGN_DataSlots];
extern RGN_UserDataBlock RGN_UserData[RGN_UserDataSlots];
// A 16-bit Boolean (True is -1): set by the engine once it has filled the table.
extern core::Integer RGN_DataLoaded;

// Fills the slots of the pictures in order; nothing else in the table changes.
void RGN_LoadAllData();

// A new region of picture `index`'s opaque pixels, moved by x and y twips
// converted to whole pixels; the caller owns it. A slot that describes no
// region (the slot past the pictures, a table not yet filled, an index
// outside both tables) shows "It failed in reading of region data." and ends
// the program.
core::HRGN RGN_CreateRegion(Long index, Single x, Single y);
