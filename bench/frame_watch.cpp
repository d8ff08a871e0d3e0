// Watches one measured program from outside, on the program's own X server
// (bench/measure.sh gives each program a server of its own): when its first
// frame is on the screen, and, over the stretches the script marks, what
// each of its frames cost the program and the server.
//
//   quibbet_frame_watch game|floor PID SERVER_PID FRAMEBUFFER SINCE_NS
//
// It prints "first_frame_ms N" (from SINCE_NS, CLOCK_REALTIME just before the
// program was started, until its window's 32 x 32 pixels show a whole first
// frame) and "start_cpu_ns N" (the program's CPU until then). SIGUSR1 starts
// a quiet stretch: nothing is sent to the program. SIGUSR2 ends it and starts
// a playing stretch: for the game, Escape and Enter, and Enter again whenever
// no frame has come for a while (the game waits for a start). SIGTERM ends the
// stretch and the watcher; each stretch is reported as one line of
// "name value" pairs.
//
// The pixels are read from the server's framebuffer file (Xvfb -fbdir),
// mapped into this process and read every millisecond: the watcher asks the
// server for nothing while it counts, so the server's CPU is the program's
// alone. At each new frame it reads the CPU of the program's threads and of
// the server from /proc (schedstat, to the nanosecond) with the program's
// voluntary context switches (its wakeups). The interval from one frame to
// the next is a clean tick when both frames show the moving figure (the
// floor's marker, the game's player) whole, one step apart, no more than
// 200 ms apart, with no key sent between them or in the interval before:
// the work of exactly one tick in which nothing but the tick happened. (A
// key's release, and the wakeups that read it, can reach the program after
// the frame that the press itself brought.) Everything else in the stretch (a
// loss animation, a plate and its wait, a start) is the rest.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "e2e.h"
#include "game_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XWDFile.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

volatile sig_atomic_t stretchRequest = 0;  // the number of the stretch asked for
volatile sig_atomic_t stop = 0;

void OnQuiet(int) { stretchRequest = 1; }
void OnPlay(int) { stretchRequest = 2; }
void OnStop(int) { stop = 1; }

constexpr long long kCleanGapNs = 200'000'000;
// The game waits for a start key when it has shown nothing for this long.
constexpr long long kIdleBeforeEnterNs = 400'000'000;

long long NowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Reads a small /proc file whole.
bool ReadSmall(const std::string& path, char* buffer, std::size_t size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, buffer, size - 1);
  close(fd);
  if (n <= 0) return false;
  buffer[n] = '\0';
  return true;
}

// What a process's threads have used so far: time on a CPU (schedstat's first
// field) and voluntary context switches, summed over the threads alive now.
struct Usage {
  long long cpuNs = 0;
  long long wakeups = 0;
};
Usage UsageOf(long pid, bool wakeups) {
  Usage u;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(base.c_str());
  if (!dir) return u;
  char text[4096];
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = base + "/" + e->d_name;
    if (ReadSmall(task + "/schedstat", text, sizeof text)) u.cpuNs += std::atoll(text);
    if (wakeups && ReadSmall(task + "/status", text, sizeof text)) {
      if (const char* at = std::strstr(text, "\nvoluntary_ctxt_switches:")) u.wakeups += std::atoll(at + 25);
    }
  }
  closedir(dir);
  return u;
}

