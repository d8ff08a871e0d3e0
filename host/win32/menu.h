#pragma once
#include <windows.h>

#include <vector>

#include "host/host.h"

namespace host::win32 {

// The popup menu at the pointer, owned by `owner`; the chosen item's id or -1.
int PopupMenu(HWND owner, const std::vector<MenuEntry>& entries);

}  // namespace host::win32
