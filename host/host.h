#pragma once
// The seam: everything a window system does for the program, one call at a
// time, each with who calls it, when, and what it may assume. A host is one
// folder under host/ that implements this header; the core (core/) calls it
// and it calls the core back only through the listener interfaces below,
// never through an include. Only the C++ standard library is used here.
//
// Everything runs on the one user-interface thread unless a call says
// otherwise. A host never calls a listener from inside a call that the core
// made, except where the call says it lets events through (ProcessEvents,
// PopupMenu, Drag, Dialog::Show's caller's wait, Sleep never).
//
// Lengths are the window system's logical pixels: device pixels divided by
// the display's scale (Window::Scale), about a 96th of an inch; the core
// turns them into twips. Where a host chooses the scale itself it is a whole
// number (on Windows the nearest to the monitor's dots per inch over 96), so
// that each pixel is a square of whole device pixels and a place converts
// back and forth exactly. A frame is never put a pixel at a time: the core
// composes it and hands over the whole frame and the box that changed.
//
// No name here is a macro of a system's headers (<windows.h> makes
// MessageBox, ReplaceFile, CreateWindow and many more into macros of their
// wide forms): a host includes this header and its system's in either order.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The exit status after a fatal failure (a message box and the end, or a
// display that went away): the shell that started the program must not read
// it as a clean end.
inline constexpr int kFatalExitCode = 1;
// The exit status after a mistake on the command line: an unknown option, or
// a value that cannot be used.
inline constexpr int kUsageExitCode = 2;

// Whole pixels; a Rect's far edges are excluded (x + width is the first
// column outside it).
struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct PointF {
  double x = 0, y = 0;
};
struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// A composed frame as the core holds it: rows of 32-bit pixels 0xAARRGGBB in
// the machine's byte order (the toolkit's ARGB32 layout, which X11's 24-bit
// TrueColor and GDI's 32-bit DIBs take as they are); alpha is 0xFF. Valid
// until the next call into the core.
struct FrameView {
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;  // pixels from one row to the next
  const std::uint32_t* Row(int y) const { return pixels + y * stride; }
};

// An image the host keeps a copy of (an icon, a dialog's picture); same
// pixels as a frame, rows packed.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row by row from the top
};

// Mouse buttons and shift keys, as the run time's handlers number them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kShift = 1, kControl = 2, kAlt = 4;

// ---------------------------------------------------------------- windows

// What a top-level window tells the core. Implemented by the core, one per
// window; the host calls it from its event handling.
class WindowEvents {
 public:
  // A button went down at `at`, in the window's pixels (between pixels on a
  // scaled screen). The core finds the child it lands on and runs its
  // handler, which may run a popup menu or a drag before it returns.
  virtual void Pressed(int button, int shift, PointF at) = 0;
  // The left button's second press in quick succession. For the other
  // buttons the host reports a second press as a press.
  virtual void DoubleClicked(PointF at) = 0;
  // The window manager (or the user through it) asks to close the window,
  // also while a modal dialog is up. The host has not closed it.
  virtual void CloseRequested() = 0;
  // The window system lost what the window shows (an Expose). The core puts
  // the whole frame again (Window::PutFrame) before this returns.
  virtual void Exposed() = 0;
  // For a window that paints itself (PaintsItself): the frame to paint, the
  // window's image with its children composed over it, composed now.
  virtual FrameView Paint() = 0;

 protected:
  ~WindowEvents() = default;
};

// A top-level window. Made hidden, 0 x 0, at a place of the host's choosing.
class Window {
 public:
  virtual ~Window() = default;

