// Timers. SetTimer would be the plain choice, but its period is rounded up to
// whole ticks of the system's clock (a 64th of a second unless some program
// asked for more), and neither of the game's two speeds would be the one the
// rules give. A waitable timer made with the high-resolution flag keeps to
// the millisecond without raising the clock rate of the whole system.
//
// While the thread runs the program's own loop (Run), the loop waits for the
// timers itself, beside the messages, and a timer that comes due fires from
// there: nothing stands between the system's timer and the firing. Anywhere
// else (a popup menu's loop, a message box's, the system's move loop, a
// test's own pumping) one thread waits for all the timers and posts each
// firing to the host window, so that a firing is a message like WM_TIMER's:
// it runs in every loop of the thread and never inside another handler. A
// firing still waiting for the thread is not posted twice, so a busy thread
// gets one firing late, not a burst.
#include "host/win32/timer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/win32/context.h"

namespace host::win32 {
namespace {

constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

struct Entry {
  HANDLE handle = nullptr;
  UINT id = 0;
  // Bumped by every Start and Stop: a firing posted before is stale.
  std::atomic<std::uint32_t> generation{1};
  // Between a Start and a Stop: the system's timer may still signal after
  // the stop, until it is settled, and such a signal is no firing.
  std::atomic<bool> running{false};
  // The generation of the firing on its way to the thread, or 0.
  std::atomic<std::uint32_t> inFlight{0};
  ~Entry() {
    if (handle) CloseHandle(handle);
  }
};

// The host window that takes the firings; null while no host runs.
std::atomic<HWND> g_target{nullptr};

class Waiter {
 public:
  static Waiter& The() {
    // Lives as long as the process, as its thread does.
    static Waiter* waiter = new Waiter;
    return *waiter;
  }

  std::shared_ptr<Entry> Add() {
    HANDLE h = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
    if (!h) h = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (!h) return nullptr;
    auto e = std::make_shared<Entry>();
    e->handle = h;
    std::lock_guard lock(mutex_);
    // One wait takes at most MAXIMUM_WAIT_OBJECTS, the change event among them.
    if (entries_.size() + 1 >= MAXIMUM_WAIT_OBJECTS) return nullptr;
    e->id = ++lastId_;
    entries_.push_back(e);
    SetEvent(changed_);
    return e;
  }

  void Remove(const std::shared_ptr<Entry>& e) {
    std::lock_guard lock(mutex_);
    std::erase(entries_, e);
    SetEvent(changed_);
  }

  // Whether the user-interface thread waits for the timers itself; while it
  // does, this thread waits only to be told otherwise.
  bool ThreadWaits() const { return threadWaits_.load(); }
  void SetThreadWaits(bool waits) {
    if (threadWaits_.exchange(waits) != waits) SetEvent(changed_);
  }

 private:
  Waiter() : changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    std::thread([this] { Wait(); }).detach();
  }

  void Wait() {
    // The thread's own copies keep every handle it waits on open.
    std::vector<std::shared_ptr<Entry>> waiting;
    std::vector<HANDLE> handles;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        waiting = entries_;
      }
      handles.assign(1, changed_);
      if (!threadWaits_.load())
        for (const auto& e : waiting) handles.push_back(e->handle);
      for (;;) {
        const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
        if (r == WAIT_FAILED) ::Sleep(10);  // a handle gone bad: wait on a fresh list
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
        const std::size_t i = r - WAIT_OBJECT_0 - 1;
        if (i < waiting.size()) Post(*waiting[i]);
      }
    }
  }

  void Post(Entry& e) {
    const std::uint32_t g = e.generation.load();
    if (!e.running.load()) return;
    std::uint32_t was = e.inFlight.load();
    if (was == g || !e.inFlight.compare_exchange_strong(was, g)) return;
    HWND target = g_target.load();
    if (!target || !PostMessageW(target, kTimerFired, e.id, static_cast<LPARAM>(g))) {
      std::uint32_t posted = g;
      e.inFlight.compare_exchange_strong(posted, 0);
    }
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
  HANDLE changed_;
  UINT lastId_ = 0;
  std::atomic<bool> threadWaits_{false};
};

class Win32Timer;

// The live timers by id, on the user-interface thread only.
std::map<UINT, Win32Timer*>& Live() {
  static std::map<UINT, Win32Timer*> live;
  return live;
}

class Win32Timer : public Timer {
 public:
  Win32Timer(TimerEvents& events, std::shared_ptr<Entry> entry) : events_(events), entry_(std::move(entry)) {
    Live()[entry_->id] = this;
  }
  ~Win32Timer() override {
    CancelWaitableTimer(entry_->handle);
    Live().erase(entry_->id);
    Waiter::The().Remove(entry_);
  }

