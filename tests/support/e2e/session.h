#pragma once
// A private X server with a real window manager, and what the tests ask of
// it: windows, pixels, the key state, and input through xdotool.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture.h"
#include "process.h"
#include "support/files.h"
#include "wait.h"
#include "windows.h"

namespace e2e {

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
    // RandR's one output switched off before the window manager starts: the
    // server shows no monitor at all, its root window as large as ever.
    bool noMonitor = false;
    // A display whose server runs already (the XWayland of a compositor): the
    // session starts neither a server nor a window manager, and only talks
    // to it. Width, height and monitors are the server's own.
    std::string attach{};
    // A bare server as X servers run by default, that ends where others
    // reset: when its last client leaves (Xvfb -terminate). The session
    // starts no window manager and makes no connection of its own until
    // Connect, so that a program started first is the server's first client.
    bool endsWithLastClient = false;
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
  // `unsetEnv` names variables the program starts without, unless
  // `extraEnv` sets them; XDG_RUNTIME_DIR among them too.
  std::unique_ptr<Process> Launch(const std::filesystem::path& program, const std::filesystem::path& logDir,
                                  const std::map<std::string, std::string>& extraEnv = {},
                                  const std::vector<std::string>& args = {},
                                  const std::vector<std::string>& wrapper = {},
                                  const std::vector<std::string>& unsetEnv = {});

  // Ends the X server (and with it the window manager) while its clients
  // run: the way a display goes away under a program. The session's own
  // connection is closed first; nothing that talks to the server may be
  // used afterwards.
  void KillServer();
  bool ServerRunning() const { return dpy_ != nullptr; }
  // Whether the server's process still runs, connected to or not.
  bool ServerProcessRunning() const;
  // The session's own connection, for a session of a server that ends with
  // its last client (Options::endsWithLastClient); until then nothing that
  // talks to the server may be used. False when the server refuses it.
  bool Connect();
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

  // Asks the program that owns `window` for a _NET_WM_PING and waits for its
  // answer: once it comes, the program has read every event the server sent
  // it before (a move of its window, say). False when no answer came.
  bool Ping(WindowId window, Millis timeout = kWaitTimeout) const;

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

  // Runs one of the X tools (xrandr, xdotool, xmodmap) against this server
  // and waits for it: nothing when it ended well, else how it ended and what
  // it said.
  std::optional<std::string> RunTool(std::vector<std::string> argv) const;

 private:
  support::ScratchDir dir_;
  std::string displayName_;
  std::unique_ptr<Process> server_;
  std::unique_ptr<Process> wm_;
  Display* dpy_ = nullptr;
  std::vector<WindowId> own_;
};

}  // namespace e2e
