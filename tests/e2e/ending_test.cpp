// The ways the game ends besides its menu, seen from outside: the end of the
// session (SIGTERM, SIGHUP, SIGINT) in every state the game can be in and
// before its window is placed (and the X server killed then too), the
// window manager's close while the version dialog is open, the X server
// going away after a drag, double-clicks of each button, and several copies
// ending at once into one settings file. Whatever ends the game, the file
// holds one place whole, or the place it held before.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"
#include "support/cases.h"
#include "support/files.h"

// Xlib's macros clash with the names above: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace e2e;
using namespace e2e::game;
namespace fs = std::filesystem;

std::string StoredPlace(int x, int y) {
  return "[Data]\r\nX=" + std::to_string(x * kTwipsPerPixel) + "\r\nY=" + std::to_string(y * kTwipsPerPixel) + "\r\n";
}

// The game's temporary files beside its settings file.
std::vector<std::string> Temps(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".quibbet.ini.", 0) == 0) found.push_back(name);
  }
  return found;
}

// Whether a process has stopped (SIGSTOP), from its state in /proc.
bool Stopped(pid_t pid) {
  const std::string stat = support::ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

// Stage 1 at start-up: a corridor below the plate, where a press reaches the
// form until the figures come by.
constexpr int kCorridorX = 3, kCorridorY = 19;

class Ending : public GameTest {
 protected:
  // Moves the game's window to (x, y) on the screen, as a user or a window
  // manager might, and waits for it to stand there.
  void MoveTo(int x, int y) {
    ASSERT_TRUE(X().Xdotool({"windowmove", std::to_string(window_), std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(WaitUntil([&] {
      const Rect at = X().Describe(window_).geometry;
      return at.x == x && at.y == y;
    })) << X().Describe(window_);
    place_ = Settled().geometry;
    // The game knows where it stands once it has read the move.
    ASSERT_TRUE(X().Ping(window_)) << "the game did not answer";
  }

  void PointAtCorridor() {
    const Rect at = X().Describe(window_).geometry;
    ASSERT_TRUE(X().MouseMove(at.x + kCorridorX, at.y + kCorridorY));
  }

  // The game's popup menus and dialogs that are up.
  std::size_t Popups() {
    std::size_t n = 0;
    Display* d = X().Dpy();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; ++i) {
      const WindowInfo w = X().Describe(children[i]);
      if (w.overrideRedirect && w.viewable && w.pid == game_->Pid()) ++n;
    }
    if (children) XFree(children);
    return n;
  }

  std::optional<WindowId> OpenDialog() {
    PointAtCorridor();
    if (!X().Click(3) || !WaitUntil([&] { return Popups() == 1; })) return std::nullopt;
    for (const char* key : {"Up", "Up", "Return"})  // バージョン情報
      if (!X().Key(key)) return std::nullopt;
    return X().WaitForWindow({.title = "バージョン情報", .pid = game_->Pid()});
  }

  // Enter, then the plate goes and the play runs.
  void StartPlay() {
    ASSERT_TRUE(X().Key("Return"));
    Capture c;
    ASSERT_TRUE(WaitUntil([&] {
      c = X().Grab(place_);
      return FirstFrameMismatches(c, kUnderPlate).empty();
    })) << "the plate did not go:" << FirstFrameMismatches(c, kUnderPlate) << " " << X().Describe(window_);
  }

  // Whether the plate is up: its whole area the plate's grey and white, no
  // wall of the maze showing through.
  bool PlateUp() {
    const Capture c = X().Grab(place_);
    for (int y = kPlate.y; y < kPlate.y + kPlate.height; ++y)
      for (int x = kPlate.x; x < kPlate.x + kPlate.width; ++x)
        if (c.At(x, y) != kGrey && c.At(x, y) != kWhite) return false;
    return true;
  }

  ::testing::AssertionResult EndsWith(int code) {
    const auto status = game_->WaitForExit();
    if (!status) return ::testing::AssertionFailure() << "the game is still running";
    if (!status->exited || status->code != code)
      return ::testing::AssertionFailure() << "the game ended with " << Describe(*status);
    return ::testing::AssertionSuccess();
  }

  Rect place_;
};

// ---------------------------------------------------------------- the end of the session

enum class State { Waiting, Playing, Plate, Menu, Dialog };

struct SessionEnd {
  int signal;
  State state;
};

std::string Name(const SessionEnd& c) {
  static const char* states[] = {"Waiting", "Playing", "OnAPlate", "WithTheMenuOpen", "WithTheDialogOpen"};
  return std::string(sigabbrev_np(c.signal)) + states[static_cast<int>(c.state)];
}
void PrintTo(const SessionEnd& c, std::ostream* os) { *os << Name(c); }

class SessionEnds : public Ending, public ::testing::WithParamInterface<SessionEnd> {};

TEST_P(SessionEnds, TheGameSavesItsPlaceAndEndsCleanly) {
  const SessionEnd& c = GetParam();
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(MoveTo(300, 200));
  switch (c.state) {
    case State::Waiting:
      break;
    case State::Playing:
      ASSERT_NO_FATAL_FAILURE(StartPlay());
      break;
    case State::Plate:
      // Left alone, the player meets an enemy within a hundred ticks and the
      // game stands two seconds on "Left.8".
      ASSERT_NO_FATAL_FAILURE(StartPlay());
      ASSERT_TRUE(WaitUntil([&] { return PlateUp(); }, 60s)) << "no plate came up";
      break;
    case State::Menu:
      ASSERT_NO_FATAL_FAILURE(PointAtCorridor());
      ASSERT_TRUE(X().Click(3));
      ASSERT_TRUE(WaitUntil([&] { return Popups() == 1; })) << "no menu opened";
      break;
    case State::Dialog:
      ASSERT_TRUE(OpenDialog()) << "no dialog opened";
      break;
  }
  ASSERT_EQ(::kill(game_->Pid(), c.signal), 0);
  EXPECT_TRUE(EndsWith(0));
  EXPECT_EQ(copy_.ReadIni(), StoredPlace(300, 200));
  EXPECT_EQ(Temps(copy_.Folder()), std::vector<std::string>{});
}

std::vector<SessionEnd> AllSessionEnds() {
  std::vector<SessionEnd> all;
  for (int s : {SIGTERM, SIGHUP, SIGINT})
    for (State st : {State::Waiting, State::Playing, State::Plate, State::Menu, State::Dialog}) all.push_back({s, st});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnds, ::testing::ValuesIn(AllSessionEnds()),
                         [](const auto& info) { return Name(info.param); });

TEST_F(Ending, AHangupIgnoredAtTheStartStaysIgnoredAndTheOtherSignalsStillEndTheGame) {
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame({.wrapper = {"nohup"}}));
  ASSERT_NO_FATAL_FAILURE(MoveTo(300, 200));
  ASSERT_EQ(::kill(game_->Pid(), SIGHUP), 0);
  // Handed to the loop, the hangup would end the game before the key that
  // follows it is read: the play that the key starts shows it was not.
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  EXPECT_TRUE(game_->Running());
  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsWith(0));
  EXPECT_EQ(copy_.ReadIni(), StoredPlace(300, 200));
}

// ---------------------------------------------------------------- an end before the window is placed

// How far start-up has come when the end comes: the game takes the ending
// signals (a thread of its own waits for them), its window has been made,
// its window is mapped (the window manager has taken it and may still be
// moving it into place).
enum class Stage { SignalsTaken, WindowMade, WindowMapped };

struct EarlyEnd {
  const char* name;
  Stage stage;
  int signal;  // 0: the X server is killed instead
};
void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << c.name; }

