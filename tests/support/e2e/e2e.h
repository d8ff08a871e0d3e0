#pragma once
// End-to-end harness: a private X server with a real window manager, the
// programs under test started as child processes, and the X server asked
// what it really shows. Every wait is bounded by a deadline; nothing here
// measures time.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class QImage;

// Xlib's own types, without pulling its macros (None, Bool, Status ...) into
// every test.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;
using WindowId = XID;

// Generous, because several sessions and the build itself share the machine.
inline constexpr Millis kStartTimeout = 20s;
inline constexpr Millis kWaitTimeout = 10s;

// Polls `done` until it holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& done, Millis timeout = kWaitTimeout, Millis poll = 10ms);

// A built program's path, from the compile definition E2E_PATH_<NAME> that
// tests/e2e/CMakeLists.txt writes for every program a test names; an
// environment variable of the same name wins.
std::filesystem::path ProgramPath(const std::string& envName, const char* builtIn);

// A fresh folder under the system's temporary folder, removed with its
// contents at the end unless Keep() was called.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "quibbet-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes exactly as given (no line-end translation).
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// How a child process ended.
struct ExitStatus {
  bool exited = false;  // by exit(); otherwise by a signal
  int code = 0;         // the exit code, or the signal number
  bool Ok() const { return exited && code == 0; }
};
std::string Describe(const ExitStatus& status);

// What a process has used so far, from /proc: its CPU time (user and system,
// in the kernel's clock ticks turned into milliseconds) and its peak resident
// memory (VmHWM). Nothing once the process is gone for good; a process that
// has ended but is not yet reaped still answers for its CPU time.
std::optional<Millis> CpuTime(pid_t pid);
std::optional<long> PeakResidentKb(pid_t pid);

struct LaunchOptions {
  std::vector<std::string> argv;                  // argv[0] is the program's path
  std::map<std::string, std::string> env;         // set over the test's own environment
  std::vector<std::string> unsetEnv;              // removed from it
  std::filesystem::path workingDir;               // empty: the test's own
  std::filesystem::path stdoutPath, stderrPath;   // empty: /dev/null
  int passFd = -1;                                // handed to the child as fd 3
};

// A child process in a process group of its own, which dies with the test;
// when the process ends, whatever it left running in its group is killed.
class Process {
 public:
  explicit Process(const LaunchOptions& options);
  ~Process();  // kills the group if still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the process has ended, or nothing at the deadline.
  std::optional<ExitStatus> WaitForExit(Millis timeout = kWaitTimeout);
  // SIGTERM to the group, then SIGKILL when it does not end soon.
  ExitStatus Kill();
  std::string Stdout() const;
  std::string Stderr() const;
  // Both outputs, labelled, for a failure message.
  std::string Output() const;

 private:
  std::optional<ExitStatus> reap(bool block);
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::filesystem::path stdout_, stderr_;
};

// A program copied into a folder of its own, so that the INI file beside it
// (folder + name + ".ini") belongs to one test only.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::filesystem::path& built);
  const std::filesystem::path& Executable() const { return exe_; }
  const std::filesystem::path& Folder() const { return dir_.Path(); }
  std::filesystem::path IniPath() const;
  bool IniExists() const;
  std::string ReadIni() const;
  void WriteIni(const std::string& bytes) const;
  // Where a launched copy's stdout and stderr go.
  std::filesystem::path LogPath(const std::string& name) const { return dir_.Path() / name; }
  void Keep() { dir_.Keep(); }

 private:
  TempDir dir_;
  std::filesystem::path exe_;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r);

// What the X server and the window manager say about one client window.
struct WindowInfo {
  WindowId id = 0;
  std::string title;
  pid_t pid = 0;                    // _NET_WM_PID, 0 when not set
  Rect geometry;                    // the client area, in root coordinates
  bool viewable = false;
  bool overrideRedirect = false;
  std::vector<std::string> netWmState;       // _NET_WM_STATE atom names
  std::vector<std::string> windowType;       // _NET_WM_WINDOW_TYPE atom names
  std::optional<std::vector<long>> frameExtents;  // _NET_FRAME_EXTENTS: left, right, top, bottom
  WindowId frame = 0;               // the ancestor that is a child of the root
  Rect frameGeometry;

