// What the game's key polling costs against a real X server: every playing
// tick asks KeyDirection, sixteen key-state queries, and each query of the X11
// source is a round trip for the key map and a look at the raw key events.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "e2e.h"
#include "platform/keys.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// One private X server for the whole program, without a window manager:
// nothing here needs windows.
e2e::XSession& Session() {
  static std::unique_ptr<e2e::XSession> session =
      std::make_unique<e2e::XSession>(e2e::XSession::Options{.windowManager = false});
  return *session;
}

bool UseX11Keys(benchmark::State& state) {
  auto source = platform::MakeX11KeySource(Session().DisplayName().c_str());
  if (!source) {
    state.SkipWithError("no X11 key source on the benchmark's own X server (XInput2 missing?)");
    return false;
  }
  platform::SetKeySource(std::move(source));
  return true;
}

// Arg 0: no key held; arg 1: up and left held (a diagonal, the most the
// function ever finds).
void BM_KeyDirection(benchmark::State& state) {
  if (!UseX11Keys(state)) return;
  const bool held = state.range(0) != 0;
  if (held && !(Session().KeyDown("Up") && Session().KeyDown("Left"))) {
    state.SkipWithError("xdotool could not hold the keys");
    return;
  }
  Long expected = held ? 7 : 0;
  Long code = 0;
  for (auto _ : state) {
    code = KeyDirection();
    benchmark::DoNotOptimize(code);
  }
  if (held) {
    Session().KeyUp("Left");
    Session().KeyUp("Up");
  }
  if (code != expected) state.SkipWithError("KeyDirection did not see the keys as held");
  platform::SetKeySource(nullptr);
}
BENCHMARK(BM_KeyDirection)->ArgName("held")->Arg(0)->Arg(1);

// A waiting tick's key reads: Enter, Space, Escape, two queries each.
void BM_WaitingKeys(benchmark::State& state) {
  if (!UseX11Keys(state)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(KeyEnter());
    benchmark::DoNotOptimize(KeySpace());
    benchmark::DoNotOptimize(KeyEscape());
  }
  platform::SetKeySource(nullptr);
}
BENCHMARK(BM_WaitingKeys);

}  // namespace

BENCHMARK_MAIN();
