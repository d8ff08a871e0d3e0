// The X11 key source against a real server: what GetAsyncKeyState reports
// for keys held, tapped and released through XTEST, with no window of ours
// anywhere near the focus, during keyboard grabs and after a sleep; then the
// game itself, reading its keys from the display its window is on.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "game_test.h"
#include "host/qt/keys_focus.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

using namespace e2e;
constexpr int kHeld = 0x8000, kPressed = 0x0001;

constexpr int VK_RETURN = 13, VK_ESCAPE = 27, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40;

// The program's key feed, as the host chose it.
std::unique_ptr<host::KeyFeed> feed;

// The 16 bits the run time answers from the feed, as an unsigned number.
int GetAsyncKeyState(int vk) {
  const host::KeyState k = feed->Query(vk);
  return (k.held ? 0x8000 : 0) | (k.pressed ? 1 : 0);
}

// Another client that holds the keyboard, as a menu or a window switcher of
// another program does.
class KeyboardGrab {
 public:
  explicit KeyboardGrab(const XSession& session) : c_(xcb_connect(session.DisplayName().c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  ~KeyboardGrab() { xcb_disconnect(c_); }
  KeyboardGrab(const KeyboardGrab&) = delete;
  KeyboardGrab& operator=(const KeyboardGrab&) = delete;
  bool Held() const { return held_; }

 private:
  xcb_connection_t* c_;
  bool held_ = false;
};

// The source in this process, on the toolkit's connection to the test's own
// server, as the game has it. The toolkit's events are handled only where a
// case says so (Pump), as the game's event loop would between two ticks.
class X11Keys : public XSessionTest {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = false}; }
  void SetUp() override {
    XSessionTest::SetUp();
    if (!HasFatalFailure()) {
      // Nothing is held when a case starts.
      ASSERT_FALSE(X().KeyIsDown("Up"));
    }
  }
  void TearDown() override {
    feed.reset();
    window_.reset();
    app_.reset();
    XSessionTest::TearDown();
  }
  // The toolkit on `platform`: on xcb it is told the display as the game is
  // (-display), elsewhere DISPLAY names the test's server all the same.
  void StartToolkit(const std::string& platform = "xcb") {
    args_ = {"e2e_x11keys", "-platform", platform};
    if (platform == "xcb") {
      args_.insert(args_.end(), {"-display", X().DisplayName()});
    } else {
      setenv("DISPLAY", X().DisplayName().c_str(), 1);
    }
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    argc_ = static_cast<int>(argv_.size());
    app_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), platform);
  }
  // The feed the host makes, telling its key activity here.
  void UseDesktopKeyboard() { feed = host::qt::MakeDesktopKeys([this] { ++activity_; }); }
  void MakeSource() {
    ASSERT_NO_FATAL_FAILURE(StartToolkit());
    feed = host::qt::MakeX11Keys([this] { ++activity_; });
    ASSERT_TRUE(feed) << "no X11 key source on " << X().DisplayName();
  }
  static void Pump() { QCoreApplication::processEvents(); }
  // The source answers from events that arrive a moment after xdotool
  // returns: a state is waited for, never assumed.
  bool Reports(int vk, int bits) {
    int last = -1;
    const bool ok = WaitUntil([&] {
      Pump();
      last = GetAsyncKeyState(vk) & kHeld;
      return last == (bits & kHeld);
    });
    if (!ok) std::cerr << "key " << vk << " reports " << std::hex << last << " not " << bits << std::dec << "\n";
    return ok;
  }
  // A press and a release that the server has both handled when it returns.
  bool Tap(const std::string& key) {
    return X().KeyDown(key) && WaitUntil([&] { return X().KeyIsDown(key); }) && X().KeyUp(key) &&
           WaitUntil([&] { return !X().KeyIsDown(key); });
  }
  // A window of this process, mapped and drawn.
  QWindow& Window() {
    window_ = std::make_unique<QWindow>();
    window_->setGeometry(10, 10, 64, 64);
    window_->show();
    EXPECT_TRUE(WaitUntil([&] {
      Pump();
      return window_->isExposed();
    }));
    return *window_;
  }

  std::vector<std::string> args_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QGuiApplication> app_;
  std::unique_ptr<QWindow> window_;
  int activity_ = 0;
};