  bool HasState(const std::string& atom) const;
  // Whether the window manager drew anything around the client.
  bool Decorated() const;
};
std::ostream& operator<<(std::ostream& os, const WindowInfo& w);

struct WindowQuery {
  std::string title;                // WM_NAME or _NET_WM_NAME, exactly
  std::optional<pid_t> pid;         // _NET_WM_PID
  bool viewable = true;             // only mapped and viewable windows
};

// Pixels read back from the root window: what is really on the screen.
struct Capture {
  Rect area;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * area.width + x]; }
  QImage ToImage() const;
  // Saves the capture, scaled up by nearest neighbour, as
  // <artefacts>/<suite>.<test>-<label>.png; returns the path.
  std::filesystem::path SaveArtefact(const std::string& label, int scale = 8) const;
};
std::filesystem::path ArtefactsDir();

// One private X server (Xvfb) on a display of its own, with openbox managing
// it unless told otherwise. Tears both down when destroyed.
class XSession {
 public:
  // A monitor as RandR 1.5 describes one (xrandr --setmonitor): a named
  // part of the screen.
  struct Monitor {
    Rect area;
    bool primary = false;
  };
  struct Options {
    int width = 1024;
    int height = 768;
    bool windowManager = true;
    // The screen split into these monitors before the window manager starts;
    // none: the one monitor of the whole screen.
    std::vector<Monitor> monitors{};
    // A display whose server runs already (the XWayland of a compositor): the
    // session starts neither a server nor a window manager, and only talks
    // to it. Width, height and monitors are the server's own.
    std::string attach{};
  };
  XSession();
  explicit XSession(const Options& options);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  const std::string& DisplayName() const { return displayName_; }
  Display* Dpy() const { return dpy_; }
  int ScreenWidth() const;
  int ScreenHeight() const;
  // _NET_WORKAREA of desktop 0, or the whole screen without one.
  Rect WorkArea() const;

  // DISPLAY and QT_QPA_PLATFORM=xcb, for a program to start on this server.
  std::map<std::string, std::string> Env() const;
  // Starts a program here, in `logDir`: its working folder, its
  // XDG_RUNTIME_DIR, and where <name>.stdout and <name>.stderr go.
  // `extraEnv` is set over Env(). The scaling variables of Qt and the
  // desktop's session variables are removed from what the test inherits, so
  // a test that wants one (QT_SCALE_FACTOR, say) names it in `extraEnv`.
  // `wrapper`, when given, is run in the program's place with the program
  // and its arguments after its own (setpriv, to run as another user).
  std::unique_ptr<Process> Launch(const std::filesystem::path& program, const std::filesystem::path& logDir,
                                  const std::map<std::string, std::string>& extraEnv = {},
                                  const std::vector<std::string>& args = {},
                                  const std::vector<std::string>& wrapper = {});

  // Ends the X server (and with it the window manager) while its clients
  // run: the way a display goes away under a program. The session's own
  // connection is closed first; nothing that talks to the server may be
  // used afterwards.
  void KillServer();
  bool ServerRunning() const { return dpy_ != nullptr; }
  // The server's process, for a test that stops it (SIGSTOP) to make a
  // display that accepts connections and never answers; it must go on
  // (SIGCONT) before the session ends. 0 for an attached session.
  pid_t ServerPid() const;

