#pragma once
// The window's drag with the left button: the window manager's move where
// there is one, our own loop where not.
#include <functional>

class QWidget;

namespace host::qt {

class QtWindow;

// Returns when the left button is up (at once on Wayland, whose compositor
// never says). `pump` lets waiting events through, as DoEvents does.
void Drag(QtWindow& window, const std::function<void()>& pump);

// Puts the whole window, its window manager's frame included, in the centre
// of the screen. A window not yet shown is placed by its own size; once it is
// shown, this waits (briefly) for the frame the window manager gives it.
void CentreOnScreen(QWidget& window, const std::function<void()>& pump);

}  // namespace host::qt
