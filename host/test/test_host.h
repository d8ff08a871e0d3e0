#pragma once
// The headless host the unit, scenario and ui tests run the real forms on:
// scripted keys, a clock that only counts, timers on a time of the test's
// own, windows that keep the last frame put, chosen menu items, scripted
// drags, recorded message boxes and dialogs, and an end that unwinds. No
// window system is touched; files go to the file system the test gives.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace host::test {

// What the program's end throws in a test.
struct ProgramEnded {
  int code;
};

class TestHost;

// The keyboard a test plays.
class ScriptedKeys : public KeyFeed {
 public:
  explicit ScriptedKeys(TestHost& host) : host_(host) {}
  KeyState Query(int vk) override {
    ++queries;
    return table_.Query(vk);
  }
  bool IsHeld(int vk) override {
    ++queries;
    return table_.IsHeld(vk);
  }
  void ThreadWasAway() override { ++awayCount; }
  void Hold(int vk);     // goes down and stays down
  void Release(int vk);  // comes up
  void Tap(int vk);      // goes down and up between two queries
  void ReleaseAll();
  int queries = 0;
  int awayCount = 0;

 private:
  TestHost& host_;
  KeyTable table_;
};

class TestWindow : public Window {
 public:
  explicit TestWindow(WindowEvents& events, std::string name) : name(std::move(name)), events_(events) {}
  Rect Geometry() const override { return geometry; }
  void SetGeometry(Rect r) override { geometry = r; }
  double Scale() const override { return scale; }
  bool Visible() const override { return visible; }
  bool Placed() const override { return visible && !placing; }
  void SetVisible(bool v) override { visible = v; }
  void Close() override { visible = false; }
  void SetTitle(const std::string& t) override { title = t; }
  void SetBorderless(bool b) override { borderless = b; }
  void SetInTaskbar(bool t) override { inTaskbar = t; }
  void KeepAbove(bool show) override {
    above = true;
    if (show) visible = true;
  }
  void SetShape(const std::vector<Rect>* rects) override {
    shaped = rects != nullptr;
    shape = rects ? *rects : std::vector<Rect>();
  }
  bool PaintsItself() const override { return false; }
  bool PutFrame(const FrameView& frame, Rect area) override;
  void Repaint() override {}

  // What the user does to the window.
  void Press(int button, double x, double y, int shift = 0) { events_.Pressed(button, shift, {x, y}); }
  // A double-click of the left button: its first press, then the double-click.
  void DoubleClick(double x, double y) {
    events_.Pressed(kLeftButton, 0, {x, y});
    events_.DoubleClicked({x, y});
  }
  void RequestClose() { events_.CloseRequested(); }
  void Expose() { events_.Exposed(); }

  // The pixel at (x, y) of what the window holds: every put so far, each
  // over the last; 0 where nothing was put.
  std::uint32_t Shown(int x, int y) const;

  const std::string name;
  Rect geometry;
  double scale = 1;
  bool visible = false, borderless = false, inTaskbar = true, above = false;
  // The window system is still putting the shown window in its place.
  bool placing = false;
  bool shaped = false;
  std::vector<Rect> shape;
  std::string title;
  Size shownSize;
  std::vector<std::uint32_t> shown;  // what the window holds, row by row
  std::vector<Rect> puts;            // the area of every put

 private:
  WindowEvents& events_;
};

class TestDialog : public Dialog {
 public:
  TestDialog(TestHost& host, DialogDescription d, DialogEvents& events)
      : description(std::move(d)), host_(host), events_(events) {}
  void Show() override;
  void Hide() override { visible = false; }
  void Click(const std::string& control) { events_.Clicked(control); }
  void RequestClose() { events_.CloseRequested(); }
  const DialogDescription description;
  bool visible = false;
  bool modal = false;

 private:
  TestHost& host_;
  DialogEvents& events_;
};

class TestHost : public Host {
 public:
  // Files go to `files`, the test's own choice.
  explicit TestHost(FileSystem& files);
  ~TestHost() override;

  // Back to how a new test finds it: no key held, nothing slept, no time
  // passed, no record kept, no hook set, the given program paths.
  void Reset(ProgramPaths paths);

  void SetLoopEvents(LoopEvents* events) override { loop_ = events; }
  void SetKeyEvents(KeyEvents* events) override { keyEvents_ = events; }
  void SetEndingEvents(EndingEvents* events) override { endings = events; }

  std::unique_ptr<Window> MakeWindow(WindowEvents& events, const std::string& name) override;
  std::unique_ptr<Timer> MakeTimer(TimerEvents& events) override;
  std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events) override;

  // Runs what the test queued (Later), in order, then returns; with `wait`,
  // a test that queued nothing to come fails (throws std::logic_error), as
  // the program would wait for ever.
  void ProcessEvents(bool wait) override;
  void Run() override { ProcessEvents(true); }
  void Sleep(int ms) override;
  std::chrono::steady_clock::time_point Now() override { return start_ + now_; }

  KeyFeed& Keys() override { return feed ? *feed : keys; }
  int PopupMenu(Window& owner, const std::vector<MenuEntry>& entries) override;
  void ShowMessage(const std::string& /*title*/, const std::string& text) override { messages.push_back(text); }
  void Drag(Window& window) override;
  std::vector<Monitor> Monitors() override { return monitors; }
  ProgramPaths Program() override { return paths; }
  FileSystem& Files() override { return files_; }
  [[noreturn]] void Exit(int code) override;

  // The test's own time: timers fire as it passes, in order, each on the
  // event loop (between them the loop's frames are put).
  void Advance(std::chrono::milliseconds time);
  // Something the event loop runs at its next turn.
  void Later(std::function<void()> event) { pending_.push_back(std::move(event)); }
  // Tells the core a key changed, as a feed does.
  void KeyActivity() {
    if (keyEvents_) keyEvents_->KeyActivity();
  }
  // The frames the loop puts before it waits.
  void FramesDue() {
    if (loop_) loop_->FramesDue();
  }

  ScriptedKeys keys{*this};
  // Another feed in the keys' place, for a test that needs one; null for them.
  KeyFeed* feed = nullptr;
  // Sleep only counts: the time asked for, the calls, every wait in order.
  std::int64_t slept = 0;
  int sleeps = 0;
  std::vector<int> waits;
  // Runs in each Sleep, with the window as the game blocks in it.
  std::function<void(int ms)> onSleep;
  // Picks the popup's item: the entries as shown, the chosen id back (-1
  // dismisses, as does no chooser).
  std::function<int(Window& owner, const std::vector<MenuEntry>& entries)> choosePopup;
  std::function<void(Window& window)> onDrag;
  // Runs as a dialog is shown: what the user does with it.
  std::function<void(TestDialog& dialog)> onDialog;
  std::vector<std::string> messages;
  std::vector<TestWindow*> windows;  // every window alive, made first first
  std::vector<TestDialog*> dialogs;
  std::vector<Monitor> monitors;
  ProgramPaths paths;
  EndingEvents* endings = nullptr;

 private:
  friend class TestTimer;
  FileSystem& files_;
  LoopEvents* loop_ = nullptr;
  KeyEvents* keyEvents_ = nullptr;
  std::deque<std::function<void()>> pending_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::time_point();
  std::chrono::nanoseconds now_{0};
  std::vector<class TestTimer*> timers_;
  std::uint64_t nextOrder_ = 0;
};

// The entry of `entries` reached through the captions of `path` (each a
// submenu but the last): its id, or -1.
int EntryId(const std::vector<MenuEntry>& entries, const std::vector<std::string>& path);

}  // namespace host::test