  // Where the window's inside stands on the desktop and how large it is; the
  // window manager may have moved it since SetGeometry. While Host::Drag
  // moves it, where it stands at that moment: an end that comes during the
  // drag keeps that place.
  virtual Rect Geometry() const = 0;
  // Moves and sizes the window's inside. The core keeps the place within
  // what the window system can hold (16-bit coordinates in device pixels).
  virtual void SetGeometry(Rect r) = 0;
  // Device pixels per pixel: 1 unless the display is scaled.
  virtual double Scale() const = 0;

  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Whether the window is shown and stands where Geometry says: not yet
  // while the window system is still putting it in its place after it was
  // shown (a window manager that has taken it into a frame and not yet said
  // where the frame stands), when Geometry may read a place it never had:
  // no place of such a window is saved. Where a shown window stands where it
  // was put at once, it is placed while it is visible.
  virtual bool Placed() const { return Visible(); }
  // Hides the window as its form is unloaded.
  virtual void Close() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Set before the window is first shown: no frame or title bar, and no
  // taskbar entry.
  virtual void SetBorderless(bool borderless) = 0;
  virtual void SetInTaskbar(bool inTaskbar) = 0;
  // Keeps the window above every window that is not itself topmost, also
  // when it loses the focus; shows it when `show` is set. The core calls it
  // at start-up, once the window has its place.
  virtual void KeepAbove(bool show) = 0;
  // The window's shape in its own pixels: the window shows and takes the
  // mouse only inside these rectangles (none: the whole window). An empty
  // list shows nothing. The rectangles do not overlap.
  virtual void SetShape(const std::vector<Rect>* rects) = 0;

  // Whether the host paints this window itself, from WindowEvents::Paint,
  // whenever the core says the frame changed (Repaint); else the core puts
  // frames with PutFrame.
  virtual bool PaintsItself() const = 0;
  // Puts the pixels of `area` of `frame` (the top-left of the frame at the
  // window's) into the window: one request, no reply awaited; an empty area
  // puts nothing. The window holds them until it loses them (Exposed). False
  // when nothing was put: the window is not ready for it yet, or from now on
  // paints itself (PaintsItself).
  virtual bool PutFrame(const FrameView& frame, Rect area) = 0;
  // For a window that paints itself: paint soon (not inside this call).
  virtual void Repaint() = 0;
};

// ---------------------------------------------------------------- timers

class TimerEvents {
 public:
  // The period has passed; runs from the event loop.
  virtual void Fired() = 0;

 protected:
  ~TimerEvents() = default;
};

class Timer {
 public:
  virtual ~Timer() = default;
  // Fires `ms` after this call and every `ms` after, until Stop or the next
  // Start; precise to the millisecond, on the user-interface thread. A timer
  // runs from Start to Stop (or its end); while one runs, each firing of it
  // queries the keys (the program's tick), which a key feed may count on
  // (KeyEvents). A timer the core puts to sleep is stopped.
  virtual void Start(int ms) = 0;
  virtual void Stop() = 0;
};

// ---------------------------------------------------------------- keys

// One query of a key: whether it is held now, and whether it went down since
// the previous query of the same key (which the query takes).
struct KeyState {
  bool held = false, pressed = false;
};

// The keyboard as a whole, whichever window has the focus where the window
// system allows (else the program's own windows' keys). Keys are numbered by
// their virtual key codes (13 Return, 27 Escape, 32 Space, 37 to 40 the
// arrows). The pressed-since bit is the feed's to keep: only it can order a
// press against its own reads of the keyboard.
class KeyFeed {
 public:
  virtual ~KeyFeed() = default;
  // A query: the core's GetAsyncKeyState, some sixteen times a tick. Never
  // waits for the window system: it answers from what the feed already
  // knows, or from the key events already waiting for it, taken without
  // waiting at the first query after the event loop woke or a Sleep; only
  // where it was told it may have missed something (ThreadWasAway, a
  // keyboard that came or went) may it read the keyboard afresh first.
  virtual KeyState Query(int vk) = 0;
  // Whether the key is held now; a press stays for the next Query to take.
  virtual bool IsHeld(int vk) = 0;
  // The thread is back from a Sleep, in which it handled no events: a feed
  // that learns of keys through events may have some of that time's still
  // waiting, and must take them, or read the keyboard afresh, at the next
  // query.
  virtual void ThreadWasAway() {}
};

// Implemented by the core: a key went down or up, or the keyboard must be
// read afresh. It runs mostly from inside the host's event handling, or from
// a query where the feed learns of a key there: it does not block, and it
// does not query keys. While none of the host's timers runs (Timer), each
// key event is told as it comes, so that it wakes a sleeping timer at once;
// while one runs, the feed may leave a key event unread until the next
// query and tell it then.
class KeyEvents {
 public:
  virtual void KeyActivity() = 0;

 protected:
  ~KeyEvents() = default;
};

