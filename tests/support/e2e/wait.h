#pragma once
// Waiting in the end-to-end harness: every wait is bounded by a deadline and
// ends as soon as what it waits for holds; nothing here measures time.
#include <chrono>
#include <functional>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Generous, because several sessions and the build itself share the machine.
inline constexpr Millis kStartTimeout = 20s;
inline constexpr Millis kWaitTimeout = 10s;

// Polls `done` until it holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& done, Millis timeout = kWaitTimeout, Millis poll = 10ms);

}  // namespace e2e