// Whether the process takes `signal` itself, from its threads in /proc: one
// of them waits for it (its mask then shows it unblocked), and every other
// blocks it (one that did not would take it with its default action).
bool Takes(pid_t pid, int signal) {
  std::error_code ec;
  bool waiting = false;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    if (support::ReadBytes(task.path() / "wchan") == "do_sigtimedwait") {
      waiting = true;
      continue;
    }
    const std::string status = support::ReadBytes(task.path() / "status");
    const auto at = status.find("SigBlk:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
    if (!((mask >> (signal - 1)) & 1)) return false;
  }
  return waiting;
}

bool Reached(const XSession& x, Process& game, Stage stage) {
  switch (stage) {
    case Stage::SignalsTaken:
      return Takes(game.Pid(), SIGHUP);
    case Stage::WindowMade:
      return !x.FindWindows({.title = "Form1", .pid = game.Pid(), .viewable = false}).empty();
    case Stage::WindowMapped:
      return !x.FindWindows({.title = "Form1", .pid = game.Pid()}).empty();
  }
  return false;
}

class EarlyEnds : public Ending, public ::testing::WithParamInterface<EarlyEnd> {};

// The end comes at the first moment of the stage, as fast as it can be seen;
// where exactly that falls in start-up differs from round to round. Whatever
// the moment, the stored place is what it was: the window had not left it.
TEST_P(EarlyEnds, LeaveTheStoredPlaceAsItWas) {
  const EarlyEnd& c = GetParam();
  const std::string stored = StoredPlace(100, 200);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    copy_.WriteIni(stored);
    // A server killed under the game is one of its own for each round.
    std::optional<XSession> own;
    if (!c.signal) own.emplace();
    XSession& x = own ? *own : X();
    auto game = x.Launch(copy_.Executable(), copy_.Folder());
    ASSERT_TRUE(WaitUntil([&] { return Reached(x, *game, c.stage) || !game->Running(); }, kStartTimeout, 1ms))
        << "start-up never came so far\n" << game->Output();
    if (c.signal) {
      ::kill(game->Pid(), c.signal);
    } else {
      x.KillServer();
    }
    const auto status = game->WaitForExit();
    ASSERT_TRUE(status) << "the game did not end";
    if (c.signal) {
      EXPECT_TRUE(status->Ok()) << Describe(*status) << game->Output();
    }
    EXPECT_EQ(copy_.ReadIni(), stored) << game->Output();
    EXPECT_EQ(Temps(copy_.Folder()), std::vector<std::string>{});
    if (HasFailure()) break;
  }
}

