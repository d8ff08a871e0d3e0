#pragma once
// What both floor windows share: their picture's grid and the count of ticks
// they report on SIGTERM ("ticks N" on standard output), which the
// measurement script sets beside what it counted on the screen.
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace floor_window {

constexpr int kSize = 32;
constexpr int kCell = 4;
constexpr int kCells = kSize / kCell;

inline std::atomic<int> ticks{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// SIGTERM's handler: only what a signal handler may call, so the number is
// spelled by hand; then the program ends as the signal would have ended it.
inline void ReportTicksAndEnd(int) {
  char text[32] = "ticks ";
  char digits[12];
  int n = ticks.load(), len = 0;
  do digits[len++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0);
  int at = 6;
  while (len > 0) text[at++] = digits[--len];
  text[at++] = '\n';
  (void)!write(1, text, static_cast<size_t>(at));
  signal(SIGTERM, SIG_DFL);
  raise(SIGTERM);
}

}  // namespace floor_window
