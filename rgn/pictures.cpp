// Shaped pictures and the sprite canvas: picture boxes cut to the outline of
// a built-in picture, and a canvas whose shape is the union of the sprites
// drawn into it since the last apply.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "art/frm_RGN_Picture.h"
#include "core/convert.h"
#include "core/gdi.h"
#include "core/runtime.h"
#include "core/units.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

using namespace core;

namespace {

// A picture box is set up in one call, which sizes, shapes and paints it as the mode bits ask. A
// canvas takes several: an init, a draw for each sprite, then an apply. Between those calls its
// state lives in the surface's Tag as "handle,mode" text, where the handle is the union region
// built so far. Each draw replaces that handle with a union that includes the new sprite, and the
// apply gives it to the window and puts 0 back.
constexpr Long kModeSize = 1;
constexpr Long kModeShape = 2;
constexpr Long kModePaint = 4;

// The pictures' boxes are sized at the run time's twips to the pixel,
// whatever the screen's own scale.
constexpr Single kMazeTwips = art::kMazeSide * core::kTwipsPerPixel;
constexpr Single kFigureTwips = art::kFigureSide * core::kTwipsPerPixel;

void EnsureTablesLoaded() {
  if (RGN_DataLoaded != -1) {
    RGN_LoadAllData();
    RGN_DataLoaded = -1;
  }
}

struct CanvasTag {
  HRGN pending;
  std::string modeText;  // everything after the first comma
};

CanvasTag ReadTag(const Surface& canvas) {
  // Read at every sprite: the parts are looked at in place.
  const std::string_view tag = canvas.Tag();
  // "131,4" gives handle 131 and mode text "4"; without a comma the whole tag is read as the
  // handle and the mode text is empty.
  const auto comma = tag.find(',');
  const std::string_view after = comma == std::string_view::npos ? std::string_view() : tag.substr(comma + 1);
  return {static_cast<HRGN>(static_cast<long long>(Val(tag.substr(0, comma)))), std::string(after)};
}

}  // namespace

void RGN_ShowPicture(Long index, Surface& target, bool paint) {
  RGN_SetPicture(index, target, paint ? kModeSize | kModeShape | kModePaint : kModeSize | kModeShape, 0, 0, false);
}

void RGN_SetPicture(Long index, Surface& target, Long mode, Single x, Single y, bool combine) {
  EnsureTablesLoaded();
  if (mode & kModeSize) RGN_SetPictureSize(index, target);
  if (mode & kModeShape) RGN_ShapeWindow(index, target, x, y, combine);
  // The clear runs whatever the mode, and before the painting, which it would otherwise wipe out.
  target.Cls();
  if (mode & kModePaint) RGN_PaintPicture(index, target, x, y);
}

void RGN_SetPictureSize(Long index, Surface& target) {
  Single size;
  if (index >= art::kLatticePicture && index <= art::kLastStagePicture) {
    size = kMazeTwips;
  } else if (index == art::kPlayerPicture || index == art::kEnemyPicture) {
    size = kFigureTwips;
  } else {
    return;
  }
  target.SetHeight(size);
  target.SetWidth(size);
}

void RGN_ShapeWindow(Long index, Surface& target, Single x, Single y, bool combine) {
  HRGN rgn = RGN_CreateRegion(index, x, y);
  if (combine) {
    // GetWindowRgn copies into a region that already exists, so an empty one is made first and
    // deleted after the union.
    HRGN cur = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(target.hWnd(), cur);
    CombineRgn(rgn, cur, rgn, RGN_OR);
    DeleteObject(cur);
  }
  // On success the window owns the region, so it is deleted here only when the call fails.
  if (SetWindowRgn(target.hWnd(), rgn, true) == 0) {
    DeleteObject(rgn);
    MsgBox("It failed in plastic surgery of a window.");
    End(kFatalExitCode);
  }
}

