#pragma once
// The toolkit window of a top-level surface: it shows the surface's frame and
// sends each mouse press to the child it lands on.
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "compositor.h"

namespace platform {

class Surface;

// Shows the surface's frame, and finds for each press which child it lands
// on: a child takes a press only inside its shape, and a press stops at the
// first child it lands on, handled or not. Children are plain objects, not
// toolkit widgets, so a frame that moves a figure or reshapes the canvas
// costs the toolkit nothing.
//
// On an X server the frame goes straight into the X window, one image
// request a frame (x11_frame.h), and the toolkit paints nothing. Drawing
// marks the window dirty; the frame is put when the program lets events
// through (DoEvents, which the engine calls where the rules hand a frame to
// the screen) or when the event loop is about to wait: only the box around
// the pixels that differ from the frame last put, since the window holds
// that one. The whole frame is put again when the server asks for the
// window's pixels (an Expose).
// Elsewhere, and on a scaled display, the toolkit paints the same frame.
class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(Surface& owner);
  ~SurfaceWidget() override;

  // The window manager's close, as it came from the window system.
  void RequestClose();

  // The surface's frame has changed.
  void MarkDirty();
  // Composes the frame and puts it, when the window is on the screen; a
  // hidden window composes when it is shown.
  void ShowFrame();
  QPaintEngine* paintEngine() const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Puts only the box around what changed since the frame last put (what
  // the X window still holds), or the whole frame when `shown_` holds none.
  void put();

  Surface& owner_;
  bool direct_;
  bool dirty_ = false;
  // Holds the frame last put, which an Expose puts again; none while the
  // window is hidden.
  FrameComposer composer_;
  // A copy of the frame last put: what the X window holds until the server
  // asks for its pixels again. None while the window is hidden.
  QImage shown_;
};

// Puts the frames drawn since they were last shown; DoEvents starts with it.
void ShowDirtyFrames();

// Where on the screen the latest mouse press on one of the program's windows
// was made, in the toolkit's pixels; a drag started by that press follows the
// pointer from there, however late the press is handled.
QPoint& LastPressOnScreen();

}  // namespace platform
