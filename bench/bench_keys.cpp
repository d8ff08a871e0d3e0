// What the game's key polling costs against a real X server: every playing
// tick asks KeyDirection, sixteen key-state queries. The X11 source answers
// them from the raw key events of a connection of its own, read once at the
// first query after each pass of the event loop, so the other queries make no
// system call and none makes a round trip; the figures are what the answering
// itself costs, the read included once a tick in the per-tick figure.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>

#include "e2e.h"
#include "core/runtime.h"
#include "host/posix/files.h"
#include "host/qt/keys_focus.h"
#include "host/test/test_host.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// One private X server for the whole program, without a window manager
// (nothing here needs windows), and the toolkit on it.
e2e::XSession* session = nullptr;

void Pump() { QCoreApplication::processEvents(); }

// The run time on the test host, its keys the X11 feed the Linux host makes.
host::posix::Files files("quibbet");
host::test::TestHost testHost(files);
std::unique_ptr<host::KeyFeed> x11Keys;

bool UseX11Keys(benchmark::State& state) {
  x11Keys = host::qt::MakeX11Keys([] {});
  if (!x11Keys) {
    state.SkipWithError("no X11 key source on the benchmark's own X server (XInput2 missing?)");
    return false;
  }
  testHost.feed = x11Keys.get();
  return true;
}

void SetKeySource(std::nullptr_t) {
  testHost.feed = nullptr;
  x11Keys.reset();
}

// Arg 0: no key held; arg 1: up and left held (a diagonal, the most the
// function ever finds).
void BM_KeyDirection(benchmark::State& state) {
  if (!UseX11Keys(state)) return;
  const bool held = state.range(0) != 0;
  if (held && !(session->KeyDown("Up") && session->KeyDown("Left"))) {
    state.SkipWithError("xdotool could not hold the keys");
    return;
  }
  const Long expected = held ? 7 : 0;
  // The events of the hold are read at the first query after a pass of the
  // event loop.
  e2e::WaitUntil([&] {
    Pump();
    return KeyDirection() == expected;
  });
  Long code = 0;
  for (auto _ : state) {
    code = KeyDirection();
    benchmark::DoNotOptimize(code);
  }
  if (held) {
    session->KeyUp("Left");
    session->KeyUp("Up");
  }
  if (code != expected) state.SkipWithError("KeyDirection did not see the keys as held");
  SetKeySource(nullptr);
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
  SetKeySource(nullptr);
}
BENCHMARK(BM_WaitingKeys);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// KeyDirection once a tick, as the game calls it: the pause between calls and
// the event loop's turn are not counted, and what is reported is the thread's
// CPU time in the call.
void BM_KeyDirectionPerTick(benchmark::State& state) {
  if (!UseX11Keys(state)) return;
  const auto gap = std::chrono::milliseconds(state.range(0));
  for (auto _ : state) {
    std::this_thread::sleep_for(gap);
    Pump();
    const double t0 = ThreadCpuSeconds();
    benchmark::DoNotOptimize(KeyDirection());
    state.SetIterationTime(ThreadCpuSeconds() - t0);
  }
  SetKeySource(nullptr);
}
BENCHMARK(BM_KeyDirectionPerTick)->ArgName("ms")->Arg(80)->Iterations(50)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  core::UseHost(testHost);
  e2e::XSession server(e2e::XSession::Options{.windowManager = false});
  session = &server;
  std::vector<std::string> args{"bench_keys", "-platform", "xcb", "-display", server.DisplayName()};
  std::vector<char*> toolkitArgv;
  for (std::string& a : args) toolkitArgv.push_back(a.data());
  int toolkitArgc = static_cast<int>(toolkitArgv.size());
  {
    QGuiApplication app(toolkitArgc, toolkitArgv.data());
    benchmark::RunSpecifiedBenchmarks();
    SetKeySource(nullptr);
  }
  benchmark::Shutdown();
  return 0;
}
