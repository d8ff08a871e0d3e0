#include "platform/runtime.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QBasicTimer>
#include <QTimerEvent>

#include "platform/keys.h"
#include "platform/monitors.h"
#include "platform/toolkit_window.h"

namespace platform {

void DoEvents() {
  // What was drawn is shown first, as a repaint waiting in the queue would be.
  ShowDirtyFrames();
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

class RealClock : public Clock {
 public:
  void Sleep(Long ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

std::shared_ptr<Clock>& ClockSlot() {
  static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
  return clock;
}

std::shared_ptr<RandomSource>& RandomSlot() {
  static std::shared_ptr<RandomSource> source = std::make_shared<FixedRandom>();
  return source;
}

MsgBoxHandler& MsgBoxSlot() {
  static MsgBoxHandler handler;
  return handler;
}

EndHandler& EndSlot() {
  static EndHandler handler;
  return handler;
}

struct AppFacts {
  std::string path;
  std::string exeName;
  bool overridden = false;
  bool resolved = false;
};

// Never destroyed: the end of a lost display reads them from an exit
// handler, after static storage may have gone.
AppFacts& Facts() {
  static AppFacts* facts = new AppFacts;
  return *facts;
}

void ResolveExecutable() {
  AppFacts& f = Facts();
  if (f.overridden || f.resolved) return;
  f.resolved = true;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) {
    f.path = exe.parent_path().string();
    f.exeName = exe.stem().string();
    return;
  }
  // Without /proc the folder is unknown, and no guess (the root, the working
  // folder) is safe to write in; the name the program was started by stays.
  f.path.clear();
  f.exeName = std::filesystem::path(program_invocation_short_name).stem().string();
  if (f.exeName.empty()) f.exeName = "quibbet";
}

}  // namespace

void ManualClock::Sleep(Long ms) {
  if (ms > 0) slept += ms;
  ++sleeps;
}

void SetClock(std::shared_ptr<Clock> clock) { ClockSlot() = clock ? std::move(clock) : std::make_shared<RealClock>(); }
void Sleep(Long ms) {
  ClockSlot()->Sleep(ms);
  KeysAfterSleep();
}

Single FixedRandom::Next() {
  // splitmix64: small, fast, and the same sequence in every run.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  ++draws;
  // 24 bits fill a float's mantissa exactly, so the value is always below 1.
  return static_cast<Single>(z >> 40) * (1.0f / 16777216.0f);
}

void SetRandomSource(std::shared_ptr<RandomSource> source) {
  RandomSlot() = source ? std::move(source) : std::make_shared<FixedRandom>();
}
Single Rnd() { return RandomSlot()->Next(); }

void SetMsgBoxHandler(MsgBoxHandler handler) { MsgBoxSlot() = std::move(handler); }
void SetEndHandler(EndHandler handler) { EndSlot() = std::move(handler); }

void MsgBox(const std::string& text) {
  if (MsgBoxSlot()) {
    MsgBoxSlot()(text, App::Title());
    return;
  }
  std::fprintf(stderr, "%s: %s\n", App::Title().c_str(), text.c_str());
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(App::Title()), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
  }
}

void End(int code) {
  if (EndSlot()) EndSlot()(code);
  std::fflush(nullptr);
  std::_Exit(code);
}

namespace Screen {
// The toolkit's pixels are device-independent at 96 per inch, whatever the
// display's scale: a twip is always a fifteenth of one.

static QScreen* Primary() { return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr; }

Long WidthPixels() {
  QScreen* s = Primary();
  return s ? s->geometry().width() : 1024;
}
Long HeightPixels() {
  QScreen* s = Primary();
  return s ? s->geometry().height() : 768;
}
Long WidthTwips() { return static_cast<Long>(WidthPixels() * TwipsPerPixelX()); }
Long WorkAreaHeightPixels() {
  QScreen* s = Primary();
  return s ? WorkAreaHeight(*s) : 768;
}
}  // namespace Screen

namespace App {
std::string Path() {
  ResolveExecutable();
  return Facts().path;
}
std::string EXEName() {
  ResolveExecutable();
  return Facts().exeName;
}
std::string Title() { return "Quibbet"; }
void Override(std::string path, std::string exeName) {
  AppFacts& f = Facts();
  f.path = std::move(path);
  f.exeName = std::move(exeName);
  f.overridden = true;
}
}  // namespace App

// The toolkit's plainest timer: a firing is one event to this object, with
// none of a signal's dispatch.
class TimerTarget : public QObject {
 public:
  explicit TimerTarget(std::function<void()> fired) : fired_(std::move(fired)) {}
  void Start(Long ms) {
    period_ = ms;
    basic_.start(static_cast<int>(ms), Qt::PreciseTimer, this);
  }
  void Stop() { basic_.stop(); }
  Long Period() const { return period_; }

 protected:
  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() == basic_.timerId()) {
      fired_();
    } else {
      QObject::timerEvent(e);
    }
  }

 private:
  QBasicTimer basic_;
  Long period_ = 0;
  std::function<void()> fired_;
};

namespace {

std::vector<Timer*>& SleepingTimers() {
  static std::vector<Timer*> timers;
  return timers;
}

}  // namespace

void WakeSleepingTimers() {
  // Waking takes a timer off the list.
  while (!SleepingTimers().empty()) SleepingTimers().back()->wake();
}

Timer::Timer() = default;
Timer::~Timer() { forgetSleep(); }

void Timer::SetInterval(Long ms) {
  interval_ = ms;
  if (enabled_) restart();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  if (on) {
    restart();
  } else {
    forgetSleep();
    if (timer_) timer_->Stop();
  }
}

void Timer::restart() {
  forgetSleep();
  enabledAt_ = std::chrono::steady_clock::now();
  if (!QCoreApplication::instance()) return;
  if (!timer_) {
    timer_ = std::make_unique<TimerTarget>([this] {
      // The first firing after a sleep comes at the rest of a period; the
      // ones after it a whole period apart again.
      if (timer_->Period() != interval_) timer_->Start(interval_);
      Fire();
    });
  }
  if (interval_ > 0) {
    timer_->Start(interval_);
  } else {
    timer_->Stop();
  }
}

void Timer::sleep() {
  if (timer_) timer_->Stop();
  asleep_ = true;
  SleepingTimers().push_back(this);
  SetKeyActivityListener(WakeSleepingTimers);
}

void Timer::forgetSleep() {
  if (!asleep_) return;
  asleep_ = false;
  auto& timers = SleepingTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  if (timers.empty()) SetKeyActivityListener({});
}

void Timer::wake() {
  forgetSleep();
  if (!timer_ || interval_ <= 0) return;
  using namespace std::chrono;
  const nanoseconds period = milliseconds(interval_);
  const nanoseconds into = (steady_clock::now() - enabledAt_) % period;
  timer_->Start(ceil<milliseconds>(period - into).count());
}

void Timer::Fire() {
  // An event handled inside a running tick may switch the timer back on; its
  // firing must wait for the running tick to end, never nest inside it.
  if (running_ || !onTimer) return;
  const bool idleBefore = nothingToDo_ && nothingToDo_();
  {
    running_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{running_};
    onTimer();
  }
  if (idleBefore && enabled_ && !asleep_ && nothingToDo_()) sleep();
}

}  // namespace platform