void RGN_PaintPicture(Long index, Surface& target, Single x, Single y) {
  HRGN rgn = RGN_CreateRegion(index, 0, 0);
  OffsetRgn(rgn, TwipsToPixelsX(x), TwipsToPixelsY(y));
  SelectClipRgn(target.hDC(), rgn);
  target.PaintPicture(frm_RGN_Picture_Instance().pPicture(index), x, y);
  // A null region lifts the clip; left in place, it would cut off later drawing outside this
  // picture.
  SelectClipRgn(target.hDC(), 0);
  DeleteObject(rgn);
}

// Takes over pending and deletes it once merged, so callers must drop the old handle and keep the
// returned one.
HRGN RGN_AddRegion(HRGN pending, Long index, Single x, Single y) {
  HRGN next = RGN_CreateRegion(index, x, y);
  if (pending != 0) {
    CombineRgn(next, pending, next, RGN_OR);
    DeleteObject(pending);
  }
  return next;
}

void RGN_ProcInitCanvas(Surface& canvas, Long mode, Single width, Single height) {
  EnsureTablesLoaded();
  canvas.SetTag("0," + NumberText(mode));
  canvas.SetLeft(0);
  canvas.SetTop(0);
  canvas.SetWidth(width == -1 ? static_cast<Single>(Screen::WidthTwips()) : width);
  canvas.SetHeight(height == -1 ? static_cast<Single>(ScreenWorkHeight()) : height);
  canvas.Cls();
}

void RGN_ProcDrawSprite(Long index, Surface& canvas, Single& x, Single& y, std::optional<Long> color) {
  // The caller's own x and y are snapped to whole pixels: at 15 twips to the pixel, 100 becomes
  // pixel 6 and comes back as 90.
  x = static_cast<Single>(PixelsToTwipsX(TwipsToPixelsX(x)));
  y = static_cast<Single>(PixelsToTwipsY(TwipsToPixelsY(y)));
  const CanvasTag tag = ReadTag(canvas);
  const double mode = Val(tag.modeText);
  const HRGN next = RGN_AddRegion(tag.pending, index, x, y);
  if (mode == RGN_CanvasPaint || mode == RGN_CanvasPaintFill) {
    // The first sprite after an init or an apply starts the frame on a clean image.
    if (tag.pending == 0) canvas.Cls();
    RGN_PaintPicture(index, canvas, x, y);
  }
  canvas.SetTag(std::to_string(next) + "," + NumberText(mode));
  if (mode == RGN_CanvasPaintFill) {
    const Long c = color.value_or(canvas.BackColor());
    const LOGBRUSH lb{BS_SOLID, c, 0};
    HBRUSH brush = CreateBrushIndirect(&lb);
    HGDIOBJ previous = SelectObject(canvas.hDC(), brush);
    // The region in next covers the earlier pending sprites too, so the fill needs one of this
    // sprite alone.
    HRGN r = RGN_CreateRegion(index, x, y);
    FillRgn(canvas.hDC(), r, brush);
    SelectObject(canvas.hDC(), previous);
    DeleteObject(brush);
    DeleteObject(r);
  }
}

void RGN_ProcApplyCanvas(Surface& canvas) {
  const CanvasTag tag = ReadTag(canvas);
  SetWindowRgn(canvas.hWnd(), tag.pending, true);
  // The window now owns the region; the 0 keeps the next draw from merging and deleting it.
  canvas.SetTag("0," + tag.modeText);
  DoEvents();
}

void RGN_InitCanvas(Surface& canvas, Long mode, Single width, Single height) {
  RGN_ProcInitCanvas(canvas, mode, width, height);
}
void RGN_DrawSprite(Long index, Surface& canvas, Single& x, Single& y) {
  RGN_ProcDrawSprite(index, canvas, x, y, std::nullopt);
}
void RGN_DrawSprite(Long index, Surface& canvas, Single& x, Single& y, Long color) {
  RGN_ProcDrawSprite(index, canvas, x, y, color);
}
void RGN_ApplyCanvas(Surface& canvas) { RGN_ProcApplyCanvas(canvas); }
