#include "core/desktop.h"

#include "core/forms.h"
#include "core/current.h"

namespace core {

void SetTopMost(Window& window, bool show) { window.HostWindow()->KeepAbove(show); }

void DragWindow(Window& window) { Host().Drag(*window.HostWindow()); }

}  // namespace core
