// The game window handled with the mouse, seen from the X server: the popup
// menu, the exit that stores the place, the double-click that stores
// nothing, the drag, and the version dialog. Every expected value is worked
// out here from the game's rules.
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "art/icon.h"
#include "e2e.h"
#include "game_test.h"

// Xlib's macros clash with the names above: it comes last.
#include <X11/Xlib.h>

namespace {

using namespace e2e;
using namespace e2e::game;

constexpr int kDialogWidth = 3945 / kTwipsPerPixel, kDialogHeight = 1125 / kTwipsPerPixel;

struct Spot {
  int x, y;  // in the window
};
// Stage 1's maze at start-up: the corridor below the plate's row band, the
// frame's wall on its left, the player's and an enemy's body, and the plate.
// Column 0 lies outside the maze's frame and is never covered by a figure:
// the form's own surface, whatever the play.
constexpr Spot kCorridor{3, 19};
constexpr Spot kWall{1, 19};
constexpr Spot kPlayer{3, 3};
constexpr Spot kEnemy{28, 28};
constexpr Spot kOnPlate{14, 12};
constexpr Spot kOutside{0, 16};

std::string Printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\r' ? "\\r" : c == '\n' ? "\\n\n" : std::string(1, c);
  return out;
}

// Sees, on a connection of its own, when another client takes the pointer
// from a window and gives it back: the window manager, as a move begins and
// ends. An active grab elsewhere makes the pointer leave the window as if it
// had gone to the grabbing window, and come back when the grab ends; a press
// alone does neither.
class PointerGrabs {
 public:
  PointerGrabs(const XSession& session, WindowId window) : window_(window) {
    dpy_ = XOpenDisplay(session.DisplayName().c_str());
    if (dpy_) {
      XSelectInput(dpy_, window_, EnterWindowMask | LeaveWindowMask);
      XSync(dpy_, False);
    }
  }
  ~PointerGrabs() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  PointerGrabs(const PointerGrabs&) = delete;
  PointerGrabs& operator=(const PointerGrabs&) = delete;

  // Whether the pointer has been taken, and given back, since the start.
  bool Taken() {
    Read();
    return taken_;
  }
  bool GivenBack() {
    Read();
    return givenBack_;
  }
  bool WaitTaken() { return WaitUntil([&] { return Taken(); }); }
  bool WaitGivenBack() { return WaitUntil([&] { return GivenBack(); }); }

 private:
  void Read() {
    XEvent ev;
    while (dpy_ && XCheckWindowEvent(dpy_, window_, EnterWindowMask | LeaveWindowMask, &ev)) {
      if (ev.type == LeaveNotify && ev.xcrossing.mode == NotifyGrab) taken_ = true;
      if (ev.type == EnterNotify && ev.xcrossing.mode == NotifyUngrab && taken_) givenBack_ = true;
    }
  }
  Display* dpy_ = nullptr;
  WindowId window_;
  bool taken_ = false, givenBack_ = false;
};

class WindowHandling : public GameTest {
 protected:
  void StartGame() {
    ASSERT_NO_FATAL_FAILURE(GameTest::StartGame());
    place_ = Settled().geometry;
  }

  // Puts the pointer on a spot of the window, as it stands now. (A move to
  // where the pointer already is would wait for a motion that never comes.)
  void PointAt(const Spot& s) {
    const Rect at = X().Describe(window_).geometry;
    Display* d = X().Dpy();
    ::Window root = 0, child = 0;
    int rx = -1, ry = -1, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    if (rx == at.x + s.x && ry == at.y + s.y) return;
    ASSERT_TRUE(X().MouseMove(at.x + s.x, at.y + s.y));
  }

