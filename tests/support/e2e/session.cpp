/*
 * Runs an X display for end-to-end tests and gives them ways to look at it and act on it.
 * Construction goes in a fixed order: an Xvfb server, the session's own connection to it, monitors
 * through xrandr, then openbox with a probe window that proves it manages windows. The queries
 * read window properties and pixels over that one connection, dpy_, so they need it open. Mouse
 * input and monitor set-up go through command-line tools run against the same display. Server,
 * window manager and tools log into the session's scratch folder, from which failure messages are
 * put together.
 */
#include "session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>

#include "fail.h"

// Xlib's macros clash with other headers' names: it comes after all of them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

namespace fs = std::filesystem;

namespace {

// Windows come and go while the harness looks at them: a request about a
// window that has just vanished must not end the test.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Xlib's default handler ends the process on a protocol error, and the handler is one for the
// whole process. The static initialiser therefore sets it once, however many sessions are made.
// With it in place a request on a vanished window just returns its failure value, which the
// callers below check.
void InstallErrorHandler() {
  static const bool installed = [] {
    XSetErrorHandler(IgnoreXErrors);
    return true;
  }();
  (void)installed;
}

// False makes the server create an atom it does not know yet, so the lookup also works before any
// client has used the name.
Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

std::string AtomName(Display* d, Atom a) {
  char* name = XGetAtomName(d, a);
  if (!name) return {};
  std::string result(name);
  XFree(name);
  return result;
}

// A property of 32-bit items (CARDINAL, WINDOW, ATOM); Xlib hands them over
// as longs.
std::optional<std::vector<long>> Property32(Display* d, ::Window w, const char* name, Atom type) {
  // Nothing is returned when the property is missing, has another type or is not in 32-bit items;
  // a property that is there but empty gives an empty vector. The length of 1024 counts 32-bit
  // units, so at most 1024 items are read.
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(d, w, AtomOf(d, name), 0, 1024, False, type, &actualType, &format, &count,
                                    &after, &data);
  std::optional<std::vector<long>> result;
  if (rc == Success && data && format == 32 && actualType == type) {
    // Format 32 arrives as an array of C longs, 8 bytes each on 64-bit Linux. Reading it as 32-bit
    // integers would take every value apart.
    const auto* items = reinterpret_cast<const long*>(data);
    result.emplace(items, items + count);
  }
  if (data) XFree(data);
  return result;
}

// WM_NAME as UTF-8 (empty when missing or undecodable), and the name of the
// encoding it is in.
std::string LegacyTitleOf(Display* d, ::Window w, std::string* encoding = nullptr) {
  XTextProperty name{};
  std::string title;
  if (!XGetWMName(d, w, &name)) return title;
  // The encoding is noted before decoding, so the caller learns it even when the text cannot be
  // converted.
  if (encoding) *encoding = name.encoding ? AtomName(d, name.encoding) : "";
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d, &name, &list, &count) == Success && list) {
    // The property may hold several strings separated by NULs; only a single one counts as a
    // title, anything else leaves it empty.
    if (count == 1) title = list[0];
    XFreeStringList(list);
  }
  if (name.value) XFree(name.value);
  return title;
}

// _NET_WM_NAME, which is UTF-8 whatever the locale; empty when missing.
std::string NetTitleOf(Display* d, ::Window w) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, AtomOf(d, "_NET_WM_NAME"), 0, 1024, False, AtomOf(d, "UTF8_STRING"), &actualType,
                         &format, &count, &after, &data) == Success &&
      data && format == 8) {
    // Format 8 makes count a number of bytes, so the title is taken by length and not up to a
    // terminator.
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return title;
}

// The UTF-8 name wins and WM_NAME is only the fallback. FindWindows matches on this result, so a
// window with just the old property is still found.
std::string TitleOf(Display* d, ::Window w) {
  const std::string title = NetTitleOf(d, w);
  return title.empty() ? LegacyTitleOf(d, w) : title;
}

std::vector<std::string> AtomNames(Display* d, const std::optional<std::vector<long>>& atoms) {
  std::vector<std::string> names;
  if (atoms)
    for (long a : *atoms) names.push_back(AtomName(d, static_cast<Atom>(a)));
  return names;
}

