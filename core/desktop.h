#pragma once
// What the window system does for a top-level window: staying above other
// windows and being dragged with the mouse.
namespace core {

class Window;

// Keeps the window above every window that is not itself topmost, also when
// it loses the focus, and shows it when `show` is set.
void SetTopMost(Window& window, bool show);

// Lets the window follow the pointer until the left button is released, and
// only then returns; the window's Left and Top then hold the new place.
void DragWindow(Window& window);

}  // namespace core