  // The game's popup menus that are up: windows of its own, mapped, that the
  // window manager does not manage.
  std::vector<WindowInfo> Popups() {
    std::vector<WindowInfo> found;
    Display* d = X().Dpy();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
      const WindowInfo w = X().Describe(children[i]);
      if (w.overrideRedirect && w.viewable && w.pid == game_->Pid()) found.push_back(w);
    }
    if (children) XFree(children);
    return found;
  }
  bool WaitForPopups(std::size_t n) {
    return WaitUntil([&] { return Popups().size() == n; });
  }

  std::optional<WindowId> Dialog(Millis timeout = kWaitTimeout) {
    return X().WaitForWindow({.title = "バージョン情報", .pid = game_->Pid()}, timeout);
  }

  Rect place_;
};

// ---------------------------------------------------------------- the menu

TEST_F(WindowHandling, ARightPressOnACorridorOpensTheMenuAtThePointerAndNowhereElse) {
  ASSERT_NO_FATAL_FAILURE(StartGame());

  struct Case {
    const char* what;
    Spot at;
    bool opens;
  };
  const Case cases[] = {{"a corridor", kCorridor, true}, {"the message plate", kOnPlate, true},
                        {"a wall", kWall, false},        {"the player", kPlayer, false},
                        {"an enemy", kEnemy, false},     {"outside the maze", kOutside, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(PointAt(c.at));
    ASSERT_TRUE(X().Click(3));
    if (c.opens) {
      ASSERT_TRUE(WaitForPopups(1)) << Popups().size() << " menus up";
      // The menu's corner at the pointer.
      const Rect menu = Popups()[0].geometry;
      EXPECT_EQ(menu.x, place_.x + c.at.x);
      EXPECT_EQ(menu.y, place_.y + c.at.y);
      ASSERT_TRUE(X().Key("Escape"));
      ASSERT_TRUE(WaitForPopups(0));
    } else {
      // Nothing to wait for: give a menu the time it takes to come up at a
      // corridor many times over, then look.
      std::this_thread::sleep_for(1s);
      EXPECT_TRUE(Popups().empty());
    }
  }
  EXPECT_TRUE(game_->Running());
  EXPECT_EQ(Settled().geometry, place_) << "the window moved";
}

TEST_F(WindowHandling, TheMenuOpensItsModeSubmenuFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
  ASSERT_TRUE(X().Click(3));
  ASSERT_TRUE(WaitForPopups(1));
  ASSERT_TRUE(X().Key("Down"));   // モード
  ASSERT_TRUE(X().Key("Right"));  // its submenu: 通常 (checked), 上級
  ASSERT_TRUE(WaitForPopups(2));
  const std::vector<WindowInfo> menus = Popups();
  // The submenu opens beside the menu, level with its first item.
  const Rect top = menus[0].geometry.x < menus[1].geometry.x ? menus[0].geometry : menus[1].geometry;
  const Rect sub = menus[0].geometry.x < menus[1].geometry.x ? menus[1].geometry : menus[0].geometry;
  EXPECT_GE(sub.x, top.x + top.width - 8);
  EXPECT_LE(std::abs(sub.y - top.y), 8);

  // For a person to look at: the game window with both menus.
  int right = place_.x + kSize, bottom = place_.y + kSize;
  for (const WindowInfo& m : menus) {
    right = std::max(right, m.geometry.x + m.geometry.width);
    bottom = std::max(bottom, m.geometry.y + m.geometry.height);
  }
  const auto shot = X().GrabSettled({place_.x, place_.y, right - place_.x, bottom - place_.y});
  ASSERT_TRUE(shot);
  shot->SaveArtefact("menu", 3);

  ASSERT_TRUE(X().Key("Escape"));
  ASSERT_TRUE(X().Key("Escape"));
  ASSERT_TRUE(WaitForPopups(0));
  EXPECT_TRUE(game_->Running());
}

// ---------------------------------------------------------------- the end

TEST_F(WindowHandling, ExitFromTheMenuStoresThePlaceInTwipsAndTheNextStartTakesIt) {
  // The window starts at (100, 50) px; the other lines of the file stay.
  copy_.WriteIni("[Other]\r\nName=keep\r\n[Data]\r\nX=1500\r\nY=750\r\nZ=1\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_EQ(place_, (Rect{100, 50, kSize, kSize}));

  // Dragged somewhere else first, so the place stored is the one it has now.
  ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
  ASSERT_TRUE(X().MouseDown(1));
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(X().MouseMove(100 + kCorridor.x + 23 * i, 50 + kCorridor.y + 7 * i));
  ASSERT_TRUE(X().MouseUp(1));
  ASSERT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry.x == 330; })) << X().Describe(window_);
  const Rect moved = Settled().geometry;
  ASSERT_EQ(moved, (Rect{330, 120, kSize, kSize}));

  ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
  ASSERT_TRUE(X().Click(3));
  ASSERT_TRUE(WaitForPopups(1));
  for (const char* key : {"Down", "Down", "Down", "Return"}) ASSERT_TRUE(X().Key(key));  // to 終了
  ASSERT_TRUE(EndsCleanly());
  EXPECT_EQ(Printable(copy_.ReadIni()), Printable("[Other]\r\nName=keep\r\n[Data]\r\nX=" +
                                                  std::to_string(moved.x * kTwipsPerPixel) + "\r\nY=" +
                                                  std::to_string(moved.y * kTwipsPerPixel) + "\r\nZ=1\r\n"));

  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(place_, moved);
}

