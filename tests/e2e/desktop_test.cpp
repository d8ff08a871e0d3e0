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
#include <random>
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

// ------------------------------------------------------------ names in every locale

// The names a window manager shows, whatever the user's locale: _NET_WM_NAME
// in UTF-8, and WM_NAME for the older window managers in the encoding it
// names, Latin-1 text as STRING and the rest as COMPOUND_TEXT. A fresh system
// has no LANG at all.
struct Locale {
  const char* name;
  std::map<std::string, std::string> env;
};

void PrintTo(const Locale& l, std::ostream* os) { *os << l.name; }

const std::vector<std::string> kLocaleVariables = {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};

class NamesInEveryLocale : public GameTest, public ::testing::WithParamInterface<Locale> {};

TEST_P(NamesInEveryLocale, AreRightInTheUsersLocale) {
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = GetParam().env, .unsetEnv = kLocaleVariables}));
  const WindowInfo game = X().Describe(window_);
  EXPECT_EQ(game.netTitle, "Form1") << game;
  EXPECT_EQ(game.legacyTitle, "Form1") << game;
  EXPECT_EQ(game.legacyEncoding, "STRING") << game;

  // The version dialog: its name is Japanese.
  const Rect at = X().Describe(window_).geometry;
  ASSERT_TRUE(X().MouseMove(at.x, at.y + kSize / 2));  // column 0: the form's own surface, never a wall
  ASSERT_TRUE(X().Click(3));
  ASSERT_TRUE(WaitForPopupMenu());
  for (const char* key : {"Up", "Up", "Return"}) ASSERT_TRUE(X().Key(key));  // バージョン情報
  const auto dialog = X().WaitForWindow({.title = "バージョン情報", .pid = game_->Pid()});
  ASSERT_TRUE(dialog) << "no window named \"バージョン情報\" came up";
  const WindowInfo d = X().Describe(*dialog);
  EXPECT_EQ(d.netTitle, "バージョン情報") << d;
  EXPECT_EQ(d.legacyEncoding, "COMPOUND_TEXT") << d;
  EXPECT_EQ(d.legacyTitle, "バージョン情報") << d;
}

INSTANTIATE_TEST_SUITE_P(Locales, NamesInEveryLocale,
                         ::testing::Values(Locale{"NoLocaleSet", {}}, Locale{"TheCLocale", {{"LC_ALL", "C"}}},
                                           Locale{"CUtf8", {{"LANG", "C.UTF-8"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ no session bus

// Where the desktop has no D-Bus session bus, D-Bus autolaunches one for
// whoever asks (dbus-launch, which leaves a daemon running for the display),
// on a machine that has a machine id. The toolkit asks as a window is shown:
// the Qt floor window shows that the stand-in found first on PATH is run;
// the game runs nothing. Both get a machine id of the test's own, so that a
// fresh system without one (no /etc/machine-id before its first boot) shows
// the same.
class NoSessionBus : public GameTest {
 protected:
  // A dbus-launch that tells it ran and starts nothing, first on PATH, and
  // the machine id.
  std::map<std::string, std::string> WithStandIn(const std::filesystem::path& told) {
    const std::filesystem::path bin = copy_.Folder() / "bin";
    std::filesystem::create_directories(bin);
    support::WriteBytes(bin / "dbus-launch", "#!/bin/sh\necho \"$@\" >> '" + told.string() + "'\nexit 1\n");
    std::filesystem::permissions(bin / "dbus-launch", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    return {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")},
            {"LD_PRELOAD", ProgramPath("E2E_PATH_QUIBBET_MACHINE_ID", E2E_PATH_QUIBBET_MACHINE_ID).string()},
            {"QUIBBET_MACHINE_ID_FILE", MachineId().string()}};
  }

  // 32 hexadecimal digits and a line end, as D-Bus writes one.
  std::filesystem::path MachineId() {
    const std::filesystem::path id = copy_.Folder() / "machine-id";
    if (!std::filesystem::exists(id)) {
      std::random_device random;
      std::string digits;
      for (int i = 0; i < 32; ++i) digits += "0123456789abcdef"[random() % 16];
      support::WriteBytes(id, digits + "\n");
    }
    return id;
  }
};

TEST_F(NoSessionBus, TheGameHasNoneStarted) {
  const std::filesystem::path byFloor = copy_.Folder() / "floor-ran-dbus-launch";
  const ProgramCopy floor(ProgramPath("E2E_PATH_QUIBBET_FLOOR", E2E_PATH_QUIBBET_FLOOR));
  const auto shown = X().Launch(floor.Executable(), floor.Folder(), WithStandIn(byFloor));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(byFloor); }, kStartTimeout))
      << "the toolkit no longer asks for a session bus when a window is shown, or D-Bus no longer reads the "
         "machine id given to it: this test shows nothing\n"
      << shown->Output();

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
