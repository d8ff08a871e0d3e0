#pragma once
// How the process takes the signals that end a session: SIGTERM, SIGHUP and
// SIGINT (a logout, a closed terminal, Ctrl+C).
#include <functional>

namespace host::posix {

// Called before any other thread is made: the ending signals are held back
// from the main thread and from every thread made after it (the toolkit's
// own among them), so that only the thread TakeEndingSignals starts takes
// them. A signal that comes before then waits for it. A signal ignored when
// the program started (nohup, a background job) stays ignored.
void HoldEndingSignals();

// Starts the thread that waits for them (once, and only when some were held)
// and calls `taken` on that thread for each: it hands the end to the event
// loop. A descriptor watched by the loop instead (a pipe written by a signal
// handler) would cost the toolkit a walk over its whole table of watched
// descriptors at every pass of its loop.
void TakeEndingSignals(std::function<void()> taken);

// A write to a peer that has gone comes back as an error instead of killing
// the process halfway through a request.
void IgnoreBrokenPipes();

}  // namespace host::posix
