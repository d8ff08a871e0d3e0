// The game on desktops of several monitors, made on Xvfb with RandR's
// monitors: where it opens without a file, which stored places it keeps, and
// the place the next exit writes. Every expected value is worked out here.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "game_test.h"

// Xlib's macros clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace e2e;
using namespace e2e::game;

using Monitor = XSession::Monitor;

// The centred place, in twips first as the game works it out, then cut to
// whole pixels: the primary's left + (its width - 32) / 2, its top + (the
// height panels leave on it - 32) / 2.
Rect CentredOn(const Rect& monitor, int freeHeight) {
  return {TwipsToPixels(monitor.x * 15 + (monitor.width * 15 - kSize * 15) / 2.0),
          TwipsToPixels(monitor.y * 15 + (freeHeight * 15 - kSize * 15) / 2.0), kSize, kSize};
}

// A panel: a dock window that reserves the rows it covers at the top or the
// bottom edge of the screen, over its own columns only.
struct Panel {
  Rect area;
  bool top;
};

// Shows the panel and returns once the window manager lists it among its
// clients, where the game looks for panels.
void ShowPanel(XSession& x, const Panel& p) {
  Display* d = x.Dpy();
  const ::Window root = DefaultRootWindow(d);
  const ::Window dock = XCreateSimpleWindow(d, root, p.area.x, p.area.y, static_cast<unsigned>(p.area.width),
                                            static_cast<unsigned>(p.area.height), 0, 0, 0);
  const long type = static_cast<long>(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False));
  XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  long strut[12] = {};
  const long first = p.area.x, last = p.area.x + p.area.width - 1;
  if (p.top) {
    strut[2] = p.area.y + p.area.height;
    strut[8] = first, strut[9] = last;
  } else {
    strut[3] = x.ScreenHeight() - p.area.y;
    strut[10] = first, strut[11] = last;
  }
  XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  XStoreName(d, dock, "Panel");
  XMapWindow(d, dock);
  XFlush(d);
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  ASSERT_TRUE(WaitUntil([&] {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool listed = false;
    if (XGetWindowProperty(d, root, list, 0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      const auto* w = reinterpret_cast<const long*>(data);
      listed = std::find(w, w + count, static_cast<long>(dock)) != w + count;
    }
    if (data) XFree(data);
    return listed;
  })) << "the window manager never listed the panel";
}

// ---------------------------------------------------------------- no file

