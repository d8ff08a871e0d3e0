// Watches measured programs from outside, each on an X server of its own or
// several on one (bench/measure.sh sets them up), and plays them.
//
//   quibbet_frame_watch first game|floor PID FRAMEBUFFER SINCE_NS SCALE [X Y]
//
// waits for one program's first frame and prints "first_frame_ms N" (from
// SINCE_NS, CLOCK_REALTIME just before the program was started, until its
// window's pixels show a whole first frame), "start_cpu_ns N" (the program's
// CPU until then) and "window X Y" (its place on the root), then ends. SCALE
// is the device pixels per window pixel (the toolkit's QT_SCALE_FACTOR). It
// asks the server for the window every millisecond, by its title and the
// program's pid, among the windows the window manager lists where it lists
// them; given X Y (where a server with no window manager puts it) it
// asks the server nothing at all and only reads the framebuffer there, so
// that the watcher is no client of a bare server while the program starts.
//
//   quibbet_frame_watch watch STRETCHES SEED -s NAME DISPLAY SERVER_PID FRAMEBUFFER
//                       -w game|floor PID SCALE X Y [-w ...] [-s ...]
//
// watches every window (-w) on the server of the subject (-s) before it.
// STRETCHES is a comma list of quiet, steered and play; it prints "ready"
// once it holds one XTEST connection to each server, and each SIGUSR1 ends
// the stretch running (if any) and starts the next; SIGTERM ends the last.
// The same keys go to every server at the same moment:
//   - quiet: none;
//   - steered: Escape and Return at the start, then Return whenever a game
//     has shown no new frame for 400 ms (it waits for a start); the figure
//     steers itself;
//   - play: as a player plays. Escape and Return at the start; an arrow,
//     drawn at random (SEED), every 250 to 350 ms, held 60 ms; Return, held
//     60 ms, whenever a game shows the message plate (as it appears or
//     changes, and every 500 ms while it stays), or has shown nothing new for
//     a second.
// For each stretch and subject it prints one line of "name value" pairs:
// the wall time, the CPU of the subject's programs (every thread's schedstat,
// to the nanosecond) and of its server, the programs' wakeups (voluntary
// context switches), the frames shown (a change of a window's pixels) and the
// keys sent. For a subject of one window it also splits the stretch: an
// interval from one frame to the next is a clean tick when both frames show
// the moving figure (the floor's marker, the game's player) whole, one step
// apart, no more than 200 ms apart, with no key event sent in it or in the
// interval before (a key's release, and the wakeups that read it, can reach
// the program after the frame its press brought); everything else is the
// rest. At each frame of such a subject it reads the CPU of the program and
// the server from /proc.
//
// The pixels are read from the servers' framebuffer files (Xvfb -fbdir),
// mapped into this process and read every millisecond: the watcher asks a
// server for nothing while it counts but to send the keys, so the server's
// CPU is its programs' and the keys' alone.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e.h"
#include "game_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XWDFile.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

volatile sig_atomic_t advances = 0;  // SIGUSR1s so far
volatile sig_atomic_t stop = 0;

void OnAdvance(int) { advances = advances + 1; }
void OnStop(int) { stop = 1; }

constexpr long long kMs = 1'000'000;
constexpr long long kCleanGapNs = 200 * kMs;
// The game waits for a start key when it has shown nothing for this long.
constexpr long long kIdleBeforeEnterNs = 400 * kMs;
// How a player plays.
constexpr long long kArrowEveryMinNs = 250 * kMs, kArrowEveryMaxNs = 350 * kMs;
constexpr long long kHeldNs = 60 * kMs;
constexpr long long kReturnAgainNs = 500 * kMs;
constexpr long long kNothingNewNs = 1000 * kMs;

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
  Usage& operator+=(const Usage& o) {
    cpuNs += o.cpuNs, wakeups += o.wakeups;
    return *this;
  }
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

