// The game in a Wayland session, under a weston of the test's own. With an X
// display beside the Wayland one it runs on XWayland, which is X11 with the
// global keys; with Wayland alone it runs on Wayland, where only the
// compositor places and moves windows and keys come with the focus.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e.h"
#include "game_frame.h"
#include "support/files.h"

// Xlib's macros clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using namespace e2e::game;

// A weston with its Wayland socket in a runtime folder of its own.
class Weston {
 public:
  explicit Weston(const std::vector<std::string>& backend, const std::map<std::string, std::string>& env = {}) {
    static int count = 0;
    socket_ = "quibbet-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    LaunchOptions o;
    o.argv = {"weston", "--socket=" + socket_, "--idle-time=0"};
    o.argv.insert(o.argv.end(), backend.begin(), backend.end());
    o.env = env;
    // Its own folders: no weston.ini of the user's, a runtime folder of 0700.
    o.env["XDG_RUNTIME_DIR"] = dir_.path().string();
    o.env["XDG_CONFIG_HOME"] = dir_.path().string();
    o.unsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY"};
    if (!env.count("DISPLAY")) o.unsetEnv.push_back("DISPLAY");
    o.workingDir = dir_.path();
    o.stdoutPath = dir_.path() / "weston.out";
    o.stderrPath = dir_.path() / "weston.err";
    process_ = std::make_unique<Process>(o);
  }

  // Whether the compositor takes clients, or has ended.
  ::testing::AssertionResult Up() {
    if (WaitUntil([&] { return fs::exists(dir_.path() / socket_) || !process_->Running(); }, kStartTimeout) &&
        process_->Running())
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "weston did not come up\n" << process_->Output();
  }
  // The display of its XWayland, once it says where it listens.
  std::optional<std::string> XDisplay() {
    std::optional<std::string> found;
    WaitUntil(
        [&] {
          std::smatch m;
          const std::string log = process_->Stderr() + process_->Stdout();
          if (std::regex_search(log, m, std::regex("xserver listening on display (:[0-9]+)"))) found = m[1];
          return found.has_value() || !process_->Running();
        },
        kStartTimeout);
    return found;
  }

  const std::string& Socket() const { return socket_; }
  const fs::path& RuntimeDir() const { return dir_.path(); }
  std::string Output() const { return process_->Output(); }

 private:
  support::ScratchDir dir_{"quibbet-weston"};
  std::string socket_;
  std::unique_ptr<Process> process_;
};

// The game as a Wayland session starts it: QT_QPA_PLATFORM is not set.
std::unique_ptr<Process> StartInSession(const ProgramCopy& copy, const Weston& weston,
                                        const std::optional<std::string>& display) {
  LaunchOptions o;
  o.argv = {copy.Executable().string()};
  o.env = {{"WAYLAND_DISPLAY", weston.Socket()}, {"XDG_RUNTIME_DIR", weston.RuntimeDir().string()}};
  o.unsetEnv = {"QT_QPA_PLATFORM", "XAUTHORITY", "WAYLAND_SOCKET", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "SESSION_MANAGER"};
  if (display) {
    o.env["DISPLAY"] = *display;
  } else {
    o.unsetEnv.push_back("DISPLAY");
  }
  o.workingDir = copy.Folder();
  o.stdoutPath = copy.LogPath("game.out");
  o.stderrPath = copy.LogPath("game.err");
  return std::make_unique<Process>(o);
}

// Waits for the game's one line on standard error and returns it.
::testing::AssertionResult SaysOneLine(Process& game, const std::string& about, std::string& line) {
  const bool said = WaitUntil([&] { return game.Stderr().find('\n') != std::string::npos || !game.Running(); });
  line = game.Stderr();
  if (!said || !game.Running()) return ::testing::AssertionFailure() << "no line, or the game ended\n" << game.Output();
  if (line.find(about) == std::string::npos || line.find('\n') != line.size() - 1)
    return ::testing::AssertionFailure() << "not one line about " << about << ": " << line;
  return ::testing::AssertionSuccess();
}

std::vector<std::string> AtomNames(Display* d, ::Window w, const char* property) {
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1024, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(d, atoms[i]);
      names.emplace_back(name ? name : "");
      if (name) XFree(name);
    }
  }
  if (data) XFree(data);
  return names;
}