// For feeds that learn of keys as events (a window's own key events, a
// test's script): per key, held and pressed-since.
class KeyTable : public KeyFeed {
 public:
  KeyState Query(int vk) override {
    if (!InRange(vk)) return {};
    const KeyState k{held_[vk], pressed_[vk]};
    pressed_[vk] = false;
    return k;
  }
  bool IsHeld(int vk) override { return InRange(vk) && held_[vk]; }
  // False for a key outside the table.
  bool Down(int vk) {
    if (!InRange(vk)) return false;
    held_[vk] = true;
    pressed_[vk] = true;
    return true;
  }
  bool Up(int vk) {
    if (!InRange(vk)) return false;
    held_[vk] = false;
    return true;
  }
  // Down and up again between two queries.
  bool Tapped(int vk) {
    if (!InRange(vk)) return false;
    pressed_[vk] = true;
    return true;
  }
  void AllUp() {
    for (bool& h : held_) h = false;
  }

 private:
  static bool InRange(int vk) { return vk >= 0 && vk < 256; }
  bool held_[256] = {};
  bool pressed_[256] = {};
};

// ---------------------------------------------------------------- menus and dialogs

// One entry of a popup menu: a separator, an item (an id the core chose) or
// a submenu.
struct MenuEntry {
  std::string caption;
  bool separator = false;
  bool enabled = true;
  bool checked = false;  // only a checked item shows a mark
  int id = -1;
  std::vector<MenuEntry> children;  // a submenu when not empty
};

// A font by the families to try, first found first.
struct Font {
  std::vector<std::string> families;
  double points = 0;
  bool bold = false;
};

// One control of a dialog, placed in the dialog's pixels.
struct DialogControl {
  enum class Kind { kPicture, kLabel, kRule, kButton };
  Kind kind = Kind::kLabel;
  std::string name;
  Rect box;
  std::string text;  // a label's (from its top-left corner) or a button's
  Font font;         // a label's
  Picture picture;   // a kPicture's
  bool isDefault = false;  // a button that Enter presses
};

// A modal dialog with a fixed border: a title and a close box, nothing to
// minimise, maximise or resize; above the always-on-top game window and off
// the taskbar; centred, its frame included, on the screen.
struct DialogDescription {
  std::string title;
  Size size;
  Picture icon;
  // A rule is a white line over one of the window-text colour two pixels
  // wide, across the control's box.
  std::vector<DialogControl> controls;
};

// Implemented by the core's form: what the user did to the dialog.
class DialogEvents {
 public:
  virtual void Clicked(const std::string& control) = 0;
  // The close box; Escape does nothing, since the dialog has no cancel button.
  virtual void CloseRequested() = 0;

 protected:
  ~DialogEvents() = default;
};

class Dialog {
 public:
  virtual ~Dialog() = default;
  // Shows it, modal to the whole program, and returns at once: the caller
  // waits in ProcessEvents(true) until its form is unloaded.
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// ---------------------------------------------------------------- the desktop

struct Monitor {
  Rect geometry;
  // The height of the monitor that panels leave free.
  int workAreaHeight = 0;
};

// ---------------------------------------------------------------- files

// A file opened for reading: bytes by their offset.
class ByteSource {
 public:
  // Up to `size` bytes from `at`; 0 at the end, -1 when the file cannot be
  // read.
  virtual std::int64_t Read(std::uint64_t at, char* into, std::size_t size) = 0;