TEST_F(WindowHandling, ExitByKeyOrByMouseWithoutAFileWritesTheThreeLines) {
  struct Case {
    const char* how;
    std::function<bool(const Rect& menu)> choose;
  };
  const Case cases[] = {
      {"Up from no item, then Enter", [&](const Rect&) { return X().Key("Up") && X().Key("Return"); }},
      // 終了 is the menu's last item: its row ends a few pixels above the
      // menu's bottom edge.
      {"a click on the last item",
       [&](const Rect& menu) {
         return X().MouseMove(menu.x + menu.width / 2, menu.y + menu.height - 8) && X().Click(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(copy_.IniPath());
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
    ASSERT_TRUE(X().Click(3));
    ASSERT_TRUE(WaitForPopups(1));
    ASSERT_TRUE(c.choose(Popups()[0].geometry));
    ASSERT_TRUE(EndsCleanly());
    EXPECT_EQ(Printable(copy_.ReadIni()), Printable("[Data]\r\nX=" + std::to_string(place_.x * kTwipsPerPixel) +
                                                    "\r\nY=" + std::to_string(place_.y * kTwipsPerPixel) +
                                                    "\r\n"));
  }
}

TEST_F(WindowHandling, TheWindowManagersCloseSavesThePlaceAndEndsTheGame) {
  // What a window manager sends for its close command (Alt+F4, a task
  // manager, the end of the session).
  std::filesystem::remove(copy_.IniPath());
  ASSERT_NO_FATAL_FAILURE(StartGame());
  SendWindowManagerClose(X().Dpy(), window_);
  ASSERT_TRUE(EndsCleanly()) << "closed, the game must not run on without a window";
  EXPECT_EQ(Printable(copy_.ReadIni()), Printable("[Data]\r\nX=" + std::to_string(place_.x * kTwipsPerPixel) +
                                                  "\r\nY=" + std::to_string(place_.y * kTwipsPerPixel) + "\r\n"));
}

TEST_F(WindowHandling, ADoubleClickEndsTheGameAndLeavesTheFileAsItWas) {
  const std::string ini = "[Data]\r\nX=1500\r\nY=750\r\n";
  // A click is one press and release with no pause between them; xdotool's
  // own click holds the button a few milliseconds.
  const std::vector<std::string> click = {"mousedown", "1", "mouseup", "1"};
  std::vector<std::string> twice = click;
  twice.insert(twice.end(), {"sleep", "0.08"});
  twice.insert(twice.end(), click.begin(), click.end());
  // The first press wavers, less than the desktop's drag threshold (the
  // toolkit's 10 pixels, with no desktop settings to say otherwise).
  std::vector<std::string> wavering = {"mousedown", "1", "mousemove_relative", "--", "3", "2",
                                       "mousemove_relative", "--", "-1", "2", "mouseup", "1"};
  wavering.insert(wavering.end(), click.begin(), click.end());
  struct Case {
    const char* what;
    Spot at;
    const std::vector<std::string>& xdotool;
  };
  const Case cases[] = {
      {"quick clicks on a corridor", kCorridor, twice},
      {"quick clicks on the message plate", kOnPlate, twice},
      {"a first press that wavers less than the drag threshold", kCorridor, wavering},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    copy_.WriteIni(ini);
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(PointAt(c.at));
    PointerGrabs grabs(X(), window_);
    ASSERT_TRUE(X().Xdotool(c.xdotool));
    EXPECT_TRUE(EndsCleanly());
    EXPECT_FALSE(grabs.Taken()) << "the window manager took a click for a move";
    EXPECT_EQ(Printable(copy_.ReadIni()), Printable(ini));
    if (game_->Running()) game_->Kill();
  }
}

// A left press hands the window to the window manager only once the pointer
// has moved past the drag threshold with the button held. Held still, the
// pointer stays with the game, the window stays, and the game waits until
// the button is up.
TEST_F(WindowHandling, ALeftPressHeldStillMovesNothingAndPausesTheGameUntilTheButtonIsUp) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  // Play first, so there is a player who would move.
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return X().Grab(place_).At(kPlayer.x, kPlayer.y) != kYellow; }))
      << "the player never left its start box";
  ASSERT_NO_FATAL_FAILURE(PointAt(kOutside));
  PointerGrabs grabs(X(), window_);
  ASSERT_TRUE(X().MouseDown(1));
  // The game has handled the press once it answers a ping sent after it.
  ASSERT_TRUE(X().Ping(window_)) << "the game did not answer";
  const auto paused = X().GrabSettled(place_);
  ASSERT_TRUE(paused);
  // A dozen ticks, had the timer run; and many times what a window manager
  // takes to begin a move.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(X().Grab(place_).pixels, paused->pixels) << "the game went on while the button was held";
  EXPECT_FALSE(grabs.Taken()) << "the window manager took the pointer for a move";
  ASSERT_TRUE(X().MouseUp(1));
  EXPECT_TRUE(WaitUntil([&] { return X().Grab(place_).pixels != paused->pixels; }))
      << "the game did not go on after the button came up";
  EXPECT_EQ(Settled().geometry, place_) << "the window moved";
  EXPECT_TRUE(game_->Running());
}