// Weston's headless backend has no seat: no keys, no pointer, and its
// XWayland window manager then keeps the X focus on no window whatever an X
// client asks. Its X11 backend, on an X server of the test's own, has both:
// the keys and the pointer xdotool gives that server reach the compositor's
// window and go on to the client that has the focus, Wayland or X11.
class Session : public XSessionTest {
 protected:
  static constexpr Rect kOutput{0, 0, 640, 480};
  XSession::Options SessionOptions() const override { return {.width = 800, .height = 600, .windowManager = false}; }

  ::testing::AssertionResult StartWeston(bool xwayland) {
    std::vector<std::string> args{"--backend=x11-backend.so", "--use-pixman", "--width=640", "--height=480"};
    if (xwayland) args.push_back("--xwayland");
    weston_ = std::make_unique<Weston>(args, std::map<std::string, std::string>{{"DISPLAY", X().DisplayName()}});
    if (auto up = weston_->Up(); !up) return up;
    const auto output = X().WaitForWindow({.title = "Weston Compositor - screen0", .pid = std::nullopt}, kStartTimeout);
    if (!output || X().Describe(*output).geometry != kOutput)
      return ::testing::AssertionFailure() << "weston showed no output window at " << kOutput << "\n"
                                           << weston_->Output();
    return ::testing::AssertionSuccess();
  }

  // The compositor follows the pointer only once the pointer has come into
  // its window; keys go to the window the pointer is in.
  ::testing::AssertionResult PointerInto(int x, int y) {
    if (X().MouseMove(kOutput.width + 50, kOutput.height + 50) && X().MouseMove(x, y))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xdotool could not move the pointer";
  }

  // The display of weston's XWayland, once its window manager is up: it
  // names itself on the root.
  std::optional<std::string> XWaylandUp() {
    const auto display = weston_->XDisplay();
    if (!display) return std::nullopt;
    Display* d = XOpenDisplay(display->c_str());
    if (!d) return std::nullopt;
    const bool named = WaitUntil([&] {
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      const bool one = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       count == 1;
      if (data) XFree(data);
      return one;
    }, kStartTimeout);
    XCloseDisplay(d);
    return named ? display : std::nullopt;
  }

  // Where the game's 32 x 32 window shows in the compositor's output, found
  // by the first frame's pixels.
  std::optional<Rect> FindFirstFrame() {
    const Capture c = X().Grab(kOutput);
    for (int y = 0; y + kSize <= kOutput.height; ++y)
      for (int x = 0; x + kSize <= kOutput.width; ++x) {
        if (c.At(x + 1, y + 1) != kSilver || c.At(x, y) != kGrey) continue;
        Capture part;
        part.area = {0, 0, kSize, kSize};
        for (int py = 0; py < kSize; ++py)
          for (int px = 0; px < kSize; ++px) part.pixels.push_back(c.At(x + px, y + py));
        if (FirstFrameMismatches(part, {0, 0, kSize, kSize}, kPlate).empty()) return Rect{x, y, kSize, kSize};
      }
    return std::nullopt;
  }

  void TearDown() override {
    if (HasFailure() && weston_) std::cerr << weston_->Output();
    weston_.reset();
    XSessionTest::TearDown();
  }

  std::unique_ptr<Weston> weston_;
};

// ---------------------------------------------------------------- XWayland

using WaylandWithXWayland = Session;