// Whichever key source start-up picks, a key held before it starts: an X11
// source reads it from the server's key map; the focus source knows only the
// program's own windows' key events.
TEST_F(X11Keys, TheDesktopKeyboardIsX11sExactlyWhenTheToolkitRunsOnX11) {
  ASSERT_TRUE(X().KeyDown("Up"));
  ASSERT_TRUE(WaitUntil([&] { return X().KeyIsDown("Up"); }));
  for (const char* platformName : {"xcb", "offscreen"}) {
    SCOPED_TRACE(platformName);
    const bool x11 = std::string(platformName) == "xcb";
    ASSERT_NO_FATAL_FAILURE(StartToolkit(platformName));
    UseDesktopKeyboard();
    EXPECT_EQ(GetAsyncKeyState(VK_UP), x11 ? kHeld : 0);
    if (!x11) {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &down);
      EXPECT_EQ(GetAsyncKeyState(VK_RETURN), kHeld | kPressed);
    }
    feed.reset();
    window_.reset();
    app_.reset();
  }
  ASSERT_TRUE(X().KeyUp("Up"));
}

TEST_F(X11Keys, AKeyHeldBeforeTheSourceStartsIsHeldButNotPressed) {
  ASSERT_TRUE(X().KeyDown("Up"));
  ASSERT_TRUE(WaitUntil([&] { return X().KeyIsDown("Up"); }));
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  EXPECT_EQ(GetAsyncKeyState(VK_UP), kHeld);
  ASSERT_TRUE(X().KeyUp("Up"));
  EXPECT_TRUE(Reports(VK_UP, 0));
  EXPECT_EQ(GetAsyncKeyState(VK_UP), 0);
}

TEST_F(X11Keys, HoldAndReleaseAreSeenAndAPressCountsOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  ASSERT_TRUE(X().KeyDown("Left"));
  ASSERT_TRUE(Reports(VK_LEFT, kHeld));
  // The query that saw it held also took the press; a later one sees only
  // the hold.
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), kHeld);
  EXPECT_GT(activity_, 0) << "the press was not told as key activity";
  ASSERT_TRUE(X().KeyUp("Left"));
  EXPECT_TRUE(Reports(VK_LEFT, 0));
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
}

// A tap between two queries, whoever holds the keyboard meanwhile.
class ATap;
struct Holder {
  const char* name;
  std::function<std::shared_ptr<void>(ATap&)> take;  // what holds it, or null when it could not
};

void PrintTo(const Holder& h, std::ostream* os) { *os << h.name; }

class ATap : public X11Keys, public ::testing::WithParamInterface<Holder> {
 public:
  XSession& Session() { return X(); }
  QWindow& OwnWindow() { return Window(); }
};

