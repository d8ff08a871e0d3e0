/*
 * Stands in for a desktop host so that a test can drive the program by hand, with scripted keys,
 * recorded frames, queued events and a clock that moves only when told. Windows, dialogs and
 * timers enter themselves in the host's lists when made and leave them when destroyed, so the host
 * must outlive them. Advance ties the parts together: it drains the event queue, fires the next
 * due timer and repeats until the requested time is reached.
 */
#include "host/test/test_host.h"

#include <algorithm>
#include <stdexcept>

namespace host::test {

void ScriptedKeys::Hold(int vk) {
  if (table_.Down(vk)) host_.KeyActivity();
}
void ScriptedKeys::Release(int vk) {
  if (table_.Up(vk)) host_.KeyActivity();
}
void ScriptedKeys::Tap(int vk) {
  if (table_.Tapped(vk)) host_.KeyActivity();
}
// Reports key activity unconditionally, unlike the single-key calls, which report it only when the
// table returns true.
void ScriptedKeys::ReleaseAll() {
  table_.AllUp();
  host_.KeyActivity();
}

bool TestWindow::PutFrame(const FrameView& frame, Rect area) {
  // Only a change of size clears the picture; otherwise pixels outside the area keep what earlier
  // puts left there.
  if (shownSize.width != frame.width || shownSize.height != frame.height) {
    shownSize = {frame.width, frame.height};
    shown.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
  }
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, frame.width), bottom = std::min(area.y + area.height, frame.height);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      shown[static_cast<std::size_t>(y * frame.width + x)] = frame.Row(y)[x];
  // The area is recorded as passed, before clipping, so a test sees exactly what was asked for.
  puts.push_back(area);
  return true;
}

std::uint32_t TestWindow::Shown(int x, int y) const {
  // Outside the frame the answer is 0, the same as for a pixel not yet put.
  if (x < 0 || y < 0 || x >= shownSize.width || y >= shownSize.height) return 0;
  return shown[static_cast<std::size_t>(y * shownSize.width + x)];
}

void TestDialog::Show() {
  visible = true;
  modal = true;
  // Handed to Later so that Show returns before the test's hook acts on the dialog, which must
  // still exist by then.
  if (host_.onDialog) host_.Later([this] { host_.onDialog(*this); });
}

// A timer on the test's time.
class TestTimer : public Timer {
 public:
  TestTimer(TestHost& host, TimerEvents& events) : host_(host), events_(events) { host_.timers_.push_back(this); }
  ~TestTimer() override {
    auto& all = host_.timers_;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
  void Start(int ms) override {
    running = true;
    period = std::chrono::milliseconds(ms);
    due = host_.now_ + period;
    order = host_.nextOrder_++;
  }
  void Stop() override { running = false; }
  void Fire() {
    // Counted from the last due time, so periods do not drift. Rescheduling comes before the
    // handler, whose own Stop or Start therefore has the last word.
    due += period;
    order = host_.nextOrder_++;
    events_.Fired();
  }
  bool running = false;
  std::chrono::nanoseconds period{0}, due{0};
  std::uint64_t order = 0;

 private:
  TestHost& host_;
  TimerEvents& events_;
};

namespace {

// A window whose list entry goes with it.
class OwnedWindow : public TestWindow {
 public:
  OwnedWindow(TestHost& host, WindowEvents& events, const std::string& name)
      : TestWindow(events, name), host_(host) {
    host_.windows.push_back(this);
  }
  ~OwnedWindow() override {
    auto& all = host_.windows;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }

 private:
  TestHost& host_;
};

class OwnedDialog : public TestDialog {
 public:
  OwnedDialog(TestHost& host, const DialogDescription& d, DialogEvents& events) : TestDialog(host, d, events), host_(host) {
    host_.dialogs.push_back(this);
  }
  ~OwnedDialog() override {
    auto& all = host_.dialogs;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }

 private:
  TestHost& host_;
};

}  // namespace

TestHost::TestHost(FileSystem& files) : files_(files) { Reset({}); }
TestHost::~TestHost() = default;

void TestHost::Reset(ProgramPaths p) {
  feed = nullptr;
  keys.ReleaseAll();
  // Queries come before the counters are zeroed, so that these calls are not counted against the
  // test.
  for (int vk = 0; vk < 256; ++vk) keys.Query(vk);
  keys.queries = 0;
  keys.awayCount = 0;
  slept = 0;
  sleeps = 0;
  waits.clear();
  onSleep = nullptr;
  choosePopup = nullptr;
  onDrag = nullptr;
  onDialog = nullptr;
  messages.clear();
  monitors = {Monitor{{0, 0, 1024, 768}, 768}};
  paths = std::move(p);
  endings = nullptr;
  pending_.clear();
  now_ = std::chrono::nanoseconds(0);
  // Timers are stopped but stay listed, since their owners still hold them.
  for (TestTimer* t : timers_) t->running = false;
}

std::unique_ptr<Window> TestHost::MakeWindow(WindowEvents& events, const std::string& name) {
  return std::make_unique<OwnedWindow>(*this, events, name);
}

std::unique_ptr<Timer> TestHost::MakeTimer(TimerEvents& events) { return std::make_unique<TestTimer>(*this, events); }

std::unique_ptr<Dialog> TestHost::MakeDialog(const DialogDescription& description, DialogEvents& events) {
  return std::make_unique<OwnedDialog>(*this, description, events);
}

void TestHost::ProcessEvents(bool wait) {
  if (wait && pending_.empty()) throw std::logic_error("the program waits for an event the test never sends");
  while (!pending_.empty()) {
    // Taken off the queue before it runs, so an event may queue others; those run in this same
    // call.
    const std::function<void()> event = std::move(pending_.front());
    pending_.pop_front();
    event();
  }
}

void TestHost::Sleep(int ms) {
  waits.push_back(ms);
  if (onSleep) onSleep(ms);
  // Zero and negative waits are still recorded and counted, but add nothing to the total. The
  // clock does not move here.
  if (ms > 0) slept += ms;
  ++sleeps;
}

int TestHost::PopupMenu(Window& owner, const std::vector<MenuEntry>& entries) {
  return choosePopup ? choosePopup(owner, entries) : -1;
}

void TestHost::Drag(Window& window) {
  if (onDrag) onDrag(window);
}

void TestHost::Exit(int code) { throw ProgramEnded{code}; }

void TestHost::Advance(std::chrono::milliseconds time) {
  const std::chrono::nanoseconds end = now_ + time;
  for (;;) {
    ProcessEvents(false);
    TestTimer* next = nullptr;
    // The earliest due timer wins, and on a tie the one scheduled first. With periods of 10 and 15
    // ms started together, Advance(30) fires at 10, 15, 20 and 30; at 30 the 15 ms timer goes
    // first, having been rescheduled at 15, the other at 20.
    for (TestTimer* t : timers_)
      if (t->running && t->due <= end && (!next || t->due < next->due || (t->due == next->due && t->order < next->order)))
        next = t;
    if (!next) break;
    now_ = std::max(now_, next->due);
    next->Fire();
    FramesDue();
  }
  now_ = end;
}

int EntryId(const std::vector<MenuEntry>& entries, const std::vector<std::string>& path) {
  const std::vector<MenuEntry>* at = &entries;
  // Each caption picks the first match at its level, then the search descends into its children.
  // An empty path or an unmatched caption gives -1.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto it = std::find_if(at->begin(), at->end(), [&](const MenuEntry& e) { return e.caption == path[i]; });
    if (it == at->end()) return -1;
    if (i + 1 == path.size()) return it->id;
    at = &it->children;
  }
  return -1;
}

}  // namespace host::test