TEST_F(WaylandWithXWayland, RunsAsAnX11WindowAndReturnTypedToAnotherX11WindowStartsIt) {
  ASSERT_TRUE(StartWeston(true));
  const auto display = weston_->XDisplay();
  ASSERT_TRUE(display) << "weston's XWayland never listened";
  XSession x({.attach = *display});
  Display* d = x.Dpy();
  // Its X window manager is up once it names itself on the root.
  ASSERT_TRUE(WaitUntil([&] {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    return named;
  }, kStartTimeout));

  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  auto game = StartInSession(copy, *weston_, *display);
  std::string line;
  ASSERT_TRUE(SaysOneLine(*game, "XWayland", line));
  EXPECT_NE(line.find(*display), std::string::npos) << line;
  const auto window = x.WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  ASSERT_TRUE(window) << "no X11 window \"Form1\"\n" << game->Output();

  // It asks for the centred place. Weston's window manager places X11
  // windows itself and offers no _NET_WM_STATE_ABOVE; where a window manager
  // offers the state, the window carries it and stands where it asked.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, *window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & (USPosition | PPosition));
  const Rect work = x.WorkArea();
  EXPECT_EQ(hints.x, TwipsToPixels((x.ScreenWidth() * 15 - kSize * 15) / 2.0));
  EXPECT_EQ(hints.y, TwipsToPixels((work.height * 15 - kSize * 15) / 2.0));
  const auto supported = AtomNames(d, DefaultRootWindow(d), "_NET_SUPPORTED");
  if (std::find(supported.begin(), supported.end(), "_NET_WM_STATE_ABOVE") != supported.end()) {
    const WindowInfo w = x.WaitUntilStill(*window);
    EXPECT_TRUE(w.HasState("_NET_WM_STATE_ABOVE")) << w;
    EXPECT_EQ(w.geometry.x, hints.x) << w;
    EXPECT_EQ(w.geometry.y, hints.y) << w;
  }

  // Start-up has ended once its plate covers the maze's walls.
  Capture c;
  ASSERT_TRUE(WaitUntil([&] {
    c = x.GrabWindow(*window);
    if (!FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate).empty()) return false;
    for (int py = kPlate.y; py < kPlate.y + kPlate.height; ++py)
      for (int px = kPlate.x; px < kPlate.x + kPlate.width; ++px)
        if (c.At(px, py) == kSilver) return false;
    return true;
  })) << "the first frame differs:" << FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate);

  // The compositor gives a window the focus when it comes up: Return typed
  // now goes to the other X11 window, and the game sees it.
  FocusWindow other(x, {0, 0, 200, 100});
  ASSERT_TRUE(WaitUntil([&] { return other.HasFocus(); })) << "the other X11 window never had the focus";
  ASSERT_TRUE(PointerInto(kOutput.width / 2, kOutput.height / 2));
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(other.WaitForKey("Return", true)) << "Return did not go to the other X11 window";
  const bool playing = WaitUntil([&] {
    c = x.GrabWindow(*window);
    return FirstFrameMismatches(c, kUnderPlate).empty();
  });
  c.SaveArtefact("playing");
  EXPECT_TRUE(playing) << "the plate is still up:" << FirstFrameMismatches(c, kUnderPlate);
  EXPECT_TRUE(game->Running()) << game->Output();
}

// XWayland's window manager under weston places a plain X11 window where the
// window asks and shows it there (a utility window it places by itself, and
// paints only once the pointer moves): the stored place holds, on the X
// server and on the compositor's output alike, with nothing moved to make
// it paint.
TEST_F(WaylandWithXWayland, TheStoredPlaceHoldsAndTheWindowShowsThere) {
  ASSERT_TRUE(StartWeston(true));
  const auto display = XWaylandUp();
  ASSERT_TRUE(display) << "weston's XWayland or its window manager never came up";
  XSession x({.attach = *display});
  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  copy.WriteIni("[Data]\r\nX=3000\r\nY=2250\r\n");
  auto game = StartInSession(copy, *weston_, *display);
  const auto window = x.WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  ASSERT_TRUE(window) << "no X11 window \"Form1\"\n" << game->Output();
  const Rect stored{200, 150, kSize, kSize};
  EXPECT_TRUE(WaitUntil([&] { return x.Describe(*window).geometry == stored; })) << x.Describe(*window);
  std::optional<Rect> shown;
  EXPECT_TRUE(WaitUntil([&] { return (shown = FindFirstFrame()) && *shown == stored; }))
      << "the first frame shows at " << (shown ? *shown : Rect{}) << " on the output";
  X().Grab(kOutput).SaveArtefact("output");
  EXPECT_TRUE(game->Running()) << game->Output();
}

