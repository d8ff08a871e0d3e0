#pragma once
// The toolkit window of a top-level surface: it shows the surface's frame and
// sends each mouse press to the child it lands on.
#include <QPoint>
#include <QWidget>

namespace platform {

class Surface;

// Shows the surface's frame as one unclipped copy, and finds for each press
// which child it lands on: a child takes a press only inside its shape, and a
// press stops at the first child it lands on, handled or not. Children are
// plain objects, not toolkit widgets, so a frame that moves a figure or
// reshapes the canvas costs the toolkit nothing but one repaint.
class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(Surface& owner);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  Surface& owner_;
};

// Where on the screen the latest mouse press on one of the program's windows
// was made, in the toolkit's pixels; a drag started by that press follows the
// pointer from there, however late the press is handled.
QPoint& LastPressOnScreen();

}  // namespace platform
