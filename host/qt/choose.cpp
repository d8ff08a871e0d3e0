#include "host/qt/choose.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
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

namespace host::qt {
namespace {

// A display that has not answered by then is taken for one that never will:
// the toolkit would wait for it for ever.
constexpr auto kAnswerWithin = std::chrono::milliseconds(750);

std::string g_program;

void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", g_program.c_str(), line.c_str()); }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A toolkit option from the command line ("-name value", or "--name value"),
// read as the toolkit reads it.
std::optional<std::string> ToolkitOption(int argc, char** argv, std::string_view name) {
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) arg.remove_prefix(1);
    if (arg == name) return std::string(argv[i + 1]);
  }
  return std::nullopt;
}

enum class Answer { Opened, Refused, Silent };

// The check's connection, kept until the toolkit has made its own: a server
// with no other client resets when its last client leaves (a bare X server
// does, and so does one started by xinit), and the toolkit's connection
// would then wait for the server to start afresh, its keyboard compiled
// again, or find it gone where it ends at a reset.
xcb_connection_t* g_check = nullptr;

// The toolkit waits as long as it takes for the server's first reply; a
// server that accepts the connection and never replies (stopped, say) must
// not hang the program, so an opening is watched from here first. Only the
// connection's setup is asked for: the toolkit makes its own connection
// straight after, and this one is on the way to the first frame.
Answer OpenX(const std::string& name) {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, opened = false, abandoned = false;
    xcb_connection_t* kept = nullptr;
  };
  auto state = std::make_shared<State>();
  std::thread([state, name] {
    xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
    const bool opened = xcb_connection_has_error(c) == 0;
    std::lock_guard lock(state->m);
    if (opened && !state->abandoned) {
      state->kept = c;
    } else {
      xcb_disconnect(c);
    }
    state->done = true;
    state->opened = opened;
    state->cv.notify_all();
  }).detach();
  std::unique_lock lock(state->m);
  if (!state->cv.wait_for(lock, kAnswerWithin, [&] { return state->done; })) {
    state->abandoned = true;
    return Answer::Silent;
  }
  if (!state->opened) return Answer::Refused;
  g_check = state->kept;
  return Answer::Opened;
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

bool ChooseWindowSystem(int argc, char** argv, const std::string& who) {
  g_program = who;
  if (argc > 0 && argv[0] && *argv[0]) {
    const std::string_view self = argv[0];
    g_program = std::string(self.substr(self.find_last_of('/') + 1));
  }
  std::string platform = ToolkitOption(argc, argv, "-platform").value_or(Env("QT_QPA_PLATFORM"));
  const std::string x = ToolkitOption(argc, argv, "-display").value_or(Env("DISPLAY"));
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
    return Opened(OpenX(x), "display " + x);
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
