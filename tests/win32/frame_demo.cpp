// A window made through the seam with a test frame in it, to try the host by
// hand under Wine (and take a screenshot of): four coloured quarters inside
// a white border, a hole cut by the window's shape, and a square that moves
// along the top row with a timer. The right button opens a menu, the left
// drags, a double-click or the given number of seconds ends it.
//   quibbet_win32_demo.exe [seconds] [x y]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/host.h"

namespace {

constexpr int kSize = 32;

host::MenuEntry Item(const char* caption, int id, bool checked = false) {
  host::MenuEntry e;
  e.caption = caption;
  e.id = id;
  e.checked = checked;
  return e;
}

host::MenuEntry Separator() {
  host::MenuEntry e;
  e.separator = true;
  return e;
}

class Demo : public host::WindowEvents, public host::TimerEvents, public host::LoopEvents {
 public:
  Demo(host::Host& host, int seconds, int x, int y) : host_(host), ticksLeft_(seconds * 4) {
    for (int yy = 0; yy < kSize; ++yy)
      for (int xx = 0; xx < kSize; ++xx) {
        std::uint32_t c = xx < 16 ? (yy < 16 ? 0xFFFF0000u : 0xFF00FF00u) : (yy < 16 ? 0xFF0000FFu : 0xFFFFFF00u);
        if (xx == 0 || yy == 0 || xx == kSize - 1 || yy == kSize - 1) c = 0xFFFFFFFFu;
        pixels_[yy * kSize + xx] = c;
      }
    window_ = host_.MakeWindow(*this, "Form1");
    window_->SetTitle("Form1");
    window_->SetBorderless(true);
    window_->SetInTaskbar(false);
    window_->SetGeometry({x, y, kSize, kSize});
    // Everything but an 8 x 8 hole in the middle.
    const std::vector<host::Rect> shape = {{0, 0, 32, 12}, {0, 12, 12, 8}, {20, 12, 12, 8}, {0, 20, 32, 12}};
    window_->SetShape(&shape);
    window_->KeepAbove(true);
    timer_ = host_.MakeTimer(*this);
    timer_->Start(250);
  }

  void Pressed(int button, int, host::PointF at) override {
    std::printf("pressed %d at %.1f,%.1f\n", button, at.x, at.y);
    if (button == host::kRightButton) {
      host::MenuEntry mode = Item("モード", -1);
      mode.children = {Item("通常", 1, true), Item("上級", 2)};
      const int chosen =
          host_.PopupMenu(*window_, {mode, Separator(), Item("バージョン情報", 3), Separator(), Item("終了", 4)});
      std::printf("menu: %d\n", chosen);
      if (chosen == 4) host_.Exit(0);
    } else if (button == host::kLeftButton) {
      host_.Drag(*window_);
      const host::Rect g = window_->Geometry();
      std::printf("now at %d,%d\n", g.x, g.y);
    }
    std::fflush(stdout);
  }
  void DoubleClicked(host::PointF) override { host_.Exit(0); }
  void CloseRequested() override { host_.Exit(0); }
  void Exposed() override { Put({0, 0, kSize, kSize}); }
  host::FrameView Paint() override { return View(); }
  void FramesDue() override {}

  void Fired() override {
    // A 4 x 4 square steps along the top rows: only its old and new boxes go.
    const int old = step_ % 7, now = (step_ + 1) % 7;
    ++step_;
    Square(old, false);
    Square(now, true);
    Put({2 + old * 4, 2, 4, 4});
    Put({2 + now * 4, 2, 4, 4});
    if (--ticksLeft_ == 0) host_.Exit(0);
  }

 private:
  void Square(int at, bool on) {
    for (int y = 2; y < 6; ++y)
      for (int x = 2 + at * 4; x < 6 + at * 4; ++x) pixels_[y * kSize + x] = on ? 0xFF000000u : (x < 16 ? 0xFFFF0000u : 0xFF0000FFu);
  }
  host::FrameView View() const { return {pixels_, kSize, kSize, kSize}; }
  void Put(host::Rect area) { window_->PutFrame(View(), area); }

  host::Host& host_;
  std::unique_ptr<host::Window> window_;
  std::unique_ptr<host::Timer> timer_;
  std::uint32_t pixels_[kSize * kSize];
  int ticksLeft_;
  int step_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int x = argc > 3 ? std::atoi(argv[2]) : 100, y = argc > 3 ? std::atoi(argv[3]) : 100;
  std::unique_ptr<host::Host> host = host::Make(argc, argv, {"quibbet-demo", "Quibbet demo", {}});
  if (!host) return 1;
  Demo demo(*host, seconds, x, y);
  host->SetLoopEvents(&demo);
  host->Run();
  return 0;
}
