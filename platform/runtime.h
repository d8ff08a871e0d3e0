#pragma once
// The run time's services: the event pump, time, the random source, the
// message box and the end of the program. Everything the game cannot control
// is injected here once, at start, so tests can replace it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "types.h"


namespace platform {

// Handles the events that are waiting now, then returns.
void DoEvents();

class Clock {
 public:
  virtual ~Clock() = default;
  // Blocks the calling thread; nothing else runs meanwhile.
  virtual void Sleep(Long ms) = 0;
};
// The real clock sleeps; a test's clock only counts what it was asked to sleep.
class ManualClock : public Clock {
 public:
  void Sleep(Long ms) override;
  std::int64_t slept = 0;
  int sleeps = 0;
};
void SetClock(std::shared_ptr<Clock> clock);
void Sleep(Long ms);

// The uniform source in [0, 1): one fixed generator that starts from the same
// state in every run and is never reseeded.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual Single Next() = 0;
};
class FixedRandom : public RandomSource {
 public:
  Single Next() override;
  std::uint64_t draws = 0;

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};
void SetRandomSource(std::shared_ptr<RandomSource> source);
Single Rnd();

// What a message box and the end of the program do. The real handlers show a
// modal box and end the process at once; a test's record the text and unwind
// with ProgramEnded.
struct ProgramEnded {
  int code;
};
using MsgBoxHandler = std::function<void(const std::string& text, const std::string& title)>;
using EndHandler = std::function<void(int code)>;
void SetMsgBoxHandler(MsgBoxHandler handler);
void SetEndHandler(EndHandler handler);
void MsgBox(const std::string& text);
// The process ends at once: no unload handler runs. Never returns.
[[noreturn]] void End(int code = 0);
// The exit status after a fatal failure has been shown: the shell that started
// the program must not read it as a clean end.
constexpr int kFatalExitCode = 1;

// Facts about the screen, in the form run time's units.
namespace Screen {
// Fixed: every place and size the program stores is in these units, whatever
// the screen's density.
inline Single TwipsPerPixelX() { return 15.0f; }
inline Single TwipsPerPixelY() { return 15.0f; }
Long WidthTwips();
Long WidthPixels();
Long HeightPixels();
// The height of the desktop's work area: the screen without panels.
Long WorkAreaHeightPixels();
}  // namespace Screen

// Facts about the program.
namespace App {
// The folder of the executable, without a trailing "/" unless it is the root;
// empty when it cannot be found.
std::string Path();
// The executable's name without its extension.
std::string EXEName();
std::string Title();
// Tests and tools may point the program at another folder and name.
void Override(std::string path, std::string exeName);
}  // namespace App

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
class Timer {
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
  void restart();
  void sleep();
  void wake();
  void forgetSleep();
  friend void WakeSleepingTimers();
  std::unique_ptr<class TimerTarget> timer_;
  Long interval_ = 0;
  bool enabled_ = false;
  bool running_ = false;
  std::function<bool()> nothingToDo_;
  bool asleep_ = false;
  std::chrono::steady_clock::time_point enabledAt_;
};

}  // namespace platform
