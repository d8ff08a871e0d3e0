// The floor under the floor: the same 32 x 32 picture and ticks as
// floor.cpp, with no toolkit at all, straight on Xlib. One XPutImage of
// the whole window every 80 ms and on every Expose; between them the program
// sleeps in poll() until the next tick is due. What a window that shows a
// 32 x 32 frame every 80 ms cannot do with less.
//
// Its picture and its SIGTERM report ("ticks N") are those of the Qt floor,
// so the same watcher and the same harness test read both. Started with two
// numbers X Y, it asks to open there.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "floor_ticks.h"

namespace {

using floor_window::kCell;
using floor_window::kCells;
using floor_window::kSize;
using floor_window::ticks;
constexpr std::uint32_t kMarker = 0xFFFF00;
constexpr long long kPeriodNs = 80'000'000;

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

std::uint32_t Background(int x, int y) {
  return static_cast<std::uint32_t>(x * 8) << 16 | static_cast<std::uint32_t>(y * 8) << 8 | 0x40;
}

// The picture in the server's own pixel values, which for the 24-bit
// TrueColor visuals this is measured on are the 0x00RRGGBB values as they
// stand; XPutPixel turns them into any other layout.
class Picture {
 public:
  Picture(Display* d, Visual* visual, int depth)
      : pixels_(kSize * kSize),
        image_(XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, reinterpret_cast<char*>(pixels_.data()),
                            kSize, kSize, 32, kSize * 4)),
        direct_(image_ && image_->bits_per_pixel == 32 && image_->red_mask == 0xFF0000 &&
                image_->green_mask == 0xFF00 && image_->blue_mask == 0xFF &&
                image_->byte_order == (HostIsBigEndian() ? MSBFirst : LSBFirst)) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) Set(x, y, Background(x, y));
  }
  ~Picture() {
    if (!image_) return;
    image_->data = nullptr;  // the pixels are the vector's
    XDestroyImage(image_);
  }
  bool Valid() const { return image_ != nullptr; }
  XImage* Image() const { return image_; }

  void PaintCell(int tick, bool marker) {
    const int cell = tick % (kCells * kCells);
    const int left = cell % kCells * kCell, top = cell / kCells * kCell;
    for (int y = top; y < top + kCell; ++y)
      for (int x = left; x < left + kCell; ++x) Set(x, y, marker ? kMarker : Background(x, y));
  }

 private:
  static bool HostIsBigEndian() {
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 0;
  }
  void Set(int x, int y, std::uint32_t rgb) {
    if (direct_) {
      pixels_[static_cast<std::size_t>(y) * kSize + x] = rgb;
    } else {
      XPutPixel(image_, x, y, rgb);
    }
  }

  std::vector<std::uint32_t> pixels_;
  XImage* image_;
  bool direct_;
};

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  signal(SIGTERM, floor_window::ReportTicksAndEnd);
  const int screen = DefaultScreen(d);
  const int x = argc == 3 ? std::atoi(argv[1]) : 0, y = argc == 3 ? std::atoi(argv[2]) : 0;

  XSetWindowAttributes attributes{};
  attributes.event_mask = ExposureMask;
  attributes.background_pixmap = None;  // nothing of the server's own between puts
  const Window w = XCreateWindow(d, RootWindow(d, screen), x, y, kSize, kSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
  XStoreName(d, w, "Floor");
  const long pid = getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // No frame from the window manager, as the Qt floor's frameless hint asks.
  const long motif[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
  const Atom motifAtom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, w, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.x = x, hints.y = y;
  hints.min_width = hints.max_width = kSize;
  hints.min_height = hints.max_height = kSize;
  XSetWMNormalHints(d, w, &hints);

  Picture picture(d, DefaultVisual(d, screen), DefaultDepth(d, screen));
  if (!picture.Valid()) {
    std::fprintf(stderr, "cannot make the image\n");
    return 1;
  }
  picture.PaintCell(0, true);
  const GC gc = XCreateGC(d, w, 0, nullptr);
  XMapWindow(d, w);
  XFlush(d);

  auto put = [&] {
    XPutImage(d, w, gc, picture.Image(), 0, 0, 0, 0, kSize, kSize);
    XFlush(d);
  };

  long long next = NowNs() + kPeriodNs;
  int tick = 0;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == Expose && ev.xexpose.count == 0) put();
    }
    const long long now = NowNs();
    if (now >= next) {
      picture.PaintCell(tick, false);
      ++tick;
      ticks.store(tick);
      picture.PaintCell(tick, true);
      put();
      // A tick late by more than a period is not made up, as a restarted
      // toolkit timer would not make it up.
      next = now - next >= kPeriodNs ? now + kPeriodNs : next + kPeriodNs;
      continue;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    const int waitMs = static_cast<int>((next - now + 999'999) / 1'000'000);
    if (poll(&fd, 1, waitMs) < 0 && errno != EINTR) return 1;
  }
}
