#pragma once
// The popup menu, as the toolkit shows one at the pointer.
#include <vector>

#include "host/host.h"

class QWidget;

namespace host::qt {

// The chosen item's id, or -1 when the menu was dismissed.
int PopupMenu(QWidget* owner, const std::vector<MenuEntry>& entries);

}  // namespace host::qt
