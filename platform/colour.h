#pragma once
// The program's colours (0x00BBGGRR, system colours among them) to and from
// the toolkit's pixels. Every colour the platform draws or reads back passes
// through here, so a system colour means the same thing everywhere.
#include <QRgb>

#include "types.h"

namespace platform {

// Resolves system colour references (the high bit set) to concrete colours.
Long ResolveColor(Long color);
// A colour, system colours resolved, as the toolkit's opaque pixel.
QRgb ToQRgb(Long color);
// A toolkit pixel as a colour 0x00BBGGRR; its alpha is dropped.
Long FromQRgb(QRgb rgb);

}  // namespace platform