// Visits a window before its children, so parents come first in what FindWindows returns. A window
// that vanishes before its tree is read just ends that branch.
void Walk(Display* d, ::Window w, const std::function<void(::Window)>& visit) {
  visit(w);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  // The children are copied so that Xlib's list is freed before the recursion and not held at
  // every level of it.
  std::vector<::Window> list(children, children + count);
  if (children) XFree(children);
  for (::Window c : list) Walk(d, c, visit);
}

// Turns a pixel of the server's visual into 0x00RRGGBB.
struct ChannelMap {
  // Splits a channel's mask into the distance to its lowest bit and its largest value. For 0xF800
  // the loop shifts 11 times and leaves max at 31. An empty mask must return first, as the loop
  // would never find a set bit.
  explicit ChannelMap(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    max = mask;
  }
  std::uint32_t operator()(unsigned long pixel) const {
    if (!max) return 0;
    // Scales the channel to 0..255 whatever its width: with max 31, 31 gives 255 and 16 gives 16 *
    // 255 / 31 = 131. With 8 bits the value is unchanged.
    return static_cast<std::uint32_t>(((pixel >> shift) & max) * 255 / max);
  }
  int shift = 0;
  unsigned long max = 0;
};

// Tests depend on these settings: new windows take the focus, the pointer alone does not move it,
// and a click in a window focuses and raises it. One desktop and zero margins leave the whole
// screen as work area until something reserves a part.
const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

}  // namespace

XSession::XSession() : XSession(Options{}) {}