const EarlyEnd kEarlyEnds[] = {
    {"HangupOnceTheSignalsAreTaken", Stage::SignalsTaken, SIGHUP},
    {"HangupOnceTheWindowIsMade", Stage::WindowMade, SIGHUP},
    {"HangupOnceTheWindowIsMapped", Stage::WindowMapped, SIGHUP},
    {"TermOnceTheWindowIsMade", Stage::WindowMade, SIGTERM},
    {"TermOnceTheWindowIsMapped", Stage::WindowMapped, SIGTERM},
    {"ServerKilledOnceTheWindowIsMade", Stage::WindowMade, 0},
    {"ServerKilledOnceTheWindowIsMapped", Stage::WindowMapped, 0},
};

INSTANTIATE_TEST_SUITE_P(StartUp, EarlyEnds, ::testing::ValuesIn(kEarlyEnds), support::CaseName{});

// A window manager of the test's own, on a server without another: it takes
// the game's window into a frame where a manager starts one, at the screen's
// corner, and sends the report that ends its placing (where the frame stands,
// as a sent ConfigureNotify) only when told. Between the two the window is
// held where a real manager leaves it for a moment.
class HeldManager {
 public:
  explicit HeldManager(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    XSelectInput(d_, DefaultRootWindow(d_), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d_, False);
  }
  ~HeldManager() {
    if (d_) XCloseDisplay(d_);
  }
  HeldManager(const HeldManager&) = delete;
  HeldManager& operator=(const HeldManager&) = delete;

  // Waits for the first window to be mapped and takes it into a frame at
  // 0, 0, or where the window asked to stand, both mapped. What the window
  // asks of its geometry before that is granted.
  bool Take(bool whereAsked = false) {
    if (!d_) return false;
    return WaitUntil([&] {
      while (XPending(d_)) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (ev.type == ConfigureRequest) {
          const XConfigureRequestEvent& r = ev.xconfigurerequest;
          XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(d_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        } else if (ev.type == MapRequest) {
          client_ = ev.xmaprequest.window;
          XWindowAttributes a;
          XGetWindowAttributes(d_, client_, &a);
          size_ = {a.width, a.height};
          XSizeHints hints{};
          long supplied = 0;
          const bool asked = whereAsked && XGetWMNormalHints(d_, client_, &hints, &supplied) &&
                             (hints.flags & (USPosition | PPosition));
          frame_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), asked ? hints.x : 0, asked ? hints.y : 0,
                                       static_cast<unsigned>(a.width),
                                       static_cast<unsigned>(a.height), 0, 0, 0);
          // Put in, then set in its final place in the frame: the window
          // hears of that, in the frame's coordinates.
          XReparentWindow(d_, client_, frame_, 1, 1);
          XMoveWindow(d_, client_, 0, 0);
          XMapWindow(d_, client_);
          XMapWindow(d_, frame_);
          XSync(d_, False);
          return true;
        }
      }
      XSync(d_, False);
      return false;
    }, kStartTimeout, 1ms);
  }

  // Moves the frame to (x, y) and reports it.
  void Place(int x, int y) {
    XMoveWindow(d_, frame_, x, y);
    XEvent ev{};
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.event = client_;
    ev.xconfigure.window = client_;
    ev.xconfigure.x = x;
    ev.xconfigure.y = y;
    ev.xconfigure.width = size_[0];
    ev.xconfigure.height = size_[1];
    XSendEvent(d_, client_, False, StructureNotifyMask, &ev);
    XSync(d_, False);
  }

  ::Window Client() const { return client_; }

 private:
  Display* d_;
  ::Window client_ = 0, frame_ = 0;
  std::array<int, 2> size_{};
};