 protected:
  ~ByteSource() = default;
};

// Bytes [from, to) of the old file give way to `text`.
struct FileEdit {
  std::uint64_t from = 0, to = 0;
  std::string text;
};

// What a replacement writes, planned by the core from the file as it is.
struct FilePlan {
  // false: nothing is written (the file could not be read whole, or the
  // core will not make of it what the edits would)
  bool ok = false;
  bool unchanged = false;  // the file already says it: nothing is written
  std::vector<FileEdit> edits;  // in order, not overlapping
  std::string whyNot;           // when not ok: why, in a few words
};

// The settings file's storage. Paths are the system's own, in UTF-8:
// '/'-separated on POSIX, '\'-separated on Windows (where the host takes '/'
// as well). A folder ends with its separator only when it is a root ("/",
// "C:\"). The core never joins a path itself: it asks Join.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // `name` inside `folder`, with the system's separator between them (one,
  // also after a root).
  virtual std::string Join(const std::string& folder, const std::string& name) = 0;
  // Opens the regular file at `path` if it is smaller than `limit` bytes and
  // hands it to `read`, whose answer it returns; false without calling it
  // when the file is missing, is no regular file, is too large or cannot be
  // opened. Never blocks on a pipe or a device. A file that a replacement
  // rewrites in place (see Replace) is read as it is to be: whole, never
  // half copied.
  virtual bool Read(const std::string& path, std::uint64_t limit,
                    const std::function<bool(ByteSource&)>& read) = 0;
  // Replaces the file at `path` (the file a link points at) whole by the new
  // one that `plan` describes, or not at all: the old file's bytes with the
  // plan's edits, written beside it, flushed and renamed over it, so that a
  // reader or a crash finds the old file or the new one. A file with other
  // names (hard links) keeps them: it is rewritten in place from the new
  // file, which stays beside it until the copy is done, so that a reader
  // still finds the old text or the new, and a replacement cut short is
  // finished by the next one before it reads the file. `plan` gets the
  // file as it is, or null when there is none (then its edits' texts are the
  // whole new file). Writers of the same file, in this process or others,
  // take turns under a lock, which may be a file of its own beside it
  // ("<name>.lock", hidden, left there: on Windows a file held open cannot
  // be moved over). A file of `limit` bytes or more, one the user may not
  // write or whose write bits (on Windows its read-only attribute) say no,
  // is never replaced; nor is one reached through a link that another user
  // may have planted (in a folder that is sticky and everyone's to write, a
  // link that neither the user nor the folder's owner owns), which is read
  // but never written. True when the file holds the plan afterwards; else
  // `whyNot` says why, in a few words on one line: the step that failed and
  // the system's own reason ("cannot make a new file in /x: Permission
  // denied"), or the plan's whyNot when the plan refused.
  virtual bool Replace(const std::string& path, std::uint64_t limit,
                       const std::function<FilePlan(ByteSource* old)>& plan, std::string& whyNot) = 0;
  virtual bool IsFile(const std::string& path) = 0;
  // Whether the program may make files in the folder that holds `file`. A
  // host may say no for a folder its system keeps for installed programs
  // (Program Files on Windows) even where this run could write there (run
  // as an administrator, or on a system that checks no access), so that an
  // installed copy keeps its settings in the same place in every run.
  virtual bool CanCreateBeside(const std::string& file) = 0;
  // Makes the folder that holds `file` and the one that holds that folder,
  // private to the user; the folder above them (a home) must be there
  // already. True when both are there afterwards; else `whyNot` says why,
  // as Replace's does.
  virtual bool MakeFoldersFor(const std::string& file, std::string& whyNot) = 0;
  // Where the program keeps the user's settings when it cannot keep them
  // beside itself, first first: its own folder in the user's configuration
  // folder, the one it writes into, named as the system names such folders
  // (by ProgramFacts::name on POSIX: $XDG_CONFIG_HOME/quibbet, else
  // ~/.config/quibbet; by ProgramFacts::title on Windows:
  // %APPDATA%\Quibbet); then any folder where earlier versions kept them,
  // read until the first write (~/.config itself on POSIX). Empty when the
  // user has no home.
  virtual std::vector<std::string> UserSettingsFolders() = 0;
};

// ---------------------------------------------------------------- the host

// Implemented by the core: the event loop is about to wait, or a host's own
// loop (a drag, a dialog being placed) is about to handle waiting events:
// the core puts the frames drawn since.
class LoopEvents {
 public:
  virtual void FramesDue() = 0;

 protected:
  ~LoopEvents() = default;
};

// Implemented by app/: how the program ends when it is not asked to.
class EndingEvents {
 public:
  // A signal (SIGTERM, SIGHUP, SIGINT: a logout, a closed terminal, Ctrl+C),
  // a console's Ctrl+C, Ctrl+Break or closing, or the end of the session
  // (WM_ENDSESSION on Windows, which a host gets on a window of its own):
  // runs from the event loop, inside whatever the program is doing (a
  // menu's, a dialog's or the system's move loop too). Ends the program;
  // when it returns, the host may end it with status 0.
  virtual void SessionEnding() = 0;
  // The display went away: nothing is left to show. Keeps what must be kept
  // and touches no window; the host then ends the program at once with
  // kFatalExitCode. Runs once, however often the host finds the display gone.
  // A host whose display cannot go away (Windows) never calls it.
  virtual void DisplayLost() = 0;

 protected:
  ~EndingEvents() = default;
};