  // Every window matching the query, in the order of a walk of the tree.
  std::vector<WindowId> FindWindows(const WindowQuery& query) const;
  // The first match, waiting for one to appear.
  std::optional<WindowId> WaitForWindow(const WindowQuery& query, Millis timeout = kWaitTimeout) const;
  WindowInfo Describe(WindowId window) const;
  // Which of a window's rectangles must stop changing for it to stand still.
  enum class Still { Client, Frame, Both };
  // The window once the window manager has stopped moving it: two equal
  // reads in a row of what `what` names. At the deadline, the last read.
  WindowInfo WaitUntilStill(WindowId window, Still what = Still::Both, Millis timeout = kWaitTimeout) const;
  // _NET_CLIENT_LIST_STACKING, bottom first.
  std::vector<WindowId> ClientStacking() const;
  WindowId ActiveWindow() const;   // _NET_ACTIVE_WINDOW
  WindowId FocusedWindow() const;     // XGetInputFocus

  Capture Grab(const Rect& area) const;
  // The window's own pixels (where the root shows nothing of it: a rootless
  // XWayland's).
  Capture GrabWindow(WindowId window) const;
  // Grabs until the capture stops changing (two equal reads in a row), so a
  // frame half painted is not taken; nothing if it never settles.
  std::optional<Capture> GrabSettled(const Rect& area, Millis timeout = kWaitTimeout) const;

  // Key state as XQueryKeymap reports it: the global state the game reads.
  bool KeyIsDown(const std::string& keysym) const;

  // A dock window of our own that reserves `pixels` at the bottom of the
  // screen; returns once the window manager has shrunk the work area.
  void ReserveBottomStrut(int pixels);

  // xdotool on this display; false when it did not run or failed.
  bool Xdotool(const std::vector<std::string>& args) const;
  bool Key(const std::string& keysym) const { return Xdotool({"key", keysym}); }
  bool KeyDown(const std::string& keysym) const { return Xdotool({"keydown", keysym}); }
  bool KeyUp(const std::string& keysym) const { return Xdotool({"keyup", keysym}); }
  bool MouseMove(int rootX, int rootY) const;
  bool MouseDown(int button) const { return Xdotool({"mousedown", std::to_string(button)}); }
  bool MouseUp(int button) const { return Xdotool({"mouseup", std::to_string(button)}); }
  bool Click(int button) const { return Xdotool({"click", std::to_string(button)}); }
  bool DoubleClick(int button) const;

  // The session's own logs (server and window manager), for failure messages.
  std::string Logs() const;

 private:
  TempDir dir_;
  std::string displayName_;
  std::unique_ptr<Process> server_;
  std::unique_ptr<Process> wm_;
  Display* dpy_ = nullptr;
  std::vector<WindowId> own_;
};

// A plain window of our own, on a connection of its own, that can take the
// keyboard focus away from the program under test and records the keys that
// reach it.
class FocusWindow {
 public:
  FocusWindow(const XSession& session, const Rect& where, const std::string& title = "Elsewhere");
  ~FocusWindow();
  FocusWindow(const FocusWindow&) = delete;
  FocusWindow& operator=(const FocusWindow&) = delete;

  WindowId Id() const { return window_; }
  // Asks the window manager to activate it (_NET_ACTIVE_WINDOW), sets the
  // input focus, and waits until the server reports the focus here.
  bool TakeFocus(Millis timeout = kWaitTimeout);
  bool HasFocus() const;
  // Waits for a press (or release) of the key to arrive at this window.
  bool WaitForKey(const std::string& keysym, bool press, Millis timeout = kWaitTimeout);

 private:
  void drain();
  const XSession& session_;
  Display* dpy_ = nullptr;
  WindowId window_ = 0;
  std::vector<std::pair<unsigned long, bool>> keys_;  // keysym, press
};

// A test with a private X session per test; on failure, the session's logs
// join the test's output.
class XSessionTest : public ::testing::Test {
 protected:
  virtual XSession::Options SessionOptions() const { return {}; }
  void SetUp() override;
  void TearDown() override;
  XSession& X() { return *session_; }

 private:
  std::unique_ptr<XSession> session_;
};

}  // namespace e2e