// ---------------------------------------------------------------- under load

// Busy threads, as many as the cores they run on.
class BusyThreads {
 public:
  explicit BusyThreads(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        volatile std::uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~BusyThreads() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The test's thread on two of its cores, before the session starts: the X
// server, the window manager, xdotool and the game, all started from it,
// share them with its busy threads, as on a busy machine of two cores. Other
// work on the machine stays off them.
class UnderLoad : public WindowHandling {
 protected:
  void SetUp() override {
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed_, &allowed_), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && CPU_COUNT(&two) < 2; --cpu)
      if (CPU_ISSET(cpu, &allowed_)) CPU_SET(cpu, &two);
    cores_ = CPU_COUNT(&two);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    WindowHandling::SetUp();
  }
  void TearDown() override {
    WindowHandling::TearDown();
    sched_setaffinity(0, sizeof allowed_, &allowed_);
  }
  cpu_set_t allowed_;
  int cores_ = 0;
};

// xdotool's quick double-click, as it was lost: the first press found the
// button still down and handed a move to the window manager, which took the
// second click for the move's end.
TEST_F(UnderLoad, AQuickDoubleClickEndsTheGameEveryTime) {
  const std::string ini = "[Data]\r\nX=1500\r\nY=750\r\n";
  constexpr int kTries = 40;
  const BusyThreads load(cores_);
  int ended = 0;
  for (int i = 1; i <= kTries; ++i) {
    SCOPED_TRACE("try " + std::to_string(i));
    copy_.WriteIni(ini);
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
    ASSERT_TRUE(X().Xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
    const auto status = game_->WaitForExit(5s);
    if (status && status->Ok() && copy_.ReadIni() == ini) {
      ++ended;
    } else {
      game_->Kill();
      // A move the window manager began ends with the button's next release.
      ASSERT_TRUE(X().MouseUp(1));
    }
  }
  EXPECT_EQ(ended, kTries) << "the game ended " << ended << " times in " << kTries << " on " << cores_ << " cores";
}

// A real drag under the same load, there and back again in steps, the press
// and the steps handled however late: the window goes exactly the pointer's
// way each time, whether the window manager took it on early or late.
TEST_F(UnderLoad, ADragMovesTheWindowExactlyByThePointersWay) {
  const BusyThreads load(cores_);
  ASSERT_NO_FATAL_FAILURE(StartGame());
  constexpr int kSteps = 8, kStepX = 13, kStepY = 7;
  for (int round = 1; round <= 6; ++round) {
    SCOPED_TRACE("drag " + std::to_string(round));
    const int sign = round % 2 ? 1 : -1;
    const Rect from = Settled().geometry;
    const int x0 = from.x + kOutside.x, y0 = from.y + kOutside.y;
    ASSERT_NO_FATAL_FAILURE(PointAt(kOutside));
    ASSERT_TRUE(X().MouseDown(1));
    for (int i = 1; i <= kSteps; ++i) ASSERT_TRUE(X().MouseMove(x0 + sign * kStepX * i, y0 + sign * kStepY * i));
    ASSERT_TRUE(X().MouseUp(1));
    const Rect to{from.x + sign * kStepX * kSteps, from.y + sign * kStepY * kSteps, kSize, kSize};
    EXPECT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry == to; })) << X().Describe(window_);
    // The game has seen the drag end once it answers.
    ASSERT_TRUE(X().Ping(window_));
  }
  EXPECT_TRUE(game_->Running());
}

