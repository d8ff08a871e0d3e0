#pragma once
// GDI-like objects behind 32-bit handles. Regions and brushes live in one
// object table, so a test can watch LiveObjectCount() stay flat over many
// frames and DeleteObject can refuse a handle that was already released.
#include <cstddef>
#include <cstdint>

#include "core/region.h"
#include "core/types.h"

namespace core {

struct RECT {
  std::int32_t left, top, right, bottom;
};

// The region-data header; the rectangles follow it directly in memory.
struct RGNDATAHEADER {
  std::uint32_t dwSize;
  std::uint32_t iType;
  std::uint32_t nCount;
  std::uint32_t nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct XFORM {
  float eM11, eM12, eM21, eM22, eDx, eDy;
};

struct LOGBRUSH {
  std::uint32_t lbStyle;
  Long lbColor;
  std::uintptr_t lbHatch;
};

constexpr std::uint32_t RDH_RECTANGLES = 1;
constexpr std::uint32_t BS_SOLID = 0;

// CombineRgn's one mode, the union, and the results of region calls.
constexpr int RGN_OR = 2;
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Builds a region from a region-data block (header plus rectangles). Returns 0
// when the block does not describe a region: wrong header size or type, a
// rectangle count that does not fit in `count` bytes, or a malformed rectangle.
// Only the identity transform (or none) is supported; any other gives 0.
HRGN ExtCreateRegion(const XFORM* xform, std::uint32_t count, const void* data);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Only RGN_OR is supported; any other mode gives ERROR_REGION.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);

// The window takes ownership of `rgn` (0 removes the shape); the region's
// handle is no longer valid afterwards. Returns 0 for an unknown window or a
// region handle that is not live.
int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw);
// Copies the window's shape into `rgn`; ERROR_REGION when it has none.
int GetWindowRgn(HWND hwnd, HRGN rgn);

// Drawing through a surface's device context goes into its persistent image.
int SelectClipRgn(HDC hdc, HRGN rgn);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
bool FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
bool DeleteObject(HGDIOBJ obj);

// How many regions and brushes the program holds now (window shapes belong
// to their windows and are not counted), and how many DeleteObject calls named
// a handle that was not live.
std::size_t LiveObjectCount();
std::size_t FailedDeleteCount();

// The pixels of a live region, for the layers above that must look inside one
// (tests, the window shape). Returns false for a handle that is not a region.
bool RegionPixels(HRGN rgn, Region* out);

}  // namespace core
