#pragma once
#include <windows.h>

#include "host/host.h"

namespace host::win32 {

// The picture as an icon of `size` x `size` device pixels, each of its pixels
// a block of whole ones where the size allows; null for an empty picture.
HICON MakeIcon(const Picture& picture, int size);

}  // namespace host::win32