// ---------------------------------------------------------------- the drag

// With a window manager the drag is its move loop; without one the game
// follows the pointer itself.
class Dragging : public WindowHandling, public ::testing::WithParamInterface<bool> {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = GetParam()}; }
};

TEST_P(Dragging, ALeftDragMovesTheWindowWithThePointerAndPausesTheGameUntilTheButtonIsUp) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  // Play first, so there is a player who would move.
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return X().Grab(place_).At(kPlayer.x, kPlayer.y) != kYellow; }))
      << "the player never left its start box";

  const Rect start = place_;
  ASSERT_NO_FATAL_FAILURE(PointAt(kOutside));
  ASSERT_TRUE(X().MouseDown(1));
  const int x0 = start.x + kOutside.x, y0 = start.y + kOutside.y;
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(X().MouseMove(x0 + 10 * i, y0 + 5 * i));
  // The window follows while the button is held, and the game waits.
  EXPECT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry.x == start.x + 100; }))
      << X().Describe(window_);
  const Rect held = Settled().geometry;
  const auto paused = X().GrabSettled(held);
  ASSERT_TRUE(paused);
  std::this_thread::sleep_for(1s);  // a dozen ticks, had the timer run
  EXPECT_EQ(X().Grab(held).pixels, paused->pixels) << "the game went on during the drag";

  ASSERT_TRUE(X().MouseUp(1));
  const Rect end = Settled().geometry;
  EXPECT_EQ(end.x, start.x + 100);
  EXPECT_EQ(end.y, start.y + 50);
  EXPECT_TRUE(WaitUntil([&] { return X().Grab(end).pixels != paused->pixels; }))
      << "the game did not go on after the drag";

  // Once the button is up the pointer moves alone.
  ASSERT_TRUE(X().MouseMove(x0 + 160, y0 + 90));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Settled().geometry, end);
  EXPECT_TRUE(game_->Running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Dragging, ::testing::Values(true, false), [](const auto& info) {
  return std::string(info.param ? "WindowManager" : "BareServer");
});

// ---------------------------------------------------------------- the dialog

