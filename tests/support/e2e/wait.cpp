/*
 * The condition is checked before the clock, so even a zero timeout tests it once.
 */
#include "wait.h"

#include <thread>

namespace e2e {

bool WaitUntil(const std::function<bool()>& done, Millis timeout, Millis poll) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace e2e
