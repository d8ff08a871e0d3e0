#pragma once
// The engine's public procedures, as the forms call them. Most pass their
// arguments on to the workers of mod_RGN_Proc.
#include <string>
#include <utility>
#include <vector>

#include "core/forms.h"
#include "core/surface.h"
#include "core/types.h"

using core::Long;
using core::Single;

// Settings file beside the program.
std::string RGN_ReadIni(const std::string& section, const std::string& key);
void RGN_WriteIni(const std::string& section, const std::string& key, const std::string& value);
// Several keys of one section, written as RGN_WriteIni would write them one
// after another, in one replacement of the file: a reader finds all of them
// or none, and two programs writing at once never mix their keys.
void RGN_WriteIniKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys);

// Key reads: true when the key is down now or was pressed since its last read;
// every read forgets such earlier presses.
bool KeyEnter();
bool KeyEscape();
bool KeySpace();
// The arrow keys as the digits of a numeric keypad: 8 up, 2 down, 4 left,
// 6 right, 7 9 1 3 for held pairs, 0 for none.
Long KeyDirection();

// Unit conversions: pixels to twips rounds half to even; twips to pixels
// rounds both operands and then cuts the quotient toward zero.
Long PixelsToTwipsX(double pixels);
Long PixelsToTwipsY(double pixels);
Long TwipsToPixelsX(double twips);
Long TwipsToPixelsY(double twips);
// The height of the desktop's work area, in twips.
Long ScreenWorkHeight();

void SetTopMost(core::Window& form);
void RGN_Wait(double ms);
void RGN_UnloadOthers(const std::string& name);
void RGN_DragWindow(core::Window& form);

// Shaped pictures and the sprite canvas. A canvas in any mode but these two
// only collects the sprites' outlines.
inline constexpr Long RGN_CanvasPaint = 1;      // each sprite painted, clipped to its outline
inline constexpr Long RGN_CanvasPaintFill = 2;  // and then its outline filled with one colour
void RGN_ShowPicture(Long index, core::Surface& target, bool paint);
void RGN_InitCanvas(core::Surface& canvas, Long mode, Single width, Single height);
void RGN_DrawSprite(Long index, core::Surface& canvas, Single& x, Single& y);
void RGN_DrawSprite(Long index, core::Surface& canvas, Single& x, Single& y, Long color);
void RGN_ApplyCanvas(core::Surface& canvas);
