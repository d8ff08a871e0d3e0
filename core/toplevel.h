#pragma once
// The run time's half of a top-level window: it composes the surface's frame,
// puts what changed into the host's window, and sends each mouse press to the
// child it lands on. Children are plain objects, not windows of the host, so
// a frame that moves a figure or reshapes the canvas costs the window system
// nothing but the put.
//
// Drawing marks the window dirty; the frame is put when the program lets
// events through (DoEvents, which the engine calls where the rules hand a
// frame to the screen) or when the event loop is about to wait: only the box
// around the pixels that differ from the frame last put, since the window
// holds that one. The whole frame is put again when the host says the window
// lost its pixels (an Expose). A host window that paints itself (a scaled
// display, or no X11) is told to repaint instead, and paints a frame
// composed whole.
#include <memory>
#include <optional>

#include "core/compositor.h"
#include "core/geometry.h"
#include "core/image.h"
#include "core/region.h"
#include "core/surface.h"
#include "host/host.h"

namespace core {

class Surface;

class TopLevel : public SurfaceWindow, public host::WindowEvents {
 public:
  explicit TopLevel(Surface& owner);
  ~TopLevel() override;
  TopLevel(const TopLevel&) = delete;
  TopLevel& operator=(const TopLevel&) = delete;

  host::Window& Window() override { return *window_; }
  void ShapeChanged(const std::optional<Region>& shape) override;
  void MarkDirty() override;
  // Composes the frame and puts it, when the window is on the screen; a
  // hidden window composes when it is shown.
  void ShowFrame();

  void Pressed(int button, int shift, host::PointF at) override;
  void DoubleClicked(host::PointF at) override;
  void CloseRequested() override;
  void Exposed() override;
  host::FrameView Paint() override;

 private:
  // Puts only the box around what changed since the frame last put (what
  // the window still holds), or the whole frame when `shown_` holds none.
  void put();

  Surface& owner_;
  std::unique_ptr<host::Window> window_;
  bool dirty_ = false;
  // Holds the frame last put, which an Expose puts again; none while the
  // window is hidden.
  FrameComposer composer_;
  // A copy of the frame last put: what the window holds until the host says
  // it lost its pixels. None while the window is hidden.
  Image shown_;
  // The frame of a window that paints itself, composed whole for its paint.
  Image painted_;
};

// Puts the frames drawn since they were last shown; DoEvents starts with it,
// and the host calls it before its event loop waits (host::LoopEvents).
void ShowDirtyFrames();
host::LoopEvents& FrameLoopEvents();

// A frame as the host sees it.
host::FrameView ViewOf(const Image& frame);

}  // namespace core
