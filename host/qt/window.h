#pragma once
// The toolkit window of a top-level surface: it shows the frames the core
// composes and hands the mouse and the window manager's close to it.
//
// On an X server the frame goes straight into the X window, one image
// request a frame (host/x11/frame_put.h), and the toolkit paints nothing:
// no backing store. At a whole number of device pixels a pixel each pixel
// is put as a square block, the toolkit's own enlargement. Elsewhere, and
// on a display scaled by a fraction, the toolkit paints the frame, enlarged
// by whole pixels.
#include <cstdint>
#include <functional>
#include <optional>

#include <QPoint>
#include <QWidget>

#include "host/host.h"

namespace host::qt {

class QtWindow : public QWidget, public host::Window {
 public:
  // `direct`: frames are put straight into the X window. `made` runs each
  // time the window has a new native window, with its id.
  QtWindow(WindowEvents& events, const std::string& name, bool direct,
           std::function<void(std::uintptr_t)> made = {});
  ~QtWindow() override;

  Rect Geometry() const override;
  void SetGeometry(Rect r) override;
  double Scale() const override { return devicePixelRatioF(); }
  bool Visible() const override { return !isHidden(); }
  // On an X server, once the window is mapped and, when a window manager
  // took it into a frame, the manager has reported where the frame stands:
  // until then the frame may still be on its way, and the toolkit reads
  // where it is now. Elsewhere, once it is shown.
  bool Placed() const override;
  void SetVisible(bool visible) override { setVisible(visible); }
  void Close() override { hide(); }
  void SetTitle(const std::string& title) override;
  void SetBorderless(bool borderless) override { setWindowFlag(Qt::FramelessWindowHint, borderless); }
  void SetInTaskbar(bool inTaskbar) override;
  void KeepAbove(bool show) override;
  void SetShape(const std::vector<Rect>* rects) override;
  bool PaintsItself() const override { return !direct_; }
  bool PutFrame(const FrameView& frame, Rect area) override;
  void Repaint() override { update(); }

  // The window manager's close, as it came from the window system.
  void RequestClose() { events_.CloseRequested(); }

  // Where the window manager has the window while it moves it, which the
  // toolkit hears of only once the move is over; none once the toolkit knows
  // the place again. Geometry answers with it meanwhile.
  void SetMovedTo(std::optional<QPoint> at) { movedTo_ = at; }

  // What the X server reported of the window: mapped or unmapped; taken into
  // a frame, or back to the root; configured, by a report the window manager
  // sent or by the server itself. Settle takes in what placed it, once the
  // toolkit has too.
  void Mapped(bool mapped);
  void Reparented(bool intoFrame);
  void Configured(bool sent);
  void FrameMoved();
  void Settle();

  QPaintEngine* paintEngine() const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  WindowEvents& events_;
  bool direct_;
  std::function<void(std::uintptr_t)> made_;
  bool inTaskbar_ = true;
  std::optional<QPoint> movedTo_;

  bool mapped_ = false;  // ever mapped
  bool framed_ = false;  // ever taken into a window manager's frame
  bool unreported_ = false;
  // Reported, not yet settled.
  bool mapping_ = false;
  bool reporting_ = false;
};

// The device pixels a pixel takes at `ratio` when they are a whole number:
// there the toolkit enlarges a frame by whole pixels, each pixel a square
// block, and the same blocks put straight are the same pixels. 0 otherwise.
int WholeScale(double ratio);

// Where on the screen the latest mouse press on one of the program's windows
// was made, in the toolkit's pixels; a drag started by that press follows the
// pointer from there, however late the press is handled.
QPoint& LastPressOnScreen();

// Takes the window manager's close of the program's windows before the
// toolkit sees it (WM_DELETE_WINDOW on X11): the toolkit drops the close of
// a window that a modal dialog blocks, and the game's window must close
// whatever is open over it. Once per application object.
void WatchCloseRequests();

}  // namespace host::qt