struct Layout {
  const char* name;
  int width, height;  // the screen
  std::vector<Monitor> monitors;
  std::vector<Panel> panels;
  Rect primary;
  int freeHeight;  // of the primary, panels taken off
  bool noMonitor = false;  // RandR's only output off: the root window is the one monitor
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class Centred : public GameTest, public ::testing::WithParamInterface<Layout> {
 protected:
  XSession::Options SessionOptions() const override {
    return {.width = GetParam().width,
            .height = GetParam().height,
            .monitors = GetParam().monitors,
            .noMonitor = GetParam().noMonitor};
  }
};

TEST_P(Centred, WithoutAFileTheWindowStandsInTheMiddleOfThePrimaryMonitor) {
  const Layout& l = GetParam();
  for (const Panel& p : l.panels) ASSERT_NO_FATAL_FAILURE(ShowPanel(X(), p));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(Settled().geometry, CentredOn(l.primary, l.freeHeight));
  EXPECT_FALSE(copy_.IniExists());
}

constexpr Rect kWide{0, 0, 1280, 1024}, kRightOfWide{1280, 0, 1280, 800};
constexpr Rect kSmall{0, 0, 800, 600}, kLow{800, 256, 1024, 768}, kTall{1824, 0, 736, 1024};

const Layout kLayouts[] = {
    {"OneMonitorInsideTheScreen", 1600, 1024, {{{100, 50, 1280, 800}, true}}, {}, {100, 50, 1280, 800}, 800},
    {"TwoPrimaryLeft", 2560, 1024, {{kWide, true}, {kRightOfWide}}, {}, kWide, 1024},
    {"TwoPrimaryRight", 2560, 1024, {{kWide}, {kRightOfWide, true}}, {}, kRightOfWide, 800},
    {"ThreePrimaryLowerInTheMiddle", 2560, 1024, {{kSmall}, {kLow, true}, {kTall}}, {}, kLow, 768},
    // The primary's bottom edge is not the screen's: its panel reserves all
    // the rows below its top.
    {"APanelAtTheBottomOfThePrimary", 2560, 1024, {{kWide}, {kRightOfWide, true}}, {{{1280, 760, 1280, 40}, false}},
     kRightOfWide, 760},
    // The same panel reserves those rows on the other monitor's columns only:
    // the window manager's one work area, which loses them everywhere, is
    // not the primary's.
    {"APanelOnTheOtherMonitorOnly", 2560, 1024, {{kWide, true}, {kRightOfWide}}, {{{1280, 760, 1280, 40}, false}},
     kWide, 1024},
    // Only the height counts: the window stands half the panel higher.
    {"APanelAtTheTopOfThePrimary", 2560, 1024, {{kWide}, {kRightOfWide, true}}, {{{1280, 0, 1280, 30}, true}},
     kRightOfWide, 770},
    {"NoMonitor", 1280, 1024, {}, {}, kWide, 1024, true},
    {"NoMonitorAndAPanelAtTheBottom", 1280, 1024, {}, {{{0, 984, 1280, 40}, false}}, kWide, 984, true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, Centred, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stored

// Two monitors: the primary at the top left, the other to its right and
// lower, which leaves a gap above the other and one below the primary.
constexpr Rect kPrimary{0, 0, 1024, 768}, kOther{1024, 256, 1024, 768};

struct StoredCase {
  const char* name;
  const char* x;
  const char* y;
  std::optional<Rect> kept;  // where the window stands; none: centred
};

struct StoredRun {
  StoredCase place;
  bool windowManager;
};

void PrintTo(const StoredRun& r, std::ostream* os) {
  *os << r.place.name << (r.windowManager ? " with" : " without") << " a window manager";
}

class Stored : public GameTest, public ::testing::WithParamInterface<StoredRun> {
 protected:
  XSession::Options SessionOptions() const override {
    return {.width = 2048,
            .height = 1024,
            .windowManager = GetParam().windowManager,
            .monitors = {{kPrimary, true}, {kOther}}};
  }
};

TEST_P(Stored, APlaceOnAMonitorIsKeptAnyOtherCentredAndTheExitWritesWhereTheWindowStands) {
  const StoredCase& c = GetParam().place;
  const std::string ini = std::string("[Data]\r\nX=") + c.x + "\r\nY=" + c.y + "\r\n";
  copy_.WriteIni(ini);
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const Rect at = Settled().geometry;
  EXPECT_EQ(at, c.kept.value_or(CentredOn(kPrimary, kPrimary.height)));
  EXPECT_EQ(copy_.ReadIni(), ini) << "start-up changed the file";

  // The close a window manager sends ends the game the way the menu's exit
  // does, with the place written.
  SendWindowManagerClose(X().Dpy(), window_);
  ASSERT_TRUE(EndsCleanly());
  const std::string written = c.kept ? ini
                                     : "[Data]\r\nX=" + std::to_string(at.x * kTwipsPerPixel) +
                                           "\r\nY=" + std::to_string(at.y * kTwipsPerPixel) + "\r\n";
  EXPECT_EQ(copy_.ReadIni(), written);
}

const StoredCase kStoredCases[] = {
    {"OnTheOtherMonitor", "16500", "6000", Rect{1100, 400, kSize, kSize}},
    {"PartlyAboveThePrimary", "450", "-150", Rect{30, -10, kSize, kSize}},
    {"InTheGapAboveTheOther", "16500", "1500", std::nullopt},
    {"InTheGapBelowThePrimary", "1500", "13500", std::nullopt},
    {"BeyondEveryMonitor", "31500", "0", std::nullopt},
    {"FarRightAndDown", "600000", "600000", std::nullopt},
    {"FarLeftAndUp", "-600000", "-600000", std::nullopt},
    {"BeyondAnyPixel", "1000000000", "1e9", std::nullopt},
};

std::vector<StoredRun> StoredRuns() {
  std::vector<StoredRun> runs;
  for (bool wm : {true, false})
    for (const StoredCase& c : kStoredCases) runs.push_back({c, wm});
  return runs;
}

// The places the game keeps with no monitor: those on the root window, which
// is the one monitor then; and a place counted from its bottom right corner.
class NoMonitor : public GameTest {
 protected:
  XSession::Options SessionOptions() const override { return {.noMonitor = true}; }
};

TEST_F(NoMonitor, TheRootWindowIsTheOneMonitorForEveryPlace) {
  const Rect root{0, 0, 1024, 768};
  struct Case {
    const char* what;
    const char* ini;  // none: no file
    std::vector<std::string> args;
    Rect at;
  };
  const Case cases[] = {
      {"no file", nullptr, {}, CentredOn(root, root.height)},
      {"a place on the root window", "[Data]\r\nX=1500\r\nY=750\r\n", {}, {100, 50, kSize, kSize}},
      {"a place beyond it", "[Data]\r\nX=16500\r\nY=750\r\n", {}, CentredOn(root, root.height)},
      {"-geometry from its bottom right corner", nullptr, {"-geometry", "-0-0"}, {992, 736, kSize, kSize}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ini) {
      copy_.WriteIni(c.ini);
    } else {
      std::filesystem::remove(copy_.IniPath());
    }
    ASSERT_NO_FATAL_FAILURE(StartGame({.args = c.args}));
    const Rect at = Settled().geometry;
    EXPECT_EQ(at, c.at);
    SendWindowManagerClose(X().Dpy(), window_);
    ASSERT_TRUE(EndsCleanly());
    EXPECT_EQ(copy_.ReadIni(), "[Data]\r\nX=" + std::to_string(at.x * kTwipsPerPixel) +
                                   "\r\nY=" + std::to_string(at.y * kTwipsPerPixel) + "\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Places, Stored, ::testing::ValuesIn(StoredRuns()), [](const auto& info) {
  return std::string(info.param.place.name) + (info.param.windowManager ? "_WindowManager" : "_NoWindowManager");
});

}  // namespace