TEST_F(WindowHandling, TheVersionDialogComesUpCentredAboveTheGameWhichWaitsForIt) {
  // Away from the screen's middle, where the dialog will stand.
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame());
  // Play first, so there is a player who would move.
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return X().Grab(place_).At(kPlayer.x, kPlayer.y) != kYellow; }))
      << "the player never left its start box";

  ASSERT_NO_FATAL_FAILURE(PointAt(kOutside));
  ASSERT_TRUE(X().Click(3));
  ASSERT_TRUE(WaitForPopups(1));
  for (const char* key : {"Up", "Up", "Return"}) ASSERT_TRUE(X().Key(key));  // バージョン情報
  const auto dialog = Dialog();
  ASSERT_TRUE(dialog) << "no dialog \"バージョン情報\" appeared";
  ASSERT_TRUE(WaitForPopups(0));
  ASSERT_TRUE(WaitUntil([&] { return X().Describe(*dialog).frameExtents.has_value(); }));
  // The dialog can only be centred frame and all once the window manager has
  // framed it, so it moves once more after it first stands still.
  WaitUntil([&] {
    const Rect f = X().Describe(*dialog).frameGeometry;
    return std::abs(f.x - (X().ScreenWidth() - f.width) / 2) <= 1 &&
           std::abs(f.y - (X().ScreenHeight() - f.height) / 2) <= 1;
  });
  const WindowInfo d = X().WaitUntilStill(*dialog, XSession::Still::Frame);

  EXPECT_EQ(d.geometry.width, kDialogWidth) << d;
  EXPECT_EQ(d.geometry.height, kDialogHeight) << d;
  EXPECT_TRUE(d.Decorated()) << d;
  EXPECT_EQ(d.legacyTitle, "バージョン情報");
  // The whole window, frame and all, in the middle of the screen.
  const Rect f = d.frameGeometry;
  EXPECT_LE(std::abs(f.x - (X().ScreenWidth() - f.width) / 2), 1) << d;
  EXPECT_LE(std::abs(f.y - (X().ScreenHeight() - f.height) / 2), 1) << d;
  EXPECT_TRUE(d.HasState("_NET_WM_STATE_SKIP_TASKBAR")) << d;
  EXPECT_TRUE(d.HasState("_NET_WM_STATE_ABOVE")) << d;
  const auto stacking = X().ClientStacking();
  const auto dialogAt = std::find(stacking.begin(), stacking.end(), *dialog);
  const auto gameAt = std::find(stacking.begin(), stacking.end(), window_);
  ASSERT_NE(dialogAt, stacking.end());
  ASSERT_NE(gameAt, stacking.end());
  EXPECT_GT(dialogAt, gameAt) << "the dialog is under the game window";

  // Its face, once painted: the rule across the whole width, white over two
  // rows of the window-text colour; the icon; ink in the boxes of the texts
  // and the button, and none beside them.
  Capture face;
  const Rect client = d.geometry;
  const bool painted = WaitUntil([&] {
    face = X().Grab(client);
    for (int x = 0; x < client.width; ++x)
      if (face.At(x, 870 / kTwipsPerPixel) != 0xFFFFFF) return false;
    return true;
  });
  X().Grab(f).SaveArtefact("version-dialog", 3);
  ASSERT_TRUE(painted) << "the rule is not drawn";
  const std::uint32_t ground = face.At(client.width / 2, client.height - 4);
  const std::uint32_t dark = face.At(0, 885 / kTwipsPerPixel);
  EXPECT_NE(dark, ground);
  for (int x = 0; x < client.width; ++x) {
    EXPECT_EQ(face.At(x, 885 / kTwipsPerPixel), dark) << x;
    EXPECT_EQ(face.At(x, 885 / kTwipsPerPixel + 1), dark) << x;
    EXPECT_EQ(face.At(x, 885 / kTwipsPerPixel + 2), ground) << x;
  }
  for (int y = 0; y < art::kIconSide; ++y)
    for (int x = 0; x < art::kIconSide; ++x) {
      const std::uint32_t bgr = static_cast<std::uint32_t>(art::IconColors()[y * art::kIconSide + x]);
      const std::uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
      ASSERT_EQ(face.At(180 / kTwipsPerPixel + x, 210 / kTwipsPerPixel + y), rgb) << "icon pixel " << x << "," << y;
    }
  struct Box {
    const char* what;
    Rect twips;
  };
  for (const Box& b : {Box{"Label3", {840, 180, 2055, 285}}, Box{"Label2", {1515, 525, 1515, 285}},
                       Box{"Command1", {3075, 120, 795, 345}}}) {
    const Rect px{b.twips.x / kTwipsPerPixel, b.twips.y / kTwipsPerPixel, b.twips.width / kTwipsPerPixel,
                  b.twips.height / kTwipsPerPixel};
    int ink = 0;
    for (int y = px.y; y < px.y + px.height; ++y)
      for (int x = px.x; x < px.x + px.width; ++x) ink += face.At(x, y) != ground;
    EXPECT_GT(ink, 20) << b.what << " shows nothing";
  }
  // Nothing between the labels and the button, nor under the rule.
  for (int y = 0; y < 58; ++y)
    for (int x = 195; x < 203; ++x) EXPECT_EQ(face.At(x, y), ground) << x << "," << y;
  for (int y = 61; y < client.height; ++y)
    for (int x = 0; x < client.width; ++x) ASSERT_EQ(face.At(x, y), ground) << x << "," << y;

  // The game stands still while the dialog is up.
  const auto paused = X().GrabSettled(place_);
  ASSERT_TRUE(paused);
  std::this_thread::sleep_for(1s);  // a dozen ticks, had the timer run
  EXPECT_EQ(X().Grab(place_).pixels, paused->pixels) << "the game went on under the dialog";

  // Enter presses OK; the game goes on.
  ASSERT_TRUE(X().Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return X().FindWindows({.title = "バージョン情報", .pid = game_->Pid()}).empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return X().Grab(place_).pixels != paused->pixels; }))
      << "the game did not go on after the dialog";
  EXPECT_TRUE(game_->Running());
}