// The server's CPU once it has gone back to waiting, so that the work of one
// request is counted whole on one side of the reading: the server runs one
// thread, and a few tries cover the microseconds it needs to finish.
long long IdleServerNs(long serverPid) {
  const std::string stat = "/proc/" + std::to_string(serverPid) + "/stat";
  char text[1024];
  for (int tries = 0; tries < 50; ++tries) {
    if (!ReadSmall(stat, text, sizeof text)) break;
    const char* state = std::strrchr(text, ')');
    if (state && state[1] == ' ' && state[2] != 'R') break;
    std::this_thread::yield();
  }
  return UsageOf(serverPid, false).cpuNs;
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

// Where the window's 32 x 32 pixels are on the root, once it has that size.
std::optional<e2e::Rect> Place(Display* d, ::Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return std::nullopt;
  if (a.width != e2e::game::kSize || a.height != e2e::game::kSize) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return e2e::Rect{x, y, a.width, a.height};
}

// The server's screen as it writes it into its framebuffer file: an XWD
// header (big-endian), the colour map, then the pixels row by row.
class Framebuffer {
 public:
  explicit Framebuffer(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= sizeof(XWDFileHeader)) {
      void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        base_ = static_cast<const unsigned char*>(map);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    close(fd);
    if (!base_) return;
    XWDFileHeader h;
    std::memcpy(&h, base_, sizeof h);
    auto field = [](CARD32 v) { return static_cast<std::size_t>(ntohl(v)); };
    width_ = static_cast<int>(field(h.pixmap_width));
    height_ = static_cast<int>(field(h.pixmap_height));
    stride_ = field(h.bytes_per_line);
    offset_ = field(h.header_size) + field(h.ncolors) * sizeof(XWDColor);
    // The layout these figures are taken on: 32 bits a pixel, 0x00RRGGBB in
    // the host's order.
    const bool layout = field(h.bits_per_pixel) == 32 && field(h.red_mask) == 0xFF0000 &&
                        field(h.green_mask) == 0xFF00 && field(h.blue_mask) == 0xFF &&
                        field(h.byte_order) == (ntohl(1) == 1 ? MSBFirst : LSBFirst);
    if (!layout || offset_ + stride_ * static_cast<std::size_t>(height_) > size_) {
      munmap(const_cast<unsigned char*>(base_), size_);
      base_ = nullptr;
    }
  }
  ~Framebuffer() {
    if (base_) munmap(const_cast<unsigned char*>(base_), size_);
  }
  bool Valid() const { return base_ != nullptr; }

  std::optional<e2e::Capture> Read(const e2e::Rect& at) const {
    if (at.x < 0 || at.y < 0 || at.x + at.width > width_ || at.y + at.height > height_) return std::nullopt;
    e2e::Capture c;
    c.area = at;
    c.pixels.resize(static_cast<std::size_t>(at.width * at.height));
    for (int y = 0; y < at.height; ++y) {
      const unsigned char* row = base_ + offset_ + stride_ * static_cast<std::size_t>(at.y + y) + 4u * at.x;
      std::memcpy(&c.pixels[static_cast<std::size_t>(y * at.width)], row, 4u * at.width);
    }
    for (std::uint32_t& p : c.pixels) p &= 0xFFFFFF;
    return c;
  }

  // A read that the server is not writing into halfway: the same twice.
  std::optional<e2e::Capture> Settled(const e2e::Rect& at) const {
    std::optional<e2e::Capture> c = Read(at);
    for (int tries = 0; c && tries < 20; ++tries) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::optional<e2e::Capture> again = Read(at);
      if (again && again->pixels == c->pixels) break;
      c = std::move(again);
    }
    return c;
  }

 private:
  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0, offset_ = 0;
};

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

// The top-left pixel of the player's body when the capture shows it whole.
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

// Where the moving figure is, as one number per axis: the floor's cell on a
// line, the game's player on the window's pixels.
struct Figure {
  int x, y;
};
// The steps between two places of the figure.
int Steps(bool game, Figure a, Figure b) {
  if (game) return std::abs(a.x - b.x) + std::abs(a.y - b.y);
  return (b.x - a.x + 64) % 64;
}

struct Totals {
  long long cpuNs = 0, serverNs = 0, wakeups = 0, ns = 0;
  long ticks = 0;  // ticks (clean ones) or frames (the rest)
};

class Stretch {
 public:
  Stretch(const char* name, Usage client, Usage server, long long at)
      : name_(name), start_(client), server0_(server), at0_(at) {}

  void Interval(bool clean, const Usage& client, const Usage& server, long long at, const Usage& lastClient,
                const Usage& lastServer, long long lastAt) {
    Totals& t = clean ? clean_ : rest_;
    t.cpuNs += client.cpuNs - lastClient.cpuNs;
    t.serverNs += server.cpuNs - lastServer.cpuNs;
    t.wakeups += client.wakeups - lastClient.wakeups;
    t.ns += at - lastAt;
    t.ticks += 1;
  }
  void Key() { ++keys_; }

  void Report(const Usage& client, const Usage& server, long long at) const {
    std::printf(
        "stretch %s seconds %.3f client_ns %lld server_ns %lld wakeups %lld clean_ticks %ld clean_client_ns %lld "
        "clean_server_ns %lld clean_wakeups %lld clean_ns %lld rest_frames %ld rest_client_ns %lld rest_server_ns "
        "%lld rest_wakeups %lld rest_ns %lld keys %ld\n",
        name_, static_cast<double>(at - at0_) / 1e9, client.cpuNs - start_.cpuNs, server.cpuNs - server0_.cpuNs,
        client.wakeups - start_.wakeups, clean_.ticks, clean_.cpuNs,
        clean_.serverNs, clean_.wakeups, clean_.ns, rest_.ticks, rest_.cpuNs, rest_.serverNs, rest_.wakeups, rest_.ns,
        keys_);
    std::fflush(stdout);
  }

 private:
  const char* name_;
  Usage start_, server0_;
  long long at0_;
  Totals clean_, rest_;
  long keys_ = 0;
};

