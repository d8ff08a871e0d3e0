#pragma once
// A timer whose event runs on the user-interface thread about Interval ms
// after it was last enabled, and again every Interval while it stays enabled.
// Its event never begins while another of its events is still running.
//
// A firing that begins and ends with the SleepWhile condition true could
// change nothing until a key goes down or up (a waiting game with no start
// key held, whose firing has just taken every press): after it the timer
// sleeps, with no wakeup at all, until the next key event, and then fires
// where its interval would have put it, on the grid counted from when it was
// last enabled. It stays Enabled meanwhile.
#include <chrono>
#include <functional>
#include <memory>

#include "core/types.h"
#include "host/host.h"

namespace core {

class Timer : private host::TimerEvents {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Long Interval() const { return interval_; }
  void SetInterval(Long ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  std::function<void()> onTimer;
  void SleepWhile(std::function<bool()> nothingToDo) { nothingToDo_ = std::move(nothingToDo); }
  bool Asleep() const { return asleep_; }
  // Runs the event now, as a firing would (tests drive ticks through it).
  void Fire();
  bool Running() const { return running_; }

 private:
  void Fired() override;
  void start(Long ms);
  void restart();
  void sleep();
  void wake();
  void forgetSleep();
  friend void WakeSleepingTimers();
  std::unique_ptr<host::Timer> timer_;
  Long period_ = 0;  // what the host's timer was last started with
  Long interval_ = 0;
  bool enabled_ = false;
  bool running_ = false;
  std::function<bool()> nothingToDo_;
  bool asleep_ = false;
  std::chrono::steady_clock::time_point enabledAt_;
};

}  // namespace core
