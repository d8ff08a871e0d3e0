// The program as the desktop meets it: the names and the icon docks and
// switchers match it by, and the one line it leaves where it finds no
// display to open.
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "art/icon.h"
#include "e2e.h"
#include "game_test.h"
#include "support/files.h"

// Xlib's macros clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace e2e;
using namespace e2e::game;

using Identity = GameTest;

TEST_F(Identity, TheWindowCarriesTheProgramsNameAndIconAndKeepsItsTitle) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  Display* d = X().Dpy();
  const WindowInfo w = X().Describe(window_);
  EXPECT_EQ(w.title, "Form1");

  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(d, window_, &hint)) << "no WM_CLASS";
  EXPECT_STREQ(hint.res_name, "quibbet");
  EXPECT_STREQ(hint.res_class, "quibbet");
  XFree(hint.res_name);
  XFree(hint.res_class);

  // _NET_WM_ICON: width, height, then the pixels as 0xAARRGGBB, row by row.
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, window_, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  std::vector<long> icon;
  if (data) icon.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
  if (data) XFree(data);
  ASSERT_GE(icon.size(), 2u + art::kIconSide * art::kIconSide) << "no icon of 32 x 32";
  ASSERT_EQ(icon[0], art::kIconSide);
  ASSERT_EQ(icon[1], art::kIconSide);
  int differ = 0;
  for (int i = 0; i < art::kIconSide * art::kIconSide; ++i) {
    const auto bgr = static_cast<std::uint32_t>(art::IconColors()[i]);
    const std::uint32_t argb = 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
    if (static_cast<std::uint32_t>(icon[2 + i]) != argb && differ++ < 4)
      ADD_FAILURE() << "icon pixel (" << i % art::kIconSide << ", " << i / art::kIconSide << ") is "
                    << Hex(static_cast<std::uint32_t>(icon[2 + i])) << " not " << Hex(argb);
  }
  EXPECT_EQ(differ, 0);
}

// ------------------------------------------------------------ no session bus

// Where the desktop has no D-Bus session bus, D-Bus autolaunches one for
// whoever asks (dbus-launch, which leaves a daemon running for the display).
// The toolkit asks as a window is shown: the Qt floor window shows that the
// stand-in found first on PATH is run; the game runs nothing.
class NoSessionBus : public GameTest {
 protected:
  // A dbus-launch that tells it ran and starts nothing; first on PATH.
  std::map<std::string, std::string> WithStandIn(const std::filesystem::path& told) {
    const std::filesystem::path bin = copy_.Folder() / "bin";
    std::filesystem::create_directories(bin);
    support::WriteBytes(bin / "dbus-launch", "#!/bin/sh\necho \"$@\" >> '" + told.string() + "'\nexit 1\n");
    std::filesystem::permissions(bin / "dbus-launch", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    return {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}};
  }
};

TEST_F(NoSessionBus, TheGameHasNoneStarted) {
  const std::filesystem::path byFloor = copy_.Folder() / "floor-ran-dbus-launch";
  const ProgramCopy floor(ProgramPath("E2E_PATH_QUIBBET_FLOOR", E2E_PATH_QUIBBET_FLOOR));
  const auto shown = X().Launch(floor.Executable(), floor.Folder(), WithStandIn(byFloor));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(byFloor); }, kStartTimeout))
      << "the toolkit no longer asks for a session bus when a window is shown: this test shows nothing";

  const std::filesystem::path byGame = copy_.Folder() / "game-ran-dbus-launch";
  // The toolkit asks before the window's first frame is put.
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = WithStandIn(byGame)}));
  EXPECT_FALSE(std::filesystem::exists(byGame)) << support::ReadBytes(byGame);
}

// ---------------------------------------------------------------- no display

struct Unopened {
  const char* name;
  std::map<std::string, std::string> env;  // besides a private XDG_RUNTIME_DIR
  bool stopServer;                          // DISPLAY names a server that accepts and never answers
  std::string named;                        // what the line names
  // A screen the running server does not have (it has screen 0 alone), named
  // in DISPLAY or, with `screenOption`, by -display.
  std::string screen{};
  bool screenOption = false;
};

void PrintTo(const Unopened& u, std::ostream* os) { *os << u.name; }

class NoDisplay : public XSessionTest, public ::testing::WithParamInterface<Unopened> {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = false}; }
};

TEST_P(NoDisplay, OneLineNamesTheDisplayAndTheExitStatusIsOne) {
  const Unopened& u = GetParam();
  ProgramCopy copy(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET));
  LaunchOptions o;
  o.argv = {copy.Executable().string()};
  o.env = u.env;
  o.env["XDG_RUNTIME_DIR"] = copy.Folder().string();
  o.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XAUTHORITY"};
  std::string named = u.named;
  if (u.stopServer) {
    o.env["DISPLAY"] = X().DisplayName();
    named = X().DisplayName();
    ASSERT_EQ(kill(X().ServerPid(), SIGSTOP), 0);
  }
  if (!u.screen.empty()) {
    named = X().DisplayName() + u.screen;
    if (u.screenOption) {
      o.env["DISPLAY"] = X().DisplayName();
      o.argv.insert(o.argv.end(), {"-display", named});
    } else {
      o.env["DISPLAY"] = named;
    }
  }
  o.workingDir = copy.Folder();
  o.stdoutPath = copy.LogPath("out");
  o.stderrPath = copy.LogPath("err");
  std::optional<ExitStatus> status;
  {
    Process game(o);
    status = game.WaitForExit();
  }
  if (u.stopServer) kill(X().ServerPid(), SIGCONT);
  ASSERT_TRUE(status) << "the program still waits for a display";
  EXPECT_TRUE(status->exited && status->code == 1) << Describe(*status);
  const std::string err = support::ReadBytes(copy.LogPath("err"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
  EXPECT_NE(err.find(named), std::string::npos) << err;
  if (u.stopServer) {
    EXPECT_NE(err.find("does not answer"), std::string::npos) << err;
  }
  EXPECT_FALSE(copy.IniExists());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    ::testing::Values(Unopened{"NeitherX11NorWayland", {}, false, "DISPLAY nor WAYLAND_DISPLAY"},
                      Unopened{"AnXServerThatDoesNotAnswer", {}, true, ""},
                      Unopened{"AnXDisplayWithNoServer", {{"DISPLAY", ":987"}}, false, "display :987"},
                      Unopened{"AScreenTheServerDoesNotHaveByOption", {}, false, "", ".1", true},
                      Unopened{"AScreenTheServerDoesNotHaveInDisplay", {}, false, "", ".7"},
                      Unopened{"NoCompositorOnTheWaylandSocket", {{"WAYLAND_DISPLAY", "quibbet-none"}}, false,
                               "quibbet-none"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