// Where the program is and what it is called.
struct ProgramPaths {
  std::string folder;  // the executable's, no separator at its end unless a root; empty when unknown
  std::string name;    // the executable's name without its extension
  // The copy an install laid out (the system's installer, its package
  // manager), not one run from its build or a folder it was unpacked or
  // copied to: its folder is nobody's to keep settings in, whoever runs it.
  bool installed = false;
};

// What the program tells the host about itself before it starts: the
// desktop matches its windows to its entry by `name`, and shows `icon`.
struct ProgramFacts {
  std::string name;   // "quibbet": the desktop entry, standard error's prefix
  // "Quibbet": a message box's title, and the name of the program's folder
  // for the user's settings where the system names such folders by the
  // program's title (%APPDATA%\Quibbet on Windows).
  std::string title;
  Picture icon;
};

class Host {
 public:
  virtual ~Host() = default;

  // Set once by the core as it takes the host (core::UseHost), before any
  // other call.
  virtual void SetLoopEvents(LoopEvents* events) = 0;
  virtual void SetKeyEvents(KeyEvents* events) = 0;
  // Set by app/ once the program's forms exist.
  virtual void SetEndingEvents(EndingEvents* events) = 0;

  virtual std::unique_ptr<Window> MakeWindow(WindowEvents& events, const std::string& name) = 0;
  virtual std::unique_ptr<Timer> MakeTimer(TimerEvents& events) = 0;
  virtual std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events) = 0;

  // The event pump: handles the events waiting now and returns; with `wait`,
  // first waits for one when none is (a modal dialog's loop). The core puts
  // its frames before it calls this.
  virtual void ProcessEvents(bool wait) = 0;
  // The program's event loop, until the program ends.
  virtual void Run() = 0;
  // Blocks the thread for `ms`; nothing else runs meanwhile.
  virtual void Sleep(int ms) = 0;
  // A steady clock for the timers' grid.
  virtual std::chrono::steady_clock::time_point Now() = 0;

  virtual KeyFeed& Keys() = 0;

  // Shows `entries` at the mouse pointer and returns the id of the chosen
  // item, or -1 when the menu was dismissed. Events run meanwhile.
  virtual int PopupMenu(Window& owner, const std::vector<MenuEntry>& entries) = 0;
  // A box with the text and an OK button, above every window; returns when
  // it is closed (the run time's MsgBox; not named MessageBox, which
  // <windows.h> defines). The text goes to standard error as well, for a program
  // started from a terminal or with no display to show the box on.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // Lets the window follow the pointer while the left button, which has just
  // gone down on it, stays down; returns when it is up (a window system that
  // never says so returns at once). The window moves only once the pointer
  // has gone past the desktop's drag threshold from where the button went
  // down, and then by the pointer's whole way from there, however late the
  // press is handled; a release before that is a click, which leaves the
  // window where it was (and whose second, soon enough, comes as
  // WindowEvents::DoubleClicked). The window's Geometry then holds its new
  // place. Events run meanwhile.
  virtual void Drag(Window& window) = 0;

  // The monitors, the primary first; none where the host knows of none.
  virtual std::vector<Monitor> Monitors() = 0;

  // As the program was when it started, the same for the whole run: an
  // upgrade may replace or remove the executable while it runs, and the
  // system then names the running file as gone.
  virtual ProgramPaths Program() = 0;
  virtual FileSystem& Files() = 0;

  // Ends the process at once: no handler, no destructor runs. The program
  // ends only through this call (or by returning from main after Run, or
  // before it made the host): a host may have something of the user's to
  // put back first (on Windows, the window-drag setting a drag changed for
  // this logon). A test's host unwinds instead.
  [[noreturn]] virtual void Exit(int code) = 0;
};

// Chooses the window system from the command line and the environment and
// makes its host, in this one place; defined by the host library the build
// selects. Call it first in main, after the program has read its own
// options. Null, having said why in one line on standard error, when there is
// no display to run on. It takes its own options out of argv, in every
// spelling the program's help shows (one dash or two, the value after a
// space or "="); a value of them that the window system cannot use (a
// platform it does not have) it reports in one line, and ends the program
// with kUsageExitCode. A start with nothing wrong prints nothing.
std::unique_ptr<Host> Make(int& argc, char** argv, const ProgramFacts& facts);

}  // namespace host