struct HeldPlacing {
  const char* name;
  bool whereAsked;  // the frame set where the window asked to stand, else at the corner
  bool reported;
};
void PrintTo(const HeldPlacing& c, std::ostream* os) { *os << c.name; }

class HeldPlacings : public Ending, public ::testing::WithParamInterface<HeldPlacing> {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = false}; }
};

// Ended while its manager still places it, the game keeps the stored place;
// once the manager has reported, the place it reported is the game's, and
// a manager that never reports has placed the window once it stands where
// it asked. The stored place is a few twips off its pixel: any save
// rewrites it.
TEST_P(HeldPlacings, TheReportDecidesWhetherThereIsAPlaceToSave) {
  const HeldPlacing& c = GetParam();
  const std::string stored = "[Data]\r\nX=1505\r\nY=3005\r\n";
  copy_.WriteIni(stored);
  HeldManager manager(X().DisplayName());
  game_ = X().Launch(copy_.Executable(), copy_.Folder());
  ASSERT_TRUE(manager.Take(c.whereAsked)) << "the game's window was never mapped\n" << game_->Output();
  if (c.reported) manager.Place(300, 250);
  // Once the game answers, it has read all of it.
  ASSERT_TRUE(X().Ping(manager.Client())) << "the game did not answer";
  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsWith(0));
  EXPECT_EQ(copy_.ReadIni(), c.reported ? StoredPlace(300, 250) : c.whereAsked ? StoredPlace(100, 200) : stored);
}

const HeldPlacing kHeldPlacings[] = {
    {"ReportStillToCome", false, false},
    {"Reported", false, true},
    {"FramedWhereItAskedAndNeverReported", true, false},
};

INSTANTIATE_TEST_SUITE_P(Manager, HeldPlacings, ::testing::ValuesIn(kHeldPlacings), support::CaseName{});

// ---------------------------------------------------------------- the window manager's close

TEST_F(Ending, TheWindowManagersCloseWithTheDialogOpenEndsAndSaves) {
  struct Case {
    const char* what;
    bool game, dialogFirst, dialogAfter;
  };
  const Case cases[] = {
      {"the game's window", true, false, false},
      {"every window, the dialog first (a logout)", true, true, false},
      {"every window, the game's first (a logout)", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(copy_.IniPath());
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(MoveTo(120, 340));
    const auto dialog = OpenDialog();
    ASSERT_TRUE(dialog) << "no dialog opened";
    if (c.dialogFirst) SendWindowManagerClose(X().Dpy(), *dialog);
    SendWindowManagerClose(X().Dpy(), window_);
    if (c.dialogAfter) SendWindowManagerClose(X().Dpy(), *dialog);
    EXPECT_TRUE(EndsWith(0));
    EXPECT_EQ(copy_.ReadIni(), StoredPlace(120, 340));
  }
}

// ---------------------------------------------------------------- the display goes away

class ServerKilled : public Ending, public ::testing::WithParamInterface<bool> {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = GetParam()}; }
};

