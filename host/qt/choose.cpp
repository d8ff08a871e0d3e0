#include "host/qt/choose.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <xcb/xcb.h>

#include "host/host.h"
#include "host/posix/start_watch.h"
#include "host/x11/keys.h"

namespace host::qt {
namespace {

// A display that has not answered by then is taken for one that never will:
// the toolkit would wait for it for ever.
constexpr auto kAnswerWithin = std::chrono::milliseconds(750);

std::string g_program;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

enum class Answer { Opened, Refused, Silent, NoScreen };

struct XOpening {
  Answer answer = Answer::Refused;
  int screen = 0;  // the screen the name asks for
  // Opened: the connection, left open for the watch over the toolkit's start.
  xcb_connection_t* connection = nullptr;
};

// The check's connection, kept until the toolkit has made its own (and
// watched meanwhile, WatchTheToolkitStart, to tell whether the server is
// still there), then handed to the keys or closed: a server
// with no other client resets when its last client leaves (a bare X server
// does, and so does one started by xinit), and the toolkit's connection
// would then wait for the server to start afresh, its keyboard compiled
// again, or find it gone where it ends at a reset.
xcb_connection_t* g_check = nullptr;

// The toolkit waits as long as it takes for the server's first reply; a
// server that accepts the connection and never replies (stopped, say) must
// not hang the program, so an opening is watched from here first. Only the
// connection's setup is asked for: the toolkit makes its own connection
// straight after, and this one is on the way to the first frame. The toolkit
// aborts on a screen the server does not have (":0.1" with screen 0 alone):
// the setup's list of screens says so first.
XOpening OpenX(const std::string& name) {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, abandoned = false;
    XOpening opening;
  };
  auto state = std::make_shared<State>();
  std::thread([state, name] {
    XOpening o;
    xcb_connection_t* c = xcb_connect(name.c_str(), &o.screen);
    if (xcb_connection_has_error(c) == 0)
      o.answer = o.screen >= 0 && o.screen < xcb_setup_roots_length(xcb_get_setup(c)) ? Answer::Opened
                                                                                    : Answer::NoScreen;
    std::lock_guard lock(state->m);
    if (o.answer == Answer::Opened && !state->abandoned) {
      // The connection goes on to the keys, whose first question is answered
      // while the toolkit starts.
      x11::PrepareKeyFeedConnection(c);
      o.connection = c;
    } else {
      xcb_disconnect(c);
    }
    state->done = true;
    state->opening = o;
    state->cv.notify_all();
  }).detach();
  std::unique_lock lock(state->m);
  if (!state->cv.wait_for(lock, kAnswerWithin, [&] { return state->done; })) {
    state->abandoned = true;
    return {Answer::Silent};
  }
  return state->opening;
}

// The toolkit's start-up on X11 talks to the server at length, and a server
// that goes away meanwhile ends it in whichever way the toolkit meets the
// loss. Until the host's own handling of a lost display takes over
// (EndStartWatch), such an end is told in one line naming the display, with
// status 1.
void WatchTheToolkitStart(xcb_connection_t* connection, const std::string& display) {
  g_check = connection;
  posix::WatchStart(xcb_get_file_descriptor(connection),
                    g_program + ": cannot open display " + display + ": it went away during the start\n",
                    kFatalExitCode);
}

// The compositor's socket, asked for one round trip (wl_display.sync): the
// protocol has no greeting of its own to wait for.
Answer OpenWayland(const std::string& name) {
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return Answer::Refused;
    path = runtime + "/" + path;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return Answer::Refused;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Answer::Refused;
  Answer answer = Answer::Refused;
  // Object 1 (the display), request 0 (sync), 12 bytes, new callback id 2.
  const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync)) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(kAnswerWithin.count()));
    char reply[64];
    if (ready == 0) {
      answer = Answer::Silent;
    } else if (ready > 0 && recv(fd, reply, sizeof reply, 0) > 0) {
      answer = Answer::Opened;
    }
  }
  close(fd);
  return answer;
}

bool Opened(Answer answer, const std::string& what) {
  if (answer == Answer::Opened) return true;
  Say("cannot open " + what + (answer == Answer::Silent ? ": it does not answer" : ""));
  return false;
}

}  // namespace

void EndStartWatch() { posix::EndStartWatch(); }

void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", g_program.c_str(), line.c_str()); }

