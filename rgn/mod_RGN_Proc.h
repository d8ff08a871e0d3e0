#pragma once
// The engine's workers: what the public procedures of mod_RGN_UserFunction
// hand their arguments to.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/forms.h"
#include "core/gdi.h"
#include "core/surface.h"
#include "core/types.h"

using core::Long;
using core::Single;

// Settings file. The path beside the program is empty when the program's
// folder cannot be found.
std::string RGN_SettingsPath();
std::string RGN_ProcReadIni(const std::string& section, const std::string& key);
void RGN_ProcWriteIni(const std::string& section, const std::string& key, const std::string& value);
void RGN_ProcWriteIniKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys);

// Keys.
bool RGN_ProcKey(int vk);
Long RGN_ProcKeyDirection();

// Desktop.
void RGN_ProcWait(double ms);
void RGN_ProcUnloadOthers(const std::string& name);
void RGN_ProcDragWindow(core::Window& form);

// Shaped pictures and the sprite canvas.
void RGN_SetPicture(Long index, core::Surface& target, Long mode, Single x, Single y, bool combine);
void RGN_SetPictureSize(Long index, core::Surface& target);
void RGN_ShapeWindow(Long index, core::Surface& target, Single x, Single y, bool combine);
void RGN_PaintPicture(Long index, core::Surface& target, Single x, Single y);
core::HRGN RGN_AddRegion(core::HRGN pending, Long index, Single x, Single y);
void RGN_ProcInitCanvas(core::Surface& canvas, Long mode, Single width, Single height);
void RGN_ProcDrawSprite(Long index, core::Surface& canvas, Single& x, Single& y, std::optional<Long> color);
void RGN_ProcApplyCanvas(core::Surface& canvas);