bool IsTheWindow(Display* d, ::Window w, const std::string& title, long pid) {
  if (Title(d, w) != title || PidOf(d, w) != pid) return false;
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

::Window FindInTree(Display* d, ::Window w, const std::string& title, long pid) {
  if (IsTheWindow(d, w, title, pid)) return w;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = FindInTree(d, children[i], title, pid);
  if (children) XFree(children);
  return found;
}

// The windows a window manager manages, as it lists them on the root; none
// without one.
std::optional<std::vector<::Window>> ManagedWindows(Display* d) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::vector<::Window>> list;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 4096, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      type == XA_WINDOW && format == 32) {
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    list.emplace(v, v + count);
  }
  if (data) XFree(data);
  return list;
}

// Openbox frames each window in some eighty windows of its own, and a walk
// of the whole tree, a few round trips a window, keeps the server busy for
// milliseconds while the program starts on it: the window is missed for as
// long, by a different stretch each time. Where the window manager lists the
// windows it manages, the program's is looked for among those alone; the
// same for every program measured.
::Window Find(Display* d, const std::string& title, long pid) {
  const std::optional<std::vector<::Window>> managed = ManagedWindows(d);
  if (!managed) return FindInTree(d, DefaultRootWindow(d), title, pid);
  for (::Window w : *managed)
    if (IsTheWindow(d, w, title, pid)) return w;
  return 0;
}

// Where the window's pixels are on the root, once it has its size.
std::optional<e2e::Rect> Place(Display* d, ::Window w, int side) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return std::nullopt;
  if (a.width != side || a.height != side) return std::nullopt;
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
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  bool Valid() const { return base_ != nullptr; }

  // The area's pixels, every `step`-th of each row and column: the window's
  // own pixels where the toolkit shows each as a step x step block.
  std::optional<e2e::Capture> Read(const e2e::Rect& at, int step = 1) const {
    if (at.x < 0 || at.y < 0 || at.x + at.width > width_ || at.y + at.height > height_) return std::nullopt;
    e2e::Capture c;
    c.area = {at.x, at.y, at.width / step, at.height / step};
    c.pixels.resize(static_cast<std::size_t>(c.area.width * c.area.height));
    std::uint32_t* to = c.pixels.data();
    for (int y = 0; y < c.area.height; ++y) {
      const unsigned char* row = base_ + offset_ + stride_ * static_cast<std::size_t>(at.y + y * step) + 4u * at.x;
      if (step == 1) {
        std::memcpy(to, row, 4u * c.area.width);
        to += c.area.width;
      } else {
        for (int x = 0; x < c.area.width; ++x, ++to) std::memcpy(to, row + 4u * x * step, 4);
      }
    }
    for (std::uint32_t& p : c.pixels) p &= 0xFFFFFF;
    return c;
  }

  // A read that the server is not writing into halfway: the same twice.
  std::optional<e2e::Capture> Settled(const e2e::Rect& at, int step = 1) const {
    std::optional<e2e::Capture> c = Read(at, step);
    for (int tries = 0; c && tries < 20; ++tries) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::optional<e2e::Capture> again = Read(at, step);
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

// The floor's marker cell (0 to 63) when the capture (32 x 32) is one of its
// frames.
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

// The top-left pixel of the player's body when the capture (32 x 32) shows it
// whole.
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

// The message plate's pixels when the capture (32 x 32) shows it: its box
// holds only its background and its text, and the text somewhere. Without
// the plate every maze has a wall in that box.
std::optional<std::vector<std::uint32_t>> Plate(const e2e::Capture& c) {
  const e2e::Rect& p = e2e::game::kPlate;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(p.width * p.height));
  bool text = false;
  for (int y = p.y; y < p.y + p.height; ++y)
    for (int x = p.x; x < p.x + p.width; ++x) {
      const std::uint32_t v = c.At(x, y);
      if (v != e2e::game::kGrey && v != e2e::game::kWhite) return std::nullopt;
      text = text || v == e2e::game::kWhite;
      pixels.push_back(v);
    }
  if (!text) return std::nullopt;
  return pixels;
}