TEST_F(WindowHandling, TheVersionDialogClosesByItsButtonAndByItsCloseBox) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  struct Case {
    const char* how;
    std::function<bool(const WindowInfo& dialog)> close;
  };
  const Case cases[] = {
      {"a click on OK",
       [&](const WindowInfo& d) {
         // Command1 stands at (3075, 120) twips, 795 x 345 in size.
         return X().MouseMove(d.geometry.x + (3075 + 795 / 2) / kTwipsPerPixel,
                              d.geometry.y + (120 + 345 / 2) / kTwipsPerPixel) &&
                X().Click(1);
       }},
      // What a close box asks for: the window manager is told to close it.
      {"the close box",
       [&](const WindowInfo& d) {
         Display* dpy = X().Dpy();
         XEvent ev{};
         ev.xclient.type = ClientMessage;
         ev.xclient.window = d.id;
         ev.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
         ev.xclient.format = 32;
         ev.xclient.data.l[1] = 2;  // from a pager or taskbar: a direct request
         XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
         XFlush(dpy);
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_NO_FATAL_FAILURE(PointAt(kCorridor));
    ASSERT_TRUE(X().Click(3));
    ASSERT_TRUE(WaitForPopups(1));
    for (const char* key : {"Down", "Down", "Return"}) ASSERT_TRUE(X().Key(key));  // バージョン情報
    const auto dialog = Dialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitUntil([&] { return X().Describe(*dialog).frameExtents.has_value(); }));
    // Wait for it to stop moving, so the button is where it will be clicked.
    const WindowInfo d = X().WaitUntilStill(*dialog, XSession::Still::Client);
    ASSERT_TRUE(c.close(d));
    EXPECT_TRUE(WaitUntil([&] { return X().FindWindows({.title = "バージョン情報", .pid = game_->Pid()}).empty(); }));
    EXPECT_TRUE(game_->Running());
  }
}

}  // namespace
