#pragma once
// What the window system does for a top-level window: staying above other
// windows and being dragged with the mouse.
#include <functional>

class QWidget;

namespace platform {

class Window;

// Keeps the window above every window that is not itself topmost, also when
// it loses the focus, and shows it when `show` is set.
void SetTopMost(Window& window, bool show);

// For a window the layers above make themselves (a dialog): above the game's
// always-on-top window and off the taskbar. Call it once the window is shown.
void KeepAboveAndOffTaskbar(QWidget& window);

// Puts the whole window, its window manager's frame included, in the centre
// of the screen. A window not yet shown is placed by its own size; once it is
// shown, this waits (briefly) for the frame the window manager gives it.
void CentreOnScreen(QWidget& window);

// Lets the window follow the pointer until the left button is released, and
// only then returns; the window's Left and Top then hold the new place.
void DragWindow(Window& window);
using DragHandler = std::function<void(Window& window)>;
void SetDragHandler(DragHandler handler);

}  // namespace platform