TEST_P(ServerKilled, AfterADragTheDraggedPlaceIsSaved) {
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame());
  place_ = Settled().geometry;
  ASSERT_EQ(place_.x, 100);
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  // Column 0 is the form's own surface whatever the figures do.
  ASSERT_TRUE(X().MouseMove(place_.x, place_.y + 16));
  ASSERT_TRUE(X().MouseDown(1));
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(X().MouseMove(place_.x + 17 * i, place_.y + 16 + 9 * i));
  // The drag follows the pointer while the button is held.
  ASSERT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry.x == place_.x + 170; })) << X().Describe(window_);
  ASSERT_TRUE(X().MouseUp(1));
  const Rect dragged = Settled().geometry;
  ASSERT_EQ(dragged.y, place_.y + 90);
  // The game has seen the drag end once it plays again.
  const Capture after = X().Grab(dragged);
  ASSERT_TRUE(WaitUntil([&] { return X().Grab(dragged).pixels != after.pixels; })) << "the game did not go on";

  X().KillServer();
  // A lost display is a failure, and the status says so; the place is kept.
  EXPECT_TRUE(EndsWith(1));
  EXPECT_EQ(copy_.ReadIni(), StoredPlace(dragged.x, dragged.y));
  EXPECT_EQ(Temps(copy_.Folder()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Desktops, ServerKilled, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "WindowManager" : "BareServer"); });

// The game ended while a drag is under way, the button still held: the place
// kept is where the window is then, not where the drag began.
struct EndOfADrag {
  const char* name;
  bool windowManager;
  bool serverKilled;  // else SIGTERM, the end of the session
};
void PrintTo(const EndOfADrag& e, std::ostream* os) { *os << e.name; }

class DuringADrag : public Ending, public ::testing::WithParamInterface<EndOfADrag> {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = GetParam().windowManager}; }
};

TEST_P(DuringADrag, TheEndKeepsWhereTheWindowIs) {
  copy_.WriteIni("[Data]\r\nX=1500\r\nY=750\r\n");
  ASSERT_NO_FATAL_FAILURE(StartGame());
  place_ = Settled().geometry;
  ASSERT_EQ(place_.x, 100);
  // Column 0 is the form's own surface whatever the figures do.
  ASSERT_TRUE(X().MouseMove(place_.x, place_.y + 16));
  ASSERT_TRUE(X().MouseDown(1));
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(X().MouseMove(place_.x + 17 * i, place_.y + 16 + 9 * i));
  ASSERT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry.x == place_.x + 170; })) << X().Describe(window_);
  const Rect dragged = Settled().geometry;
  ASSERT_EQ(dragged.y, place_.y + 90);
  // The game has read everything the server sent it until now once it
  // answers; the button is still down.
  ASSERT_TRUE(X().Ping(window_)) << "the game did not answer";
  if (GetParam().serverKilled) {
    X().KillServer();
    EXPECT_TRUE(EndsWith(1));
  } else {
    ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
    EXPECT_TRUE(EndsWith(0));
  }
  EXPECT_EQ(copy_.ReadIni(), StoredPlace(dragged.x, dragged.y));
}

