#pragma once
// Pixels read back from the X server, and where captures worth keeping go.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "windows.h"

class QImage;

namespace e2e {

// Pixels read back from the root window: what is really on the screen.
struct Capture {
  Rect area;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * area.width + x]; }
  QImage ToImage() const;
  // Saves the capture, scaled up by nearest neighbour, as
  // <artefacts>/<suite>.<test>-<label>.png; returns the path.
  std::filesystem::path SaveArtefact(const std::string& label, int scale = 8) const;
};
std::filesystem::path ArtefactsDir();

}  // namespace e2e
