#pragma once
// What a window shows: its own image with its children composed over it.
#include <QImage>

namespace platform {

class Surface;

// The window's image with its visible children over it, bottom first: each
// child inside its parent's box and shape and inside its own shape, each
// label's text over whatever lies under it. The surfaces' own images are left
// as they are, since the game reads them back.
QImage ComposeFrame(const Surface& window);

}  // namespace platform