void IgnoreOddScaleFactor() {
  const char* value = std::getenv("QT_SCALE_FACTOR");
  if (!value || !*value) return;
  // Read before the toolkit sets the user's locale: a point is the decimal
  // point, as the toolkit reads it.
  char* end = nullptr;
  const double factor = std::strtod(value, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end != value && *end == '\0' && std::isfinite(factor) && factor >= 1) return;
  std::string shown;
  for (const char* c = value; *c && shown.size() < 40; ++c) shown += *c >= ' ' && *c <= '~' ? *c : '?';
  Say("QT_SCALE_FACTOR=" + shown + " is left aside: a scale factor is a finite number, at least 1");
  unsetenv("QT_SCALE_FACTOR");
}

void CloseDisplayCheck() {
  if (g_check) xcb_disconnect(g_check);
  g_check = nullptr;
}

xcb_connection_t* TakeDisplayCheck() { return std::exchange(g_check, nullptr); }

void ChooseEventLoop() { setenv("QT_NO_GLIB", "1", 0); }

void LoadNoInputMethod() { setenv("QT_IM_MODULE", "none", 1); }

void StartNoSessionBus() {
  if (!Env("DBUS_SESSION_BUS_ADDRESS").empty()) return;
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (!runtime.empty() && stat((runtime + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return;
  // An address of no known kind: D-Bus reports the bus missing at once,
  // instead of running dbus-launch (and whatever it starts) on the way to
  // the first frame.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

std::string Speaker(int argc, char** argv, const std::string& name) {
  if (argc <= 0 || !argv[0] || !*argv[0]) return name;
  const std::string_view self = argv[0];
  return std::string(self.substr(self.find_last_of('/') + 1));
}

std::optional<std::string> TakeWindowSystemOptions(int& argc, char** argv) {
  std::optional<std::string> platformFrom;
  int kept = 1;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") options = false;
    if (!options || arg.size() < 2 || arg[0] != '-') {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string_view spelled = arg;
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const char* variable = name == "display" ? "DISPLAY" : name == "platform" ? "QT_QPA_PLATFORM" : nullptr;
    // Without its value an option is the toolkit's to report.
    if (!variable || (eq == std::string_view::npos && i + 1 >= argc)) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string value = eq != std::string_view::npos ? std::string(arg.substr(eq + 1)) : std::string(argv[++i]);
    setenv(variable, value.c_str(), 1);
    if (name == "platform") platformFrom = std::string(spelled.substr(0, spelled.find('=')));
  }
  argc = kept;
  argv[argc] = nullptr;
  return platformFrom;
}

bool ChooseWindowSystem(const std::string& who) {
  g_program = who;
  std::string platform = Env("QT_QPA_PLATFORM");
  const std::string x = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  // A socket handed over by whoever started the program needs no opening.
  const bool handedOver = !Env("WAYLAND_SOCKET").empty();
  if (platform.empty()) {
    if (!x.empty()) {
      platform = "xcb";
      if (!wayland.empty() || handedOver)
        Say("a Wayland session: running on XWayland (display " + x +
            ") for the window's place, always-on-top and the global keys, which are seen while an X11 window has "
            "the focus");
    } else if (!wayland.empty() || handedOver) {
      platform = "wayland";
    } else {
      Say("cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
      return false;
    }
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
  // Only a single platform is checked here; a list is the toolkit's to try.
  const std::string_view name = std::string_view(platform).substr(0, platform.find(':'));
  if (name == "xcb") {
    if (x.empty()) {
      Say("cannot open an X display: DISPLAY is not set");
      return false;
    }
    const XOpening opening = OpenX(x);
    if (opening.answer == Answer::NoScreen) {
      Say("cannot open display " + x + ": it has no screen " + std::to_string(opening.screen));
      return false;
    }
    if (!Opened(opening.answer, "display " + x)) return false;
    WatchTheToolkitStart(opening.connection, x);
    return true;
  }
  if (name == "wayland") {
    const std::string socket = wayland.empty() ? "wayland-0" : wayland;
    if (!handedOver && !Opened(OpenWayland(socket), "Wayland display " + socket)) return false;
    Say("Wayland without XWayland: the compositor places the window (the stored place is not used) and does not "
        "keep it on top, and keys reach the game only while its window has the focus");
  }
  return true;
}

}  // namespace host::qt