// Where the moving figure is, as one number per axis: the floor's cell on a
// line, the game's player on the window's pixels.
struct Figure {
  int x, y;
};
std::optional<Figure> FigureOf(bool game, const e2e::Capture& c) {
  if (game) {
    if (const auto p = Player(c)) return Figure{p->first, p->second};
    return std::nullopt;
  }
  if (const auto cell = FloorCell(c)) return Figure{*cell, 0};
  return std::nullopt;
}
// The steps between two places of the figure.
int Steps(bool game, Figure a, Figure b) {
  if (game) return std::abs(a.x - b.x) + std::abs(a.y - b.y);
  return (b.x - a.x + 64) % 64;
}

bool IsFirstFrame(bool game, const e2e::Capture& full, int scale) {
  if (game) return e2e::game::FirstFrameMismatches(full, {0, 0, 32, 32}, e2e::game::kPlate, scale).empty();
  if (scale == 1) return FloorCell(full).has_value();
  e2e::Capture small;
  small.area = {0, 0, 32, 32};
  small.pixels.resize(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) small.pixels[static_cast<std::size_t>(y * 32 + x)] = full.At(x * scale, y * scale);
  return FloorCell(small).has_value();
}

// ---- first: one program's first frame

int First(int argc, char** argv) {
  if (argc != 7 && argc != 9) {
    std::fprintf(stderr, "usage: %s first game|floor PID FRAMEBUFFER SINCE_NS SCALE [X Y]\n", argv[0]);
    return 2;
  }
  const bool game = std::strcmp(argv[2], "game") == 0;
  const long pid = std::atol(argv[3]);
  const Framebuffer screen(argv[4]);
  const long long since = std::atoll(argv[5]);
  const int scale = std::max(1, std::atoi(argv[6]));
  const int side = 32 * scale;
  if (!screen.Valid()) {
    std::fprintf(stderr, "cannot read the framebuffer %s\n", argv[4]);
    return 1;
  }
  Display* d = nullptr;
  std::optional<e2e::Rect> at;
  if (argc == 9) {
    at = e2e::Rect{std::atoi(argv[7]), std::atoi(argv[8]), side, side};
  } else {
    d = XOpenDisplay(nullptr);
    if (!d) {
      std::fprintf(stderr, "cannot open the display\n");
      return 1;
    }
    XSetErrorHandler(IgnoreErrors);
  }
  const std::string title = game ? "Form1" : "Floor";
  // The window, asked for every millisecond (the window manager may still
  // move a window it has just mapped); its pixels read every quarter of one.
  const long long deadline = NowNs() + 30'000'000'000LL;
  ::Window w = 0;
  long long asked = 0;
  bool shown = false;
  while (!stop && NowNs() < deadline) {
    if (d && NowNs() - asked >= kMs) {
      asked = NowNs();
      if (!w) w = Find(d, title, pid);
      if (w) at = Place(d, w, side);
    }
    if (at) {
      if (const auto c = screen.Read(*at); c && IsFirstFrame(game, *c, scale)) {
        shown = true;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  if (!shown) {
    std::printf("first_frame_ms none\n");
    return 1;
  }
  std::printf("first_frame_ms %.1f\nstart_cpu_ns %lld\nwindow %d %d\n",
              static_cast<double>(NowNs(CLOCK_REALTIME) - since) / 1e6, UsageOf(pid, false).cpuNs, at->x, at->y);
  std::fflush(stdout);
  if (d) XCloseDisplay(d);
  return 0;
}

// ---- watch: the stretches of several programs

struct Totals {
  long long cpuNs = 0, serverNs = 0, wakeups = 0, ns = 0;
  long ticks = 0;  // ticks (clean ones) or frames (the rest)
};

struct Watched {
  bool game = false;
  long pid = 0;
  int scale = 1;
  e2e::Rect at;
  std::size_t subject = 0;
  e2e::Capture shown;  // the window's own pixels, 32 x 32
  std::optional<Figure> figure;
  std::optional<std::vector<std::uint32_t>> plate;
  long long frameAt = 0;
  // For a subject of this one window: the readings at its last frame, and
  // how many intervals from that frame on hold more than a tick's own work
  // (the stretch began in the first, or a key event was sent in it, and a
  // key's events can still arrive in the one after).
  Usage client;
  long long server = 0, readAt = 0;
  int tainted = 0;
};

struct Subject {
  std::string name;
  Display* display = nullptr;
  long serverPid = 0;
  std::unique_ptr<Framebuffer> screen;
  std::vector<std::size_t> windows;
  // This stretch so far.
  Usage client0;
  long long server0 = 0, at0 = 0;
  long frames = 0;
  Totals clean, rest;
};

class Watch {
 public:
  bool Parse(int argc, char** argv) {
    for (int i = 4; i < argc;) {
      const std::string flag = argv[i];
      if (flag == "-s" && i + 4 < argc) {
        Subject s;
        s.name = argv[i + 1];
        s.display = XOpenDisplay(argv[i + 2]);
        s.serverPid = std::atol(argv[i + 3]);
        s.screen = std::make_unique<Framebuffer>(argv[i + 4]);
        if (!s.display || !s.screen->Valid()) {
          std::fprintf(stderr, "cannot open display %s or read %s\n", argv[i + 2], argv[i + 4]);
          return false;
        }
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(s.display, &event, &error, &major, &minor)) {
          std::fprintf(stderr, "display %s lacks XTEST\n", argv[i + 2]);
          return false;
        }
        // The keyboard's map is asked for now, not at the first key.
        for (KeySym sym : {XK_Escape, XK_Return, XK_Left, XK_Up, XK_Right, XK_Down}) XKeysymToKeycode(s.display, sym);
        subjects_.push_back(std::move(s));
        i += 5;
      } else if (flag == "-w" && i + 5 < argc && !subjects_.empty()) {
        Watched w;
        w.game = std::strcmp(argv[i + 1], "game") == 0;
        w.pid = std::atol(argv[i + 2]);
        w.scale = std::max(1, std::atoi(argv[i + 3]));
        w.at = {std::atoi(argv[i + 4]), std::atoi(argv[i + 5]), 32 * w.scale, 32 * w.scale};
        w.subject = subjects_.size() - 1;
        subjects_.back().windows.push_back(windows_.size());
        windows_.push_back(std::move(w));
        i += 6;
      } else {
        return false;
      }
    }
    return !windows_.empty();
  }

  int Run(const std::vector<std::string>& stretches, unsigned seed) {
    random_.seed(seed);
    for (Watched& w : windows_) {
      const auto c = subjects_[w.subject].screen->Read(w.at, w.scale);
      if (!c) {
        std::fprintf(stderr, "a window lies off its screen\n");
        return 1;
      }
      w.shown = *c;
      w.figure = FigureOf(w.game, w.shown);
      w.frameAt = NowNs();
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::size_t next = 0;
    while (!stop) {
      if (advances > static_cast<sig_atomic_t>(next) && next < stretches.size()) {
        End();
        Begin(stretches[next++]);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const long long now = NowNs();
      for (std::size_t i = 0; i < windows_.size(); ++i) Look(windows_[i], now);
      Keys(NowNs());
    }
    End();
    for (const auto& s : subjects_) XCloseDisplay(s.display);
    return 0;
  }

 private:
  enum class Kind { Off, Quiet, Steered, Play };

  bool Single(const Subject& s) const { return s.windows.size() == 1; }

  Usage ClientUsage(const Subject& s) const {
    Usage u;
    std::vector<long> seen;
    for (std::size_t i : s.windows) {
      const long pid = windows_[i].pid;
      if (std::find(seen.begin(), seen.end(), pid) != seen.end()) continue;
      seen.push_back(pid);
      u += UsageOf(pid, true);
    }
    return u;
  }

  void Begin(const std::string& name) {
    name_ = name;
    kind_ = name == "quiet" ? Kind::Quiet : name == "steered" ? Kind::Steered : Kind::Play;
    keys_ = 0;
    const long long now = NowNs();
    for (Subject& s : subjects_) {
      s.client0 = ClientUsage(s);
      s.server0 = IdleServerNs(s.serverPid);
      s.at0 = NowNs();
      s.frames = 0;
      s.clean = s.rest = Totals{};
      for (std::size_t i : s.windows) {
        Watched& w = windows_[i];
        w.client = s.client0, w.server = s.server0, w.readAt = s.at0;
        w.tainted = 1;
      }
    }
    if (kind_ != Kind::Quiet) {
      // The game waits at its start, or goes on: Escape in a wait sets its
      // lives high, and Return starts it. The steered stretch taps its keys.
      const long long held = kind_ == Kind::Steered ? 0 : kHeldNs;
      Press(XK_Escape, now, held);
      Press(XK_Return, now, held);
      lastReturnAt_ = now;
      nextArrowAt_ = now + Between(kArrowEveryMinNs, kArrowEveryMaxNs);
    }
  }

  void End() {
    if (kind_ == Kind::Off) return;
    // Keys still down go up first, outside the stretch's figures.
    for (const Held& h : held_) Send(h.sym, false);
    held_.clear();
    for (Subject& s : subjects_) {
      const Usage client = ClientUsage(s);
      const long long server = IdleServerNs(s.serverPid), at = NowNs();
      std::printf(
          "stretch %s subject %s windows %zu seconds %.3f client_ns %lld server_ns %lld wakeups %lld frames %ld keys "
          "%ld clean_ticks %ld clean_client_ns %lld clean_server_ns %lld clean_wakeups %lld clean_ns %lld rest_frames "
          "%ld rest_client_ns %lld rest_server_ns %lld rest_wakeups %lld rest_ns %lld\n",
          name_.c_str(), s.name.c_str(), s.windows.size(), static_cast<double>(at - s.at0) / 1e9,
          client.cpuNs - s.client0.cpuNs, server - s.server0, client.wakeups - s.client0.wakeups, s.frames, keys_,
          s.clean.ticks, s.clean.cpuNs, s.clean.serverNs, s.clean.wakeups, s.clean.ns, s.rest.ticks, s.rest.cpuNs,
          s.rest.serverNs, s.rest.wakeups, s.rest.ns);
    }
    std::fflush(stdout);
    kind_ = Kind::Off;
  }

  // One look at a window: a new frame is counted, and read for what the
  // player does next.
  void Look(Watched& w, long long now) {
    Subject& s = subjects_[w.subject];
    const auto quick = s.screen->Read(w.at, w.scale);
    if (!quick || quick->pixels == w.shown.pixels) {
      if (w.game && now - w.frameAt > kIdleBeforeEnterNs) idle_ = std::max(idle_, now - w.frameAt);
      return;
    }
    const auto c = s.screen->Settled(w.at, w.scale);
    if (!c || c->pixels == w.shown.pixels) return;
    const long long frameAt = NowNs();
    const std::optional<Figure> figure = FigureOf(w.game, *c);
    if (kind_ != Kind::Off) {
      ++s.frames;
      if (Single(s)) {
        const Usage client = UsageOf(w.pid, true);
        const long long server = IdleServerNs(s.serverPid);
        const int steps = figure && w.figure ? Steps(w.game, *w.figure, *figure) : -1;
        const bool clean = steps == 1 && w.tainted == 0 && frameAt - w.readAt <= kCleanGapNs;
        Totals& t = clean ? s.clean : s.rest;
        t.cpuNs += client.cpuNs - w.client.cpuNs;
        t.serverNs += server - w.server;
        t.wakeups += client.wakeups - w.client.wakeups;
        t.ns += frameAt - w.readAt;
        t.ticks += 1;
        w.client = client, w.server = server, w.readAt = frameAt;
      }
      if (w.tainted > 0) --w.tainted;
    }
    if (w.game) {
      auto plate = Plate(*c);
      if (plate && plate != w.plate) plateNew_ = true;
      w.plate = std::move(plate);
    }
    w.figure = figure;
    w.shown = *c;
    w.frameAt = frameAt;
  }

  // What the player does now, from what the windows showed.
  void Keys(long long now) {
    for (auto it = held_.begin(); it != held_.end();) {
      if (now < it->upAt) {
        ++it;
        continue;
      }
      Send(it->sym, false);
      it = held_.erase(it);
    }
    const long long idle = idle_;
    const bool plateNew = plateNew_;
    idle_ = 0, plateNew_ = false;
    if (kind_ == Kind::Steered) {
      if (idle > 0 && now - lastReturnAt_ > kIdleBeforeEnterNs) {
        Press(XK_Return, now, 0);
        lastReturnAt_ = now;
      }
      return;
    }
    if (kind_ != Kind::Play) return;
    bool plateShows = false;
    for (const Watched& w : windows_) plateShows = plateShows || (w.game && w.plate);
    const bool again = now - lastReturnAt_ >= kReturnAgainNs;
    if (plateNew || (again && (plateShows || idle >= kNothingNewNs))) {
      Press(XK_Return, now);
      lastReturnAt_ = now;
    }
    if (now >= nextArrowAt_) {
      static constexpr KeySym kArrows[] = {XK_Left, XK_Up, XK_Right, XK_Down};
      Press(kArrows[std::uniform_int_distribution<int>(0, 3)(random_)], now);
      nextArrowAt_ = now + Between(kArrowEveryMinNs, kArrowEveryMaxNs);
    }
  }

  long long Between(long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(random_);
  }

  // A key goes down on every server, and up `heldNs` later (at once for 0).
  void Press(KeySym sym, long long now, long long heldNs = kHeldNs) {
    for (const Held& h : held_)
      if (h.sym == sym) return;  // still down from before
    Send(sym, true);
    ++keys_;
    if (heldNs == 0) {
      Send(sym, false);
    } else {
      held_.push_back({sym, now + heldNs});
    }
  }

  void Send(KeySym sym, bool down) {
    for (Subject& s : subjects_) {
      XTestFakeKeyEvent(s.display, XKeysymToKeycode(s.display, sym), down ? True : False, 0);
      XFlush(s.display);
    }
    for (Watched& w : windows_) w.tainted = 2;
  }

  struct Held {
    KeySym sym;
    long long upAt;
  };
  std::vector<Subject> subjects_;
  std::vector<Watched> windows_;
  std::string name_;
  Kind kind_ = Kind::Off;
  long keys_ = 0;
  std::vector<Held> held_;
  long long lastReturnAt_ = 0, nextArrowAt_ = 0;
  long long idle_ = 0;  // the longest a game has shown nothing new, past 400 ms
  bool plateNew_ = false;
  std::mt19937 random_;
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGUSR1, OnAdvance);
  signal(SIGTERM, OnStop);
  signal(SIGINT, OnStop);
  if (argc >= 2 && std::strcmp(argv[1], "first") == 0) return First(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "watch") == 0) {
    const std::vector<std::string> stretches = Split(argv[2]);
    for (const std::string& s : stretches)
      if (s != "quiet" && s != "steered" && s != "play") {
        std::fprintf(stderr, "no stretch called %s\n", s.c_str());
        return 2;
      }
    Watch watch;
    XSetErrorHandler(IgnoreErrors);
    if (!watch.Parse(argc, argv)) {
      std::fprintf(stderr,
                   "usage: %s watch STRETCHES SEED -s NAME DISPLAY SERVER_PID FRAMEBUFFER -w game|floor PID SCALE X Y "
                   "...\n",
                   argv[0]);
      return 2;
    }
    return watch.Run(stretches, static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  }
  std::fprintf(stderr, "usage: %s first ... | watch ...\n", argv[0]);
  return 2;
}
