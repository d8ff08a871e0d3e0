#pragma once
// A top-level window of the program: it shows the frames the core composes,
// straight into the window's device context, and hands the mouse, the close
// and a lost paint to the core. Its pixels are the seam's, each drawn as a
// square of the monitor's whole scale.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace host::win32 {

class Win32Window : public Window {
 public:
  Win32Window(WindowEvents& events, const std::string& name);
  ~Win32Window() override;

  Rect Geometry() const override;
  void SetGeometry(Rect r) override;
  double Scale() const override { return scale_; }
  bool Visible() const override;
  void SetVisible(bool visible) override;
  void Close() override;
  void SetTitle(const std::string& title) override;
  void SetBorderless(bool borderless) override;
  void SetInTaskbar(bool inTaskbar) override;
  void KeepAbove(bool show) override;
  void SetShape(const std::vector<Rect>* rects) override;
  bool PaintsItself() const override { return false; }
  bool PutFrame(const FrameView& frame, Rect area) override;
  void Repaint() override;

  HWND Handle() const { return hwnd_; }
  // Where on the screen, in device pixels, the left button last went down
  // on the window: a drag starts from there however late it is handled.
  POINT LastPress() const { return lastPress_; }

  static void Register(HINSTANCE instance);

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Press(int button, WPARAM w, LPARAM l);
  PointF At(LPARAM l) const;
  void ApplyShape();
  void ApplySize();
  DWORD Style() const;
  DWORD ExStyle() const;

  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  Size size_;  // the inside, in pixels of the seam
  int scale_ = 1;
  bool borderless_ = false;
  bool inTaskbar_ = true;
  std::optional<std::vector<Rect>> shape_;
  POINT lastPress_{};
  HDC paintDc_ = nullptr;  // while WM_PAINT asks for the frame
};

}  // namespace host::win32