XSession::XSession(const Options& options) : dir_("quibbet-x") {
  InstallErrorHandler();
  // An attached session only borrows a display. server_ and wm_ stay empty, the options for size,
  // monitors and window manager are not used, and the destructor closes just the connection.
  if (!options.attach.empty()) {
    displayName_ = options.attach;
    dpy_ = XOpenDisplay(displayName_.c_str());
    if (!dpy_) Fail("cannot open display " + displayName_);
    return;
  }

  // The server picks a free display itself and tells us which through the
  // pipe, once it accepts connections: no guessing, no race between sessions.
  int ready[2];
  // Close-on-exec keeps both ends from leaking into child processes; the server gets the write end
  // on purpose, through passFd.
  if (pipe2(ready, O_CLOEXEC) != 0) Fail("pipe2");
  LaunchOptions server;
  // The 3 after -displayfd is the number under which the child receives passFd. With -noreset the
  // server keeps its state when its last client leaves; with -terminate it exits then.
  server.argv = {"Xvfb",    "-displayfd", "3",        "-screen", "0",
                 std::to_string(options.width) + "x" + std::to_string(options.height) + "x24",
                 "-nolisten", "tcp",      "-dpi",     "96",      "-nocursor",
                 options.endsWithLastClient ? "-terminate" : "-noreset"};
  server.stdoutPath = dir_.path() / "xvfb.out";
  server.stderrPath = dir_.path() / "xvfb.err";
  server.passFd = ready[1];
  try {
    server_ = std::make_unique<Process>(server);
  } catch (...) {
    close(ready[0]);
    close(ready[1]);
    throw;
  }
  // The parent must drop its own write end. Otherwise a server that dies before reporting would
  // leave the pipe open, and the loop below would sit out the whole timeout instead of seeing end
  // of file.
  close(ready[1]);

  std::string number;
  const auto deadline = Clock::now() + kStartTimeout;
  // The number can arrive in pieces, so only the newline shows that it is complete: "12\n" becomes
  // display ":12".
  while (number.find('\n') == std::string::npos) {
    // The time left is worked out anew on each pass, so several short reads together still keep to
    // the one deadline.
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    pollfd p{ready[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[32];
    const ssize_t got = read(ready[0], buf, sizeof buf);
    if (got <= 0) break;
    number.append(buf, static_cast<std::size_t>(got));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) Fail("Xvfb did not report a display\n" + server_->Output());
  displayName_ = ":" + number.substr(0, number.find('\n'));
  // The session's own connection would count as a client and change when the server ends. So none
  // is opened, and monitors and window manager are left out too; dpy_ stays null until Connect()
  // is called.
  if (options.endsWithLastClient) return;

  dpy_ = XOpenDisplay(displayName_.c_str());
  if (!dpy_) Fail("cannot open display " + displayName_);

  // The first monitor takes Xvfb's one output, so the server's own monitor
  // of the whole screen goes; the others are parts of the screen without one.
  // The session's connection keeps them: the server forgets them when its
  // last client leaves.
  for (std::size_t i = 0; i < options.monitors.size(); ++i) {
    const Monitor& m = options.monitors[i];
    // A leading "*" is how xrandr is told that the monitor is the primary one, so the first
    // monitor is "*M0" or "M0".
    const std::string name = (m.primary ? "*" : "") + std::string("M") + std::to_string(i);
    // The form is width/mm x height/mm + x + y. A 1280 x 720 area at 1280,0 gives
    // "1280/338x720/190+1280+0", since 1280 * 254 / 960 is 338 in whole millimetres.
    std::ostringstream geometry;
    // Physical sizes are made up: 96 pixels to the inch.
    geometry << m.area.width << "/" << m.area.width * 254 / 960 << "x" << m.area.height << "/"
             << m.area.height * 254 / 960 << "+" << m.area.x << "+" << m.area.y;
    if (const auto failed = RunTool({"xrandr", "--setmonitor", name, geometry.str(), i == 0 ? "screen" : "none"}))
      Fail("xrandr --setmonitor " + name + " " + geometry.str() + " failed: " + *failed);
  }

  // The screen's size is given with it: alone, xrandr would shrink the
  // screen to nothing with the output, which the server refuses.
  if (options.noMonitor) {
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    if (const auto failed = RunTool({"xrandr", "--fb", size, "--output", "screen", "--off"}))
      Fail("xrandr --output screen --off failed: " + *failed);
  }

  // Without a window manager nothing frames or places windows, and WorkArea() falls back to the
  // whole screen.
  if (!options.windowManager) return;
  support::WriteBytes(dir_.path() / "rc.xml", kOpenboxConfig);
  LaunchOptions wm;
  wm.argv = {"openbox", "--config-file", (dir_.path() / "rc.xml").string(), "--sm-disable"};
  const std::string home = dir_.path().string();
  // Every folder openbox might read settings from or write to points into the scratch folder, so
  // the user's own configuration cannot change how windows behave.
  wm.env = {{"DISPLAY", displayName_},   {"HOME", home},          {"XDG_CONFIG_HOME", home},
            {"XDG_CACHE_HOME", home},    {"XDG_DATA_HOME", home}, {"XDG_CONFIG_DIRS", home}};
  wm.unsetEnv = {"XAUTHORITY", "SESSION_MANAGER"};
  wm.stdoutPath = dir_.path() / "openbox.out";
  wm.stderrPath = dir_.path() / "openbox.err";
  wm_ = std::make_unique<Process>(wm);

  // A window manager is ready when the root names a check window that names
  // itself back, and the work area it computes is published.
  const ::Window root = DefaultRootWindow(dpy_);
  const bool up = WaitUntil(
      [&] {
        // Properties on the root can outlast the process that set them, so a window manager that
        // has ended never counts as up.
        if (!wm_->Running()) return false;
        const auto check = Property32(dpy_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        if (!check || check->size() != 1) return false;
        const auto self = Property32(dpy_, static_cast<::Window>((*check)[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return self && self->size() == 1 && (*self)[0] == (*check)[0] &&
               Property32(dpy_, root, "_NET_WORKAREA", XA_CARDINAL).has_value();
      },
      kStartTimeout, 10ms);
  if (!up) Fail("openbox did not come up on " + displayName_ + "\n" + Logs());

  // It names itself before it handles its first map request, and a window
  // mapped in between is never managed. A probe window, mapped again until
  // the window manager lists it, shows that it has really started.
  const ::Window probe = XCreateSimpleWindow(dpy_, root, 0, 0, 1, 1, 0, 0, 0);
  auto listed = [&] {
    const auto clients = Property32(dpy_, root, "_NET_CLIENT_LIST", XA_WINDOW);
    return clients && std::find(clients->begin(), clients->end(), static_cast<long>(probe)) != clients->end();
  };
  bool managed = false;
  const auto managedBy = Clock::now() + kStartTimeout;
  // Each round unmaps and maps the probe again, because a map request made too early is lost for
  // good. Half a second is given for it to appear in the client list before the next try.
  while (!managed && Clock::now() < managedBy) {
    XUnmapWindow(dpy_, probe);
    XMapWindow(dpy_, probe);
    XFlush(dpy_);
    managed = WaitUntil(listed, 500ms);
  }
  XDestroyWindow(dpy_, probe);
  XFlush(dpy_);
  // Waiting until the probe has left the client list keeps it out of what ClientStacking() and the
  // tests see afterwards.
  if (!managed || !WaitUntil([&] { return !listed(); }))
    Fail("openbox does not manage windows on " + displayName_ + "\n" + Logs());
}

// The session's own windows and connection go first, then the window manager, and the server they
// both depend on last.
XSession::~XSession() {
  if (dpy_) {
    for (WindowId w : own_) XDestroyWindow(dpy_, w);
    XCloseDisplay(dpy_);
  }
  wm_.reset();
  server_.reset();
}

// The connection is closed before the server is killed, because Xlib ends the whole process when a
// connection in use breaks. Clearing own_ and dpy_ keeps the destructor from touching them again.
// The Process objects stay, so ServerPid() still answers. Calls that use dpy_ are not allowed
// after this.
void XSession::KillServer() {
  if (dpy_) {
    for (WindowId w : own_) XDestroyWindow(dpy_, w);
    own_.clear();
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }
  if (server_) server_->Kill();
  if (wm_) wm_->Kill();
}

pid_t XSession::ServerPid() const { return server_ ? server_->Pid() : 0; }

bool XSession::ServerProcessRunning() const { return server_ && server_->Running(); }

// Opens the connection only if there is none, so calling it again is harmless. It reports failure
// instead of throwing, which suits a server that may already be gone.
bool XSession::Connect() {
  if (!dpy_) dpy_ = XOpenDisplay(displayName_.c_str());
  return dpy_ != nullptr;
}

int XSession::ScreenWidth() const { return DisplayWidth(dpy_, DefaultScreen(dpy_)); }
int XSession::ScreenHeight() const { return DisplayHeight(dpy_, DefaultScreen(dpy_)); }

// The property holds x, y, width and height for each desktop in turn; the first four are desktop
// 0, the only one the configuration above has.
Rect XSession::WorkArea() const {
  const auto area = Property32(dpy_, DefaultRootWindow(dpy_), "_NET_WORKAREA", XA_CARDINAL);
  if (!area || area->size() < 4) return {0, 0, ScreenWidth(), ScreenHeight()};
  return {static_cast<int>((*area)[0]), static_cast<int>((*area)[1]), static_cast<int>((*area)[2]),
          static_cast<int>((*area)[3])};
}

std::map<std::string, std::string> XSession::Env() const {
  return {{"DISPLAY", displayName_}, {"QT_QPA_PLATFORM", "xcb"}};
}

std::unique_ptr<Process> XSession::Launch(const fs::path& program, const fs::path& logDir,
                                          const std::map<std::string, std::string>& extraEnv,
                                          const std::vector<std::string>& args,
                                          const std::vector<std::string>& wrapper,
                                          const std::vector<std::string>& unsetEnv) {
  LaunchOptions o;
  // A wrapper comes first and receives the program and its arguments as its own; with an empty
  // wrapper the program itself is argv[0].
  o.argv = wrapper;
  o.argv.push_back(program.string());
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = Env();
  // A private runtime folder (mkdtemp makes it 0700, as Qt wants it).
  o.env["XDG_RUNTIME_DIR"] = logDir.string();
  // Set last, so a test can override DISPLAY, the Qt platform and the runtime folder.
  for (const auto& [k, v] : extraEnv) o.env[k] = v;
  // Nothing of the desktop the tests were started from may leak in.
  o.unsetEnv = {"XAUTHORITY", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "SESSION_MANAGER",
                "DBUS_SESSION_BUS_ADDRESS"};
  for (const auto& name : unsetEnv) {
    // A name to unset must also leave the variables set above, or they would put it back. One the
    // test gives a value in extraEnv stays in o.env: unsetting then only drops the inherited
    // value.
    if (!extraEnv.count(name)) o.env.erase(name);
    o.unsetEnv.push_back(name);
  }
  o.workingDir = logDir;
  // The logs take the program's name without extension, so two launches of one program with the
  // same folder share their log paths.
  const std::string stem = program.stem().string();
  o.stdoutPath = logDir / (stem + ".stdout");
  o.stderrPath = logDir / (stem + ".stderr");
  return std::make_unique<Process>(o);
}

std::vector<WindowId> XSession::FindWindows(const WindowQuery& query) const {
  std::vector<WindowId> found;
  Walk(dpy_, DefaultRootWindow(dpy_), [&](::Window w) {
    if (TitleOf(dpy_, w) != query.title) return;
    if (query.pid) {
      // A window without _NET_WM_PID never matches a query that asks for a process.
      const auto pid = Property32(dpy_, w, "_NET_WM_PID", XA_CARDINAL);
      if (!pid || pid->empty() || (*pid)[0] != *query.pid) return;
    }
    if (query.viewable) {
      XWindowAttributes a;
      // IsViewable requires all ancestors to be mapped too, so a window inside a frame that is not
      // yet shown does not count.
      if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) return;
    }
    found.push_back(w);
  });
  return found;
}

std::optional<WindowId> XSession::WaitForWindow(const WindowQuery& query, Millis timeout) const {
  std::optional<WindowId> found;
  WaitUntil(
      [&] {
        const auto all = FindWindows(query);
        // With several matches the first in tree order is taken.
        if (!all.empty()) found = all.front();
        return found.has_value();
      },
      timeout, 20ms);
  return found;
}

WindowInfo XSession::Describe(WindowId window) const {
  WindowInfo info;
  info.id = window;
  const ::Window root = DefaultRootWindow(dpy_);
  XWindowAttributes a;
  // A window that is gone gives a WindowInfo with only its id set, so callers that poll see
  // default values and not an error.
  if (!XGetWindowAttributes(dpy_, window, &a)) return info;
  info.title = TitleOf(dpy_, window);
  info.netTitle = NetTitleOf(dpy_, window);
  info.legacyTitle = LegacyTitleOf(dpy_, window, &info.legacyEncoding);
  if (const auto pid = Property32(dpy_, window, "_NET_WM_PID", XA_CARDINAL); pid && !pid->empty())
    info.pid = static_cast<pid_t>((*pid)[0]);
  int rx = 0, ry = 0;
  ::Window child = 0;
  // The position in the attributes is relative to the parent, which is the window manager's frame
  // once the window is managed. Translating the window's origin gives its place on the screen.
  XTranslateCoordinates(dpy_, window, root, 0, 0, &rx, &ry, &child);
  info.geometry = {rx, ry, a.width, a.height};
  info.viewable = a.map_state == IsViewable;
  info.overrideRedirect = a.override_redirect;
  info.netWmState = AtomNames(dpy_, Property32(dpy_, window, "_NET_WM_STATE", XA_ATOM));
  info.windowType = AtomNames(dpy_, Property32(dpy_, window, "_NET_WM_WINDOW_TYPE", XA_ATOM));
  info.frameExtents = Property32(dpy_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);

  ::Window w = window;
  // Climbs until the parent is the root; the window reached is the outermost frame. Without a
  // window manager that is the window itself.
  for (;;) {
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, w, &r, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    w = parent;
  }
  info.frame = w;
  XWindowAttributes fa;
  if (XGetWindowAttributes(dpy_, w, &fa)) {
    int fx = 0, fy = 0;
    XTranslateCoordinates(dpy_, w, root, 0, 0, &fx, &fy, &child);
    // The translated origin lies inside the border, so the border is taken off the position and
    // added twice to the size: fx 12, width 100 and border 2 give x 10 and width 104.
    info.frameGeometry = {fx - fa.border_width, fy - fa.border_width, fa.width + 2 * fa.border_width,
                          fa.height + 2 * fa.border_width};
  }
  return info;
}

// The list runs from the bottom window to the top one, and is empty when no window manager
// publishes it.
std::vector<WindowId> XSession::ClientStacking() const {
  std::vector<WindowId> list;
  if (const auto s = Property32(dpy_, DefaultRootWindow(dpy_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
    for (long w : *s) list.push_back(static_cast<WindowId>(w));
  return list;
}

WindowId XSession::ActiveWindow() const {
  const auto a = Property32(dpy_, DefaultRootWindow(dpy_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return a && !a->empty() ? static_cast<WindowId>((*a)[0]) : 0;
}

// The result need not be a window: X also reports None (0) or PointerRoot (1) here.
WindowId XSession::FocusedWindow() const {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

namespace {

// Takes ownership of the image and destroys it. Pixels are stored row by row from the top left of
// the area, as 0x00RRGGBB whatever the visual's masks are.
Capture ToCapture(XImage* image, const Rect& area) {
  const ChannelMap red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
  Capture c;
  c.area = area;
  c.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      c.pixels.push_back(red(p) << 16 | green(p) << 8 | blue(p));
    }
  XDestroyImage(image);
  return c;
}

}  // namespace

// Reads from the root window, so the capture shows what is on the screen there, including other
// windows lying over the one of interest.
Capture XSession::Grab(const Rect& area) const {
  XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (!image) {
    std::ostringstream what;
    what << "XGetImage of " << area << " failed (it must lie on the screen)";
    Fail(what.str());
  }
  return ToCapture(image, area);
}

// The area starts at 0,0 because the capture is in the window's own coordinates and not the
// screen's.
Capture XSession::GrabWindow(WindowId window) const {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy_, window, &a)) Fail("no window to grab");
  XImage* image =
      XGetImage(dpy_, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) Fail("XGetImage of a window failed");
  return ToCapture(image, {0, 0, a.width, a.height});
}

// The picture counts as settled when two captures in a row are equal. At the deadline nothing is
// returned, so a picture that keeps changing can be told from a still one.
std::optional<Capture> XSession::GrabSettled(const Rect& area, Millis timeout) const {
  std::optional<Capture> settled;
  Capture last = Grab(area);
  WaitUntil(
      [&] {
        Capture next = Grab(area);
        if (next.pixels == last.pixels) {
          settled = std::move(next);
          return true;
        }
        last = std::move(next);
        return false;
      },
      timeout, 15ms);
  return settled;
}

bool XSession::KeyIsDown(const std::string& keysym) const {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
  if (!code) Fail("no key code for keysym '" + keysym + "'");
  char keys[32];
  XQueryKeymap(dpy_, keys);
  // The keymap has one bit for each of 256 key codes: code 36 is bit 4 of byte 4.
  return (keys[code / 8] >> (code % 8)) & 1;
}

bool XSession::Ping(WindowId window, Millis timeout) const {
  // A connection of its own, so that the answer is not read by, or mixed
  // into, anything else the session does.
  Display* d = XOpenDisplay(displayName_.c_str());
  if (!d) return false;
  const ::Window root = DefaultRootWindow(d);
  // The answer goes to the root window, to those who listen for its own changes.
  XSelectInput(d, root, StructureNotifyMask);
  const Atom protocols = AtomOf(d, "WM_PROTOCOLS"), ping = AtomOf(d, "_NET_WM_PING");
  static long serial = 0;
  const long token = ++serial;  // the answer carries it back
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(ping);
  // This is the timestamp field of the ping. A number that grows with each call lets a late answer
  // to an earlier ping be told from this one.
  ev.xclient.data.l[1] = token;
  ev.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d, window, False, NoEventMask, &ev);
  XFlush(d);
  const bool answered = WaitUntil(
      [&] {
        while (XPending(d)) {
          XEvent in;
          XNextEvent(d, &in);
          if (in.type == ClientMessage && in.xclient.message_type == protocols &&
              static_cast<Atom>(in.xclient.data.l[0]) == ping && in.xclient.data.l[1] == token &&
              static_cast<WindowId>(in.xclient.data.l[2]) == window)
            return true;
        }
        return false;
      },
      timeout, 5ms);
  XCloseDisplay(d);
  return answered;
}

// Makes a dock window of the session's own along the bottom edge, so that the window manager keeps
// that strip free. It needs a running window manager and a work area that was the full height
// before: with 240 rows and 30 pixels it waits for 210. The strut lasts until the session destroys
// own_.
void XSession::ReserveBottomStrut(int pixels) {
  const int w = ScreenWidth(), h = ScreenHeight();
  const ::Window root = DefaultRootWindow(dpy_);
  const ::Window dock = XCreateSimpleWindow(dpy_, root, 0, h - pixels, static_cast<unsigned>(w),
                                            static_cast<unsigned>(pixels), 0, 0, 0);
  own_.push_back(dock);
  // Held in a long because Xlib reads format 32 data as longs, the same layout Property32 gets
  // back.
  const long type = static_cast<long>(AtomOf(dpy_, "_NET_WM_WINDOW_TYPE_DOCK"));
  XChangeProperty(dpy_, dock, AtomOf(dpy_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  const long strut[4] = {0, 0, 0, pixels};
  XChangeProperty(dpy_, dock, AtomOf(dpy_, "_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  // The first four values are left, right, top and bottom; the last two are where the bottom strut
  // starts and ends, here the full width from 0 to w - 1.
  const long partial[12] = {0, 0, 0, pixels, 0, 0, 0, 0, 0, 0, 0, w - 1};
  XChangeProperty(dpy_, dock, AtomOf(dpy_, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(partial), 12);
  XStoreName(dpy_, dock, "Strut");
  XMapWindow(dpy_, dock);
  XFlush(dpy_);
  if (!WaitUntil([&] { return WorkArea().height == h - pixels; })) {
    std::ostringstream what;
    const WindowInfo info = Describe(dock);
    const auto clients = Property32(dpy_, root, "_NET_CLIENT_LIST", XA_WINDOW);
    what << "the window manager did not shrink the work area " << WorkArea() << " for a strut of " << pixels
         << ": " << info << ", " << (clients ? clients->size() : 0) << " clients";
    Fail(what.str());
  }
}

// The result is the failure: nothing means the tool ended with success, and a string says what
// went wrong along with its output. argv must name a tool, as at(0) throws on an empty list.
std::optional<std::string> XSession::RunTool(std::vector<std::string> argv) const {
  LaunchOptions o;
  // Copied before argv is moved from, since the log files are named after it. That gives the
  // "xrandr.err" which Logs() looks for.
  const std::string tool = argv.at(0);
  o.argv = std::move(argv);
  o.env = {{"DISPLAY", displayName_}};
  o.unsetEnv = {"XAUTHORITY"};
  o.stdoutPath = dir_.path() / (tool + ".out");
  o.stderrPath = dir_.path() / (tool + ".err");
  Process p(o);
  const auto status = p.WaitForExit(kWaitTimeout);
  if (status && status->Ok()) return std::nullopt;
  return (status ? e2e::Describe(*status) : std::string("did not finish")) + "\n" + p.Output();
}

// Turns RunTool's result round to true for success, and prints the failed command so that a test
// which only checks the bool still leaves a trace.
bool XSession::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto failed = RunTool(argv);
  if (!failed) return true;
  std::cerr << "xdotool";
  for (const auto& a : args) std::cerr << " " << a;
  std::cerr << ": " << *failed;
  return false;
}

bool XSession::MouseMove(int rootX, int rootY) const {
  // xdotool's --sync waits for the pointer to move, which it never does when
  // it already stands at the target.
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // XQueryPointer is false when the pointer is on another screen; the move is then made whatever
  // the coordinates say.
  if (XQueryPointer(Dpy(), DefaultRootWindow(Dpy()), &root, &child, &rx, &ry, &wx, &wy, &mask) && rx == rootX &&
      ry == rootY) {
    return true;
  }
  return Xdotool({"mousemove", "--sync", std::to_string(rootX), std::to_string(rootY)});
}

bool XSession::DoubleClick(int button) const {
  return Xdotool({"click", "--repeat", "2", "--delay", "60", std::to_string(button)});
}

std::string XSession::Logs() const {
  std::string logs = "--- X session " + displayName_ + " in " + dir_.path().string() + "\n";
  for (const char* name : {"xvfb.err", "xrandr.err", "openbox.out", "openbox.err"}) {
    const fs::path p = dir_.path() / name;
    // Which logs exist depends on how far the session got and what it ran, so missing ones are
    // skipped. This makes it usable from failures halfway through the constructor.
    if (fs::exists(p)) logs += std::string("--- ") + name + "\n" + support::ReadBytes(p);
  }
  return logs;
}

// Compares each reading with the one before, about 50 ms apart, for the client area, the frame or
// both. At the deadline it returns the latest reading without saying that the window was still
// moving.
WindowInfo XSession::WaitUntilStill(WindowId window, Still what, Millis timeout) const {
  auto same = [what](const WindowInfo& a, const WindowInfo& b) {
    const bool client = a.geometry == b.geometry, frame = a.frameGeometry == b.frameGeometry;
    return what == Still::Client ? client : what == Still::Frame ? frame : client && frame;
  };
  WindowInfo last = Describe(window);
  WaitUntil([&] {
    const WindowInfo next = Describe(window);
    const bool still = same(next, last);
    last = next;
    return still;
  }, timeout, 50ms);
  return last;
}

}  // namespace e2e
