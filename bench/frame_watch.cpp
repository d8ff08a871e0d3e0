// Watches one window of the measurement from outside, through the X server's
// own pixels: when its first frame is on the screen, and how many ticks it
// shows while it runs. bench/measure.sh starts one per measured program.
//
//   quibbet_frame_watch game|floor PID SINCE_NS
//
// Waits for the window of PID ("Form1" for the game, "Floor" for the floor)
// and prints "first_frame_ms N": the time from SINCE_NS (CLOCK_REALTIME, the
// moment before the program was started) until the window's 32 x 32 pixels
// show a whole first frame. From SIGUSR1 on it counts ticks; SIGTERM prints
// "ticks N" and ends it. A tick is counted from what it moves: the floor's
// marker advances one cell per tick, the game's player one pixel per playing
// tick, so a poll that misses a frame still counts every step (a player put
// back at its start counts one; "resets N" says how often that happened: a
// lost life or a cleared stage).
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "e2e.h"
#include "game_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

volatile sig_atomic_t counting = 0;
volatile sig_atomic_t stop = 0;

void OnStart(int) { counting = 1; }
void OnStop(int) { stop = 1; }

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string Title(Display* d, ::Window w) {
  char* name = nullptr;
  std::string t;
  if (XFetchName(d, w, &name) && name) {
    t = name;
    XFree(name);
  }
  return t;
}

long PidOf(Display* d, ::Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

::Window Find(Display* d, ::Window w, const std::string& title, long pid) {
  if (Title(d, w) == title && PidOf(d, w) == pid) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = Find(d, children[i], title, pid);
  if (children) XFree(children);
  return found;
}

std::optional<e2e::Capture> Grab(Display* d, ::Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  if (a.width != e2e::game::kSize || a.height != e2e::game::kSize) return std::nullopt;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, e2e::game::kSize, e2e::game::kSize, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  e2e::Capture c;
  c.area = {x, y, a.width, a.height};
  for (int yy = 0; yy < a.height; ++yy)
    for (int xx = 0; xx < a.width; ++xx) {
      const unsigned long p = XGetPixel(image, xx, yy);
      // A 24-bit TrueColor visual: 0x00RRGGBB as it stands.
      c.pixels.push_back(static_cast<std::uint32_t>(p & 0xFFFFFF));
    }
  XDestroyImage(image);
  return c;
}

// The floor's marker cell (0 to 63) when the capture is one of its frames.
std::optional<int> FloorCell(const e2e::Capture& c) {
  for (int cell = 0; cell < 64; ++cell) {
    bool all = true;
    for (int y = 0; y < 32 && all; ++y)
      for (int x = 0; x < 32 && all; ++x) {
        const bool marker = y / 4 * 8 + x / 4 == cell;
        const std::uint32_t want = marker ? 0xFFFF00 : (static_cast<std::uint32_t>(x * 8) << 16 |
                                                        static_cast<std::uint32_t>(y * 8) << 8 | 0x40);
        all = c.At(x, y) == want;
      }
    if (all) return cell;
  }
  return std::nullopt;
}

// The player's body (its top-left pixel) when the capture shows it whole.
std::optional<std::pair<int, int>> Player(const e2e::Capture& c) {
  int minX = 99, minY = 99, maxX = -1, maxY = -1, n = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (c.At(x, y) == e2e::game::kYellow) {
        ++n;
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
      }
  if (n != 9 || maxX - minX != 2 || maxY - minY != 2) return std::nullopt;
  return std::pair{minX, minY};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "game") != 0 && std::strcmp(argv[1], "floor") != 0)) {
    std::fprintf(stderr, "usage: %s game|floor PID SINCE_NS\n", argv[0]);
    return 2;
  }
  const bool game = std::strcmp(argv[1], "game") == 0;
  const long pid = std::atol(argv[2]);
  const long long since = std::atoll(argv[3]);
  signal(SIGUSR1, OnStart);
  signal(SIGTERM, OnStop);
  signal(SIGINT, OnStop);

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const std::string title = game ? "Form1" : "Floor";
  const long long deadline = NowNs() + 30'000'000'000LL;

  ::Window w = 0;
  bool first = false;
  while (!stop && !first && NowNs() < deadline) {
    if (!w) w = Find(d, DefaultRootWindow(d), title, pid);
    if (w) {
      if (const auto c = Grab(d, w)) {
        first = game ? e2e::game::FirstFrameMismatches(*c, {0, 0, 32, 32}, e2e::game::kPlate).empty()
                     : FloorCell(*c).has_value();
      }
    }
    if (!first) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (!first) {
    std::printf("first_frame_ms none\n");
    std::fflush(stdout);
    return 1;
  }
  const auto at = Grab(d, w);
  std::printf("first_frame_ms %.1f\nwindow %d %d\n", static_cast<double>(NowNs() - since) / 1e6,
              at ? at->area.x : -1, at ? at->area.y : -1);
  std::fflush(stdout);

  long ticks = 0, resets = 0;
  std::optional<int> lastCell;
  std::optional<std::pair<int, int>> lastPlace;
  while (!stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!counting) continue;
    const auto c = Grab(d, w);
    if (!c) continue;
    if (game) {
      const auto p = Player(*c);
      if (!p) continue;
      if (lastPlace) {
        const int step = std::abs(p->first - lastPlace->first) + std::abs(p->second - lastPlace->second);
        // More than a few pixels at once: put back at the start.
        ticks += step > 4 ? 1 : step;
        if (step > 4) ++resets;
      }
      lastPlace = p;
    } else {
      const auto cell = FloorCell(*c);
      if (!cell) continue;
      if (lastCell) ticks += (*cell - *lastCell + 64) % 64;
      lastCell = cell;
    }
  }
  std::printf("ticks %ld\n", ticks);
  if (game) std::printf("resets %ld\n", resets);
  std::fflush(stdout);
  XCloseDisplay(d);
  return 0;
}