TEST_P(ATap, BetweenTwoQueriesIsAPressAndNoHold) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  const std::shared_ptr<void> holder = GetParam().take(*this);
  ASSERT_TRUE(holder) << "could not take the keyboard";
  ASSERT_TRUE(Tap("Escape"));
  int value = 0;
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return (value = GetAsyncKeyState(VK_ESCAPE)) != 0;
  }));
  EXPECT_EQ(value, kPressed);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, ATap,
    ::testing::Values(Holder{"Nobody", [](ATap&) { return std::make_shared<int>(0); }},
                      Holder{"AnotherClient",
                             [](ATap& t) -> std::shared_ptr<void> {
                               auto grab = std::make_shared<KeyboardGrab>(t.Session());
                               return grab->Held() ? grab : nullptr;
                             }},
                      Holder{"AWindowOfThisProgram",
                             [](ATap& t) -> std::shared_ptr<void> {
                               return t.OwnWindow().setKeyboardGrabEnabled(true) ? std::make_shared<int>(0)
                                                                                 : nullptr;
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Keys, BothArrowsOfADiagonalAreHeldAtOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  ASSERT_TRUE(X().KeyDown("Down"));
  ASSERT_TRUE(X().KeyDown("Right"));
  ASSERT_TRUE(Reports(VK_DOWN, kHeld));
  ASSERT_TRUE(Reports(VK_RIGHT, kHeld));
  EXPECT_EQ(GetAsyncKeyState(VK_DOWN) & GetAsyncKeyState(VK_RIGHT), kHeld);
  ASSERT_TRUE(X().KeyUp("Right"));
  EXPECT_TRUE(Reports(VK_RIGHT, 0));
  EXPECT_EQ(GetAsyncKeyState(VK_DOWN), kHeld);
  ASSERT_TRUE(X().KeyUp("Down"));
  EXPECT_TRUE(Reports(VK_DOWN, 0));
}

// While the thread sleeps its events wait unread. The first query after the
// sleep answers for the keyboard as it is then: a key pressed during the
// sleep and held through it is held and pressed, and that press is that
// query's, never a later one's. A key not queried keeps its press for its own
// next query.
TEST_F(X11Keys, AfterASleepTheFirstQueryAnswersForTheTimeSlept) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  for (int vk : {VK_RETURN, VK_ESCAPE, VK_DOWN}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
  const int before = activity_;
  // From here on no event is handled until the sleep is over.
  ASSERT_TRUE(Tap("Return"));
  ASSERT_TRUE(Tap("Escape"));
  ASSERT_TRUE(X().KeyDown("Down"));
  ASSERT_TRUE(WaitUntil([&] { return X().KeyIsDown("Down"); }));
  // The run time's Sleep: the thread away, then the feed told so.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  feed->ThreadWasAway();
  EXPECT_EQ(GetAsyncKeyState(VK_DOWN), kHeld | kPressed);
  GetAsyncKeyState(VK_RETURN);  // the read that drops earlier presses
  // The five events of the sleep reach the source; each is told.
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return activity_ - before >= 5;
  })) << activity_ - before << " key events told";
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0) << "a press the earlier read took came back";
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kPressed);
  EXPECT_EQ(GetAsyncKeyState(VK_DOWN), kHeld);
  ASSERT_TRUE(X().KeyUp("Down"));
  EXPECT_TRUE(Reports(VK_DOWN, 0));
}

// A keyboard that comes or goes may take held keys with it: the source hears
// of the change and reads the keyboard afresh at the next query.
TEST_F(X11Keys, AChangeOfTheInputDevicesIsToldAsKeyActivity) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  xcb_connection_t* c = xcb_connect(X().DisplayName().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  auto change = [&](auto&& fill) {
    std::vector<std::uint8_t> bytes;
    fill(bytes);
    xcb_void_cookie_t cookie = xcb_input_xi_change_hierarchy_checked(
        c, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(bytes.data()));
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = !error;
    std::free(error);
    return ok;
  };
  const char name[] = "quibbet-test";  // 12 bytes: whole words, no padding
  const int before = activity_;
  ASSERT_TRUE(change([&](std::vector<std::uint8_t>& b) {
    xcb_input_add_master_t add{XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER, 0, sizeof name - 1, 1, 1};
    add.len = static_cast<std::uint16_t>((sizeof add + sizeof name - 1) / 4);
    b.resize(add.len * 4u);
    std::memcpy(b.data(), &add, sizeof add);
    std::memcpy(b.data() + sizeof add, name, sizeof name - 1);
  }));
  EXPECT_TRUE(WaitUntil([&] {
    Pump();
    return activity_ > before;
  }));
  xcb_disconnect(c);
  // The keyboard still answers as it is.
  ASSERT_TRUE(X().KeyDown("Up"));
  EXPECT_TRUE(Reports(VK_UP, kHeld));
  ASSERT_TRUE(X().KeyUp("Up"));
  EXPECT_TRUE(Reports(VK_UP, 0));
}