INSTANTIATE_TEST_SUITE_P(Ends, DuringADrag,
                         ::testing::Values(EndOfADrag{"SignalWithAWindowManager", true, false},
                                           EndOfADrag{"ServerKilledWithAWindowManager", true, true},
                                           EndOfADrag{"SignalOnABareServer", false, false},
                                           EndOfADrag{"ServerKilledOnABareServer", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- double-clicks

// (That the left button's double-click ends it, the window's own tests show.)
TEST_F(Ending, NoOtherButtonsDoubleClickEndsTheGame) {
  const std::string ini = "[Data]\r\nX=1500\r\nY=750\r\n";
  copy_.WriteIni(ini);
  ASSERT_NO_FATAL_FAILURE(StartGame());
  place_ = Settled().geometry;
  // Column 0 lies outside the maze: the form's own surface, whatever the figures do.
  ASSERT_TRUE(X().MouseMove(place_.x, place_.y + 16));
  struct Case {
    const char* what;
    std::vector<std::string> xdotool;
  };
  const std::vector<std::string> rightBurst = {"click", "--repeat", "10", "--delay", "1", "3"};
  const Case cases[] = {
      // The first while the game waits for a start key, the rest in play.
      {"right clicks a millisecond apart, waiting", rightBurst},
      {"a middle double-click", {"click", "--repeat", "2", "--delay", "60", "2"}},
      {"a right double-click", {"click", "--repeat", "2", "--delay", "60", "3"}},
      {"right clicks a millisecond apart", rightBurst},
      {"right clicks a millisecond apart, again", rightBurst},
      {"right clicks a millisecond apart, once more", rightBurst},
  };
  bool playing = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(X().Xdotool(c.xdotool));
    // Every press has been handled once the game plays on with no menu up:
    // the menus the presses opened are closed one by one, and the game's
    // frame changes between two looks at it with none open. (The first
    // start key lets it play.)
    const bool playsOn = WaitUntil([&] {
      if (!game_->Running()) return true;
      if (Popups() > 0) {
        X().Key("Escape");
        return false;
      }
      if (!playing) X().Key("Return");
      const Capture before = X().Grab(place_);
      playing = WaitUntil([&] { return X().Grab(place_).pixels != before.pixels; }, 1s) && Popups() == 0;
      return playing;
    }, 30s);
    ASSERT_TRUE(game_->Running()) << "the game ended with " << Describe(*game_->WaitForExit(0ms));
    ASSERT_TRUE(playsOn) << "the game does not play on; " << Popups() << " menus are up";
  }
  EXPECT_EQ(copy_.ReadIni(), ini);
}

// ---------------------------------------------------------------- a write cut short

struct CutShort {
  const char* name;
  int failFsync;      // the n-th fsync in the folder fails
  int stopAt;         // the game stops just before its n-th fsync or rename in the folder
  int thenSignal;     // and is sent this, then continued
  bool linked = false;  // the file has another name, so it is replaced in place
};
void PrintTo(const CutShort& c, std::ostream* os) { *os << c.name << (c.linked ? ", linked" : ""); }

class WriteCutShort : public Ending, public ::testing::WithParamInterface<CutShort> {};

// Whatever happens to the exit's write, the file holds the place it held
// before or the new one, never the X of one and the Y of the other; a
// temporary file left by a killed writer goes with the next write. A file
// with another name (a hard link) is replaced in place, and the same holds
// of it, with both names naming one file throughout.
TEST_P(WriteCutShort, LeavesTheOldPlaceOrTheNewOne) {
  const CutShort& c = GetParam();
  const std::string old = StoredPlace(100, 50);
  copy_.WriteIni(old);
  const fs::path other = copy_.Folder() / "backup.ini";
  if (c.linked) fs::create_hard_link(copy_.IniPath(), other);
  const auto sameFile = [&] {
    if (c.linked) {
      EXPECT_TRUE(fs::equivalent(copy_.IniPath(), other)) << "the other name lost the file";
    }
  };
  std::map<std::string, std::string> env{{"LD_PRELOAD", E2E_PATH_QUIBBET_FAULTS},
                                         {"QUIBBET_FAULTS_FOLDER", copy_.Folder().string()}};
  if (c.failFsync) env["QUIBBET_FAULTS_FAIL_FSYNC"] = std::to_string(c.failFsync);
  if (c.stopAt) env["QUIBBET_FAULTS_STOP_AT"] = std::to_string(c.stopAt);
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = env}));
  ASSERT_NO_FATAL_FAILURE(MoveTo(300, 200));
  const std::string moved = StoredPlace(300, 200);

  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  if (c.stopAt) {
    // A write with fewer steps than that never stops: the game just ends.
    WaitUntil([&] { return Stopped(game_->Pid()) || !game_->Running(); });
    if (game_->Running()) {
      ASSERT_EQ(::kill(game_->Pid(), c.thenSignal), 0);
      ::kill(game_->Pid(), SIGCONT);
    }
  }
  const auto status = game_->WaitForExit();
  ASSERT_TRUE(status) << "the game did not end";
  if (c.thenSignal == SIGKILL && !status->exited) {
    EXPECT_EQ(status->code, SIGKILL);
  } else {
    EXPECT_TRUE(status->Ok()) << Describe(*status);
  }
  const std::string after = copy_.ReadIni();
  EXPECT_TRUE(after == old || after == moved) << "the file holds\n" << after;
  if (c.thenSignal == SIGTERM) {
    EXPECT_EQ(after, moved) << "a second signal lost the place";
  }
  if (c.failFsync == 1) {
    EXPECT_EQ(after, old) << "the write that failed changed the file";
  }
  sameFile();

  // The next game's exit clears what a killed one left.
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(MoveTo(400, 250));
  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(EndsWith(0));
  EXPECT_EQ(copy_.ReadIni(), StoredPlace(400, 250));
  EXPECT_EQ(Temps(copy_.Folder()), std::vector<std::string>{});
  sameFile();
}

