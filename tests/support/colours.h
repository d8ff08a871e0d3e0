#pragma once
// The colours the game draws with. The pictures' colours and the form's grey
// come from the art, so a test never writes a colour of its own that could
// drift from the art's.
#include <cstdint>
#include <sstream>
#include <string>

#include "art/pictures.h"
#include "core/types.h"

namespace support {

// As the run time holds them: 0x00BBGGRR.
inline constexpr core::Long kWhite = art::PaletteColor(art::kWhite);      // dots, the plate's text
inline constexpr core::Long kSilver = art::PaletteColor(art::kSilver);    // maze walls
inline constexpr core::Long kYellow = art::PaletteColor(art::kYellow);    // the player
inline constexpr core::Long kMagenta = art::PaletteColor(art::kMagenta);  // an enemy
inline constexpr core::Long kDarkGrey = art::kGround;  // the form's background and the plate's

// A colour as the X server and QImage report it: 0x00RRGGBB.
constexpr std::uint32_t Rgb(core::Long bgr) {
  const auto c = static_cast<std::uint32_t>(bgr);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// A colour in hex, for failure messages.
inline std::string Hex(std::uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

}  // namespace support