void Tap(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || (std::strcmp(argv[1], "game") != 0 && std::strcmp(argv[1], "floor") != 0)) {
    std::fprintf(stderr, "usage: %s game|floor PID SERVER_PID FRAMEBUFFER SINCE_NS\n", argv[0]);
    return 2;
  }
  const bool game = std::strcmp(argv[1], "game") == 0;
  const long pid = std::atol(argv[2]);
  const long serverPid = std::atol(argv[3]);
  const Framebuffer screen(argv[4]);
  const long long since = std::atoll(argv[5]);
  signal(SIGUSR1, OnQuiet);
  signal(SIGUSR2, OnPlay);
  signal(SIGTERM, OnStop);
  signal(SIGINT, OnStop);
  if (!screen.Valid()) {
    std::fprintf(stderr, "cannot read the framebuffer %s\n", argv[4]);
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  int xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &xtestEvent, &xtestError, &major, &minor)) {
    std::fprintf(stderr, "the server lacks XTEST\n");
    return 1;
  }
  const std::string title = game ? "Form1" : "Floor";
  auto figureOf = [game](const e2e::Capture& c) -> std::optional<Figure> {
    if (game) {
      if (const auto p = Player(c)) return Figure{p->first, p->second};
      return std::nullopt;
    }
    if (const auto cell = FloorCell(c)) return Figure{*cell, 0};
    return std::nullopt;
  };

  // ---- the window, asked for every millisecond; then its first frame, read
  // every quarter of one
  const long long deadline = NowNs() + 30'000'000'000LL;
  ::Window w = 0;
  std::optional<e2e::Rect> at;
  std::optional<e2e::Capture> shown;
  long long asked = 0;
  while (!stop && NowNs() < deadline) {
    if (NowNs() - asked >= 1'000'000) {
      // The window manager may still move a window it has just mapped.
      asked = NowNs();
      if (!w) w = Find(d, DefaultRootWindow(d), title, pid);
      if (w) at = Place(d, w);
    }
    if (at) {
      shown = screen.Read(*at);
      const bool first = shown && (game ? e2e::game::FirstFrameMismatches(*shown, {0, 0, 32, 32},
                                                                          e2e::game::kPlate).empty()
                                        : FloorCell(*shown).has_value());
      if (first) break;
      shown.reset();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  if (!shown) {
    std::printf("first_frame_ms none\n");
    std::fflush(stdout);
    return 1;
  }
  std::printf("first_frame_ms %.1f\nstart_cpu_ns %lld\nwindow %d %d\n",
              static_cast<double>(NowNs(CLOCK_REALTIME) - since) / 1e6, UsageOf(pid, false).cpuNs, at->x, at->y);
  std::fflush(stdout);

  // ---- from here on the server is asked for nothing but the keys
  std::optional<Figure> lastFigure = figureOf(*shown);
  std::optional<Stretch> stretch;
  int current = 0;
  Usage lastClient, lastServer;
  long long lastAt = 0, lastFrameAt = NowNs(), lastEnterAt = 0;
  // How many intervals from the last frame on hold more than a tick's own
  // work: the stretch began in the first, or a key was sent in it, and a
  // key's events can still arrive in the one after.
  int tainted = 0;
  // Sends a key to the game: counted, and the intervals it can reach are not clean.
  const auto send = [&](KeySym key) {
    Tap(d, key);
    stretch->Key();
    tainted = 2;
  };

  auto beginStretch = [&](int which) {
    const Usage client = UsageOf(pid, true), server{IdleServerNs(serverPid), 0};
    const long long now = NowNs();
    if (stretch) stretch->Report(client, server, now);
    stretch.emplace(which == 1 ? "quiet" : "play", client, server, now);
    lastClient = client, lastServer = server, lastAt = now;
    tainted = 1;
    if (which == 2 && game) {
      send(XK_Escape);
      send(XK_Return);
      lastEnterAt = now;
    }
  };

  while (!stop) {
    if (stretchRequest != current) {
      current = stretchRequest;
      beginStretch(current);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const long long now = NowNs();
    if (current == 2 && game && now - lastFrameAt > kIdleBeforeEnterNs && now - lastEnterAt > kIdleBeforeEnterNs) {
      send(XK_Return);
      lastEnterAt = now;
    }
    const auto quick = screen.Read(*at);
    if (!quick || quick->pixels == shown->pixels) continue;
    const auto c = screen.Settled(*at);
    if (!c || c->pixels == shown->pixels) continue;
    const long long frameAt = NowNs();
    lastFrameAt = frameAt;
    const std::optional<Figure> figure = figureOf(*c);
    if (stretch) {
      const Usage client = UsageOf(pid, true), server{IdleServerNs(serverPid), 0};
      const int steps = figure && lastFigure ? Steps(game, *lastFigure, *figure) : -1;
      const bool clean = steps == 1 && tainted == 0 && frameAt - lastAt <= kCleanGapNs;
      stretch->Interval(clean, client, server, frameAt, lastClient, lastServer, lastAt);
      lastClient = client, lastServer = server, lastAt = frameAt;
      if (tainted > 0) --tainted;
    }
    lastFigure = figure;
    shown = c;
  }
  if (stretch) stretch->Report(UsageOf(pid, true), {IdleServerNs(serverPid), 0}, NowNs());
  XCloseDisplay(d);
  return 0;
}