// Each fault of the write, for a file of one name and for one of two.
std::vector<CutShort> AllCutsShort() {
  const CutShort faults[] = {
      {"FirstFsyncFails", 1, 0, 0},          {"SecondFsyncFails", 2, 0, 0},
      {"ThirdFsyncFails", 3, 0, 0},          {"KilledAtTheFirstStep", 0, 1, SIGKILL},
      {"KilledAtTheSecondStep", 0, 2, SIGKILL}, {"KilledAtTheThirdStep", 0, 3, SIGKILL},
      {"KilledAtTheFourthStep", 0, 4, SIGKILL}, {"KilledAtTheFifthStep", 0, 5, SIGKILL},
      {"SignalledAgainAtTheFirstStep", 0, 1, SIGTERM}, {"SignalledAgainAtTheSecondStep", 0, 2, SIGTERM},
      {"SignalledAgainAtTheFourthStep", 0, 4, SIGTERM},
  };
  std::vector<CutShort> all;
  for (const bool linked : {false, true})
    for (CutShort c : faults) {
      c.linked = linked;
      all.push_back(c);
    }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteCutShort, ::testing::ValuesIn(AllCutsShort()), [](const auto& info) {
  return std::string(info.param.name) + (info.param.linked ? "WithAnotherName" : "");
});

// ---------------------------------------------------------------- copies ending at once

struct Copies {
  int count;
  int rounds;
};
void PrintTo(const Copies& c, std::ostream* os) { *os << c.count << " copies"; }

class CopiesEndingAtOnce : public Ending, public ::testing::WithParamInterface<Copies> {};

// Copies of the game in one folder, each moved to a place of its own, all
// sent the end of the session at once: the file holds one copy's X and Y.
TEST_P(CopiesEndingAtOnce, LeaveOneCopysPlaceWhole) {
  const Copies& c = GetParam();
  const std::string start = StoredPlace(50, 50);
  for (int round = 0; round < c.rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    copy_.WriteIni(start);
    std::vector<std::unique_ptr<Process>> games;
    for (int i = 0; i < c.count; ++i) games.push_back(X().Launch(copy_.Executable(), copy_.Folder()));
    // Each copy's window, found in one look at all of them.
    std::map<pid_t, WindowId> windows;
    ASSERT_TRUE(WaitUntil([&] {
      windows.clear();
      for (WindowId w : X().FindWindows({.title = "Form1", .pid = std::nullopt})) {
        const WindowInfo info = X().Describe(w);
        if (info.geometry.width == kSize) windows[info.pid] = w;
      }
      return windows.size() == games.size();
    }, kStartTimeout)) << windows.size() << " of " << games.size() << " windows came up";
    std::vector<std::string> move;
    std::map<WindowId, Rect> targets;
    std::set<std::string> places;
    for (int i = 0; i < c.count; ++i) {
      const WindowId w = windows.at(games[i]->Pid());
      const int x = 100 + 40 * i, y = 300 + 11 * i;
      for (const std::string& a : {std::string("windowmove"), std::to_string(w), std::to_string(x), std::to_string(y)})
        move.push_back(a);
      targets[w] = {x, y, kSize, kSize};
      places.insert(StoredPlace(x, y));
    }
    ASSERT_TRUE(X().Xdotool(move));
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& [w, at] : targets)
        if (X().Describe(w).geometry != at) return false;
      return true;
    }));
    for (const auto& [w, at] : targets) ASSERT_TRUE(X().Ping(w)) << "a copy did not answer";
    for (auto& g : games) ::kill(g->Pid(), SIGTERM);
    for (auto& g : games) {
      const auto status = g->WaitForExit();
      ASSERT_TRUE(status && status->Ok()) << (status ? Describe(*status) : "still running") << g->Output();
    }
    const std::string after = copy_.ReadIni();
    EXPECT_TRUE(places.count(after)) << "the file holds\n" << after;
    EXPECT_EQ(Temps(copy_.Folder()), std::vector<std::string>{});
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(InOneFolder, CopiesEndingAtOnce, ::testing::Values(Copies{2, 50}, Copies{20, 50}),
                         [](const auto& info) { return std::to_string(info.param.count) + "Copies"; });

}  // namespace