  void Start(int ms) override {
    entry_->running.store(false);
    entry_->generation.fetch_add(1);
    cancelDue_ = false;
    if (ms <= 0) {
      CancelWaitableTimer(entry_->handle);
      return;
    }
    // Setting a timer that runs stops it first: one call, a tick's restart
    // being the run time's most frequent.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<std::int64_t>(ms) * 10000;  // relative, in 100 ns
    SetWaitableTimerEx(entry_->handle, &due, ms, nullptr, nullptr, nullptr, 0);
    entry_->running.store(true);
  }

  // The run time turns its timer off and on again around every tick: a
  // stop drops the firings at once (a stale one is not run), and the
  // system's timer is cancelled only if no start came before the thread
  // waits again (SettleTimers), so that a tick costs one call, not two.
  void Stop() override {
    entry_->running.store(false);
    entry_->generation.fetch_add(1);
    cancelDue_ = true;
  }

  void Settle() {
    if (!cancelDue_) return;
    cancelDue_ = false;
    CancelWaitableTimer(entry_->handle);
  }

  HANDLE Handle() const { return entry_->handle; }
  bool Running() const { return entry_->running.load(); }

  // Came due while the loop waited for it. A firing of this start posted
  // before the loop took the timers over is on its way: that one fires. One
  // of an earlier start is dropped when it comes, so it keeps nothing away.
  void FiredInTheLoop() {
    if (!entry_->running.load() || entry_->inFlight.load() == entry_->generation.load()) return;
    events_.Fired();
  }

  void Fired(std::uint32_t generation) {
    // Run or dropped, this firing is no longer on its way: from here on the
    // thread may post the next, and the loop's own wait fire it.
    std::uint32_t g = generation;
    entry_->inFlight.compare_exchange_strong(g, 0);
    if (generation != entry_->generation.load() || !entry_->running.load()) return;
    events_.Fired();
  }

 private:
  TimerEvents& events_;
  std::shared_ptr<Entry> entry_;
  bool cancelDue_ = false;
};

// Where no waitable timer can be had: the system's own, to the clock tick.
class TickTimer : public Timer {
 public:
  explicit TickTimer(TimerEvents& events) : events_(events) {}
  ~TickTimer() override { Stop(); }
  void Start(int ms) override {
    Stop();
    if (ms <= 0) return;
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(ms), &TickTimer::Tick);
    if (id_) Ticking()[id_] = this;
  }
  void Stop() override {
    if (!id_) return;
    KillTimer(nullptr, id_);
    Ticking().erase(id_);
    id_ = 0;
  }

 private:
  static std::map<UINT_PTR, TickTimer*>& Ticking() {
    static std::map<UINT_PTR, TickTimer*> ticking;
    return ticking;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Ticking().find(id);
    if (it != Ticking().end()) it->second->events_.Fired();
  }
  TimerEvents& events_;
  UINT_PTR id_ = 0;
};

}  // namespace

std::unique_ptr<Timer> MakeTimer(TimerEvents& events) {
  if (auto entry = Waiter::The().Add()) return std::make_unique<Win32Timer>(events, std::move(entry));
  return std::make_unique<TickTimer>(events);
}

void SetTimerWindow(HWND window) { g_target.store(window); }

namespace {

// The program's own loops running, and the system's loops running inside
// them; the user-interface thread only.
int g_ownLoops = 0, g_systemLoops = 0;

void Hand() { Waiter::The().SetThreadWaits(g_ownLoops > 0 && g_systemLoops == 0); }

}  // namespace

OwnLoop::OwnLoop() {
  ++g_ownLoops;
  Hand();
}
OwnLoop::~OwnLoop() {
  --g_ownLoops;
  Hand();
}

SystemLoop::SystemLoop() {
  ++g_systemLoops;
  Hand();
}
SystemLoop::~SystemLoop() {
  --g_systemLoops;
  Hand();
}

bool WaitForMessageOrFiring() {
  if (!Waiter::The().ThreadWaits()) {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return false;
  }
  std::vector<HANDLE> handles;
  std::vector<Win32Timer*> timers;
  for (const auto& [id, timer] : Live()) {
    if (!timer->Running() || handles.size() + 1 >= MAXIMUM_WAIT_OBJECTS) continue;
    handles.push_back(timer->Handle());
    timers.push_back(timer);
  }
  const DWORD n = static_cast<DWORD>(handles.size());
  const DWORD r = MsgWaitForMultipleObjectsEx(n, handles.data(), INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (r >= WAIT_OBJECT_0 + n) return false;
  // A firing is an event the thread handled, as its message would be: the
  // key feed takes in the raw input that came before it.
  if (Context* c = Current()) ++c->handled;
  timers[r - WAIT_OBJECT_0]->FiredInTheLoop();
  return true;
}

void SettleTimers() {
  for (const auto& [id, timer] : Live()) timer->Settle();
}

void TimerMessage(WPARAM id, LPARAM generation) {
  const auto it = Live().find(static_cast<UINT>(id));
  if (it != Live().end()) it->second->Fired(static_cast<std::uint32_t>(generation));
}

}  // namespace host::win32