// The server's key map changed under the source: a key comes from another
// key code from then on, and the source follows, as it does for a layout
// switch. xmodmap changes the core map (MappingNotify, and XKB's map notify
// to a client that uses XKB); setxkbmap loads a whole keymap (XKB's new
// keyboard notify alone).
struct Remap {
  const char* name;
  std::vector<std::string> tool;
  std::vector<std::pair<const char*, int>> keys;  // each keysym, and the key it must be
};

void PrintTo(const Remap& r, std::ostream* os) { *os << r.name; }

class KeyMapChanged : public X11Keys, public ::testing::WithParamInterface<Remap> {};

TEST_P(KeyMapChanged, TheKeysComeFromTheirNewKeyCodes) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  const Remap& r = GetParam();
  const auto failed = X().RunTool(r.tool);
  ASSERT_FALSE(failed) << *failed;
  for (const auto& [keysym, vk] : r.keys) {
    SCOPED_TRACE(keysym);
    // xdotool looks the key code up in the new map.
    ASSERT_TRUE(X().KeyDown(keysym));
    EXPECT_TRUE(Reports(vk, kHeld));
    for (int other : {VK_LEFT, VK_RIGHT, VK_RETURN}) {
      if (other != vk) {
        EXPECT_EQ(GetAsyncKeyState(other), 0) << "key " << other << " reads as held or pressed";
      }
    }
    ASSERT_TRUE(X().KeyUp(keysym));
    EXPECT_TRUE(Reports(vk, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, KeyMapChanged,
    ::testing::Values(Remap{"XmodmapSwapsTheArrows",
                            {"xmodmap", "-e", "keycode 113 = Right", "-e", "keycode 114 = Left"},
                            {{"Right", VK_RIGHT}, {"Left", VK_LEFT}}},
                      Remap{"XmodmapMovesReturn",
                            {"xmodmap", "-e", "keycode 36 = a", "-e", "keycode 38 = Return"},
                            {{"Return", VK_RETURN}}},
                      Remap{"SetxkbmapLoadsOtherKeyCodes",
                            {"setxkbmap", "-keycodes", "xfree86"},
                            {{"Left", VK_LEFT}, {"Right", VK_RIGHT}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the game

using namespace e2e::game;

class GameKeys : public GameTest {
 protected:
  // The plate covers the maze's walls; once it is gone they show.
  bool PlateUp(const XSession& on) {
    const Capture c = on.Grab(on.Describe(window_).geometry);
    for (int y = kPlate.y; y < kPlate.y + kPlate.height; ++y)
      for (int x = kPlate.x; x < kPlate.x + kPlate.width; ++x)
        if (c.At(x, y) == kSilver) return false;
    return true;
  }
  // The player's box: one pixel up and left of its yellow body's corner.
  std::optional<std::pair<int, int>> PlayerBox(const XSession& on) {
    const Capture c = on.Grab(on.Describe(window_).geometry);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (c.At(x, y) == kYellow) return std::make_pair(x - 1, y - 1);
    return std::nullopt;
  }
};

class EnterWhileHeld;
struct KeyboardHolder {
  const char* name;
  // Takes the keyboard and returns what holds it; null when it could not.
  std::function<std::shared_ptr<void>(EnterWhileHeld&)> take;
  // Gives it back, for a holder that must before the game can see the key.
  std::function<bool(EnterWhileHeld&)> giveBack;
};

void PrintTo(const KeyboardHolder& h, std::ostream* os) { *os << h.name; }

class EnterWhileHeld : public GameKeys, public ::testing::WithParamInterface<KeyboardHolder> {
 public:
  XSession& Session() { return X(); }
  bool OpenPopupMenu() {
    const Rect at = Settled().geometry;
    return X().MouseMove(at.x + kPlate.x + 10, at.y + kPlate.y + 4) && X().Click(3) && WaitForPopupMenu();
  }
  bool ClosePopupMenu() {
    return X().Key("Escape") && WaitUntil([&] {
             for (WindowId w : X().FindWindows({.title = copy_.Executable().filename().string(), .pid = game_->Pid()}))
               if (X().Describe(w).overrideRedirect) return false;
             return true;
           });
  }
};

TEST_P(EnterWhileHeld, StartsTheWaitingGame) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const std::shared_ptr<void> holder = GetParam().take(*this);
  ASSERT_TRUE(holder) << "could not take the keyboard";
  ASSERT_TRUE(X().Key("Return"));
  if (GetParam().giveBack) {
    ASSERT_TRUE(GetParam().giveBack(*this));
  }
  EXPECT_TRUE(WaitUntil([&] { return !PlateUp(X()); })) << "the plate is still up: Enter was not seen";
}

INSTANTIATE_TEST_SUITE_P(
    Holders, EnterWhileHeld,
    ::testing::Values(KeyboardHolder{"AnotherClientsGrab",
                                     [](EnterWhileHeld& t) -> std::shared_ptr<void> {
                                       auto grab = std::make_shared<KeyboardGrab>(t.Session());
                                       return grab->Held() ? grab : nullptr;
                                     },
                                     {}},
                      // The game waits while its menu is up; Enter, pressed
                      // then, counts at the first waiting tick after it.
                      KeyboardHolder{"TheGamesOwnPopupMenu",
                                     [](EnterWhileHeld& t) -> std::shared_ptr<void> {
                                       return t.OpenPopupMenu() ? std::make_shared<int>(0) : nullptr;
                                     },
                                     [](EnterWhileHeld& t) { return t.ClosePopupMenu(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Return moved to another key during play, as a user of xmodmap does it:
// Return still starts the next game.
TEST_F(GameKeys, ReturnMovedToAnotherKeyStillStartsTheGame) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const auto failed = X().RunTool({"xmodmap", "-e", "keycode 36 = a", "-e", "keycode 38 = Return"});
  ASSERT_FALSE(failed) << *failed;
  ASSERT_TRUE(X().Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !PlateUp(X()); })) << "the plate is still up: Enter was not seen";
}

// `-display` puts the window on another server, and the keys come from there:
// a right arrow held on $DISPLAY's server would turn the player right at its
// first step from the start box, where the way down and the way right are
// both open.
TEST_F(GameKeys, TheKeysComeFromTheDisplayTheWindowIsOn) {
  XSession other({.windowManager = false});
  ASSERT_NO_FATAL_FAILURE(StartGame({.args = {"-display", other.DisplayName()}, .shownOn = &other}));
  EXPECT_TRUE(X().FindWindows({.title = "Form1", .pid = game_->Pid()}).empty()) << "a window came up on $DISPLAY";
  ASSERT_TRUE(X().KeyDown("Right"));
  ASSERT_TRUE(WaitUntil([&] { return X().KeyIsDown("Right"); }));
  ASSERT_TRUE(other.Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return !PlateUp(other); })) << "Enter on the window's display was not seen";
  std::optional<std::pair<int, int>> box;
  ASSERT_TRUE(WaitUntil([&] {
    box = PlayerBox(other);
    return box && (box->first >= 3 || box->second >= 3);
  })) << "the player did not go two pixels from its start box";
  EXPECT_EQ(box->first, 1) << "the player turned right: it read the keys of $DISPLAY";
  EXPECT_GE(box->second, 3);
  ASSERT_TRUE(X().KeyUp("Right"));
  game_->Kill();  // before its server goes
}

}  // namespace
