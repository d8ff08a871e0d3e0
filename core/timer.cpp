#include "core/timer.h"

#include <algorithm>
#include <vector>

#include "core/keys.h"
#include "core/current.h"

namespace core {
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

void Timer::start(Long ms) {
  period_ = ms;
  timer_->Start(static_cast<int>(ms));
}

void Timer::Fired() {
  // The first firing after a sleep comes at the rest of a period; the ones
  // after it a whole period apart again.
  if (period_ != interval_) start(interval_);
  Fire();
}

void Timer::restart() {
  forgetSleep();
  enabledAt_ = Host().Now();
  if (!timer_) timer_ = Host().MakeTimer(*this);
  if (interval_ > 0) {
    start(interval_);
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
  const nanoseconds into = (Host().Now() - enabledAt_) % period;
  start(ceil<milliseconds>(period - into).count());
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

}  // namespace core