// Weston's window manager takes the window into a frame of its own and
// moves it only as its compositor does (a move the window asks for is not
// made): the end of the session still finds the window placed and saves
// where it stands. The stored place is a few twips off the pixel it stands
// at, so a save rewrites it and a save lost keeps it.
TEST_F(WaylandWithXWayland, AnEndSavesWhereTheWindowStands) {
  ASSERT_TRUE(StartWeston(true));
  const auto display = XWaylandUp();
  ASSERT_TRUE(display) << "weston's XWayland or its window manager never came up";
  XSession x({.attach = *display});
  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  copy.WriteIni("[Data]\r\nX=3005\r\nY=2255\r\n");
  auto game = StartInSession(copy, *weston_, *display);
  const auto window = x.WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  ASSERT_TRUE(window) << "no X11 window \"Form1\"\n" << game->Output();
  const Rect stands{200, 150, kSize, kSize};
  ASSERT_TRUE(WaitUntil([&] { return x.Describe(*window).geometry == stands; })) << x.Describe(*window);
  // The game has read all the server told it of its window once it answers.
  ASSERT_TRUE(x.Ping(*window)) << "the game did not answer";

  ASSERT_EQ(::kill(game->Pid(), SIGTERM), 0);
  const auto status = game->WaitForExit();
  ASSERT_TRUE(status) << "the game is still running";
  EXPECT_TRUE(status->Ok()) << Describe(*status) << "\n" << game->Output();
  EXPECT_EQ(copy.ReadIni(), "[Data]\r\nX=" + std::to_string(stands.x * kTwipsPerPixel) +
                                "\r\nY=" + std::to_string(stands.y * kTwipsPerPixel) + "\r\n") << game->Output();
}

// ---------------------------------------------------------------- Wayland alone

using WaylandAlone = Session;

TEST_F(WaylandAlone, StartsSaysWhatIsLostPlaysWithTheFocusAndTheCompositorMovesIt) {
  ASSERT_TRUE(StartWeston(false));
  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  auto game = StartInSession(copy, *weston_, std::nullopt);
  std::string line;
  ASSERT_TRUE(SaysOneLine(*game, "Wayland", line));
  for (const char* lost : {"place", "on top", "focus"}) EXPECT_NE(line.find(lost), std::string::npos) << line;

  std::optional<Rect> at;
  ASSERT_TRUE(WaitUntil([&] { return (at = FindFirstFrame()).has_value(); }))
      << "the game's first frame never showed\n" << game->Output();

  // A left drag on a corridor is the compositor's move.
  constexpr int kSteps = 10, kStepX = 13, kStepY = 7;
  ASSERT_TRUE(PointerInto(at->x + 3, at->y + 19));
  ASSERT_TRUE(X().MouseDown(1));
  for (int i = 1; i <= kSteps; ++i) ASSERT_TRUE(X().MouseMove(at->x + 3 + kStepX * i, at->y + 19 + kStepY * i));
  ASSERT_TRUE(X().MouseUp(1));
  // The compositor draws the pointer into its output: it goes to the corner
  // farthest from the window.
  ASSERT_TRUE(X().MouseMove(at->x < kOutput.width / 2 ? kOutput.width - 3 : 2,
                            at->y < kOutput.height / 2 ? kOutput.height - 3 : 2));
  std::optional<Rect> moved;
  ASSERT_TRUE(WaitUntil([&] {
    moved = FindFirstFrame();
    return moved && *moved != *at;
  })) << "the window did not follow the drag from " << *at;
  // The move starts where the pointer is when the game asks for it, which a
  // press handled late leaves a few steps behind: the window follows the
  // pointer's path, by whole steps, up to the whole way.
  const int dx = moved->x - at->x, steps = dx / kStepX;
  EXPECT_TRUE(dx % kStepX == 0 && steps >= 1 && steps <= kSteps && moved->y - at->y == kStepY * steps)
      << "from " << *at << " to " << *moved;

  // The compositor gave the new window the keyboard focus.
  ASSERT_TRUE(X().Key("Return"));
  Capture c;
  const bool playing = WaitUntil([&] {
    c = X().Grab(*moved);
    return FirstFrameMismatches(c, kUnderPlate).empty();
  });
  c.SaveArtefact("playing");
  EXPECT_TRUE(playing) << "the plate is still up:" << FirstFrameMismatches(c, kUnderPlate);
  EXPECT_TRUE(game->Running()) << game->Output();
}

}  // namespace
