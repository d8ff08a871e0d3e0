// What one frame costs: the sprite canvas alone, and a whole playing tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "game/Form1.h"
#include "core/keys.h"
#include "core/random.h"
#include "core/runtime.h"
#include "host/test/test_host.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// The test host that bench_main.cpp gave the run time, made new.
host::test::TestHost& InstallSeams() {
  auto& host = static_cast<host::test::TestHost&>(core::Host());
  host.Reset({"/nonexistent-quibbet-bench", "quibbet"});
  core::SetRandomSource(std::make_shared<core::FixedRandom>());
  return host;
}

void BM_CanvasFrameOfThreeSprites(benchmark::State& state) {
  InstallSeams();
  core::Window host("BenchHost");
  host.SetWidth(480);
  host.SetHeight(480);
  core::Surface canvas(&host, "Canvas");
  RGN_InitCanvas(canvas, 1, 480, 480);
  int i = 0;
  for (auto _ : state) {
    core::Single x[3] = {static_cast<core::Single>((i % 27) * 15), 390, 150};
    core::Single y[3] = {30, static_cast<core::Single>((i % 27) * 15), 150};
    for (int k = 0; k < 3; ++k) RGN_DrawSprite(12, canvas, x[k], y[k]);
    RGN_ApplyCanvas(canvas);
    ++i;
  }
}
BENCHMARK(BM_CanvasFrameOfThreeSprites);

void BM_PlayingTick(benchmark::State& state) {
  host::test::ScriptedKeys* keys = &InstallSeams().keys;
  Form1 form;
  form.Form_Load();
  std::mt19937 rng(7);
  const int arrows[4] = {core::VK_UP, core::VK_DOWN, core::VK_LEFT, core::VK_RIGHT};
  for (auto _ : state) {
    if (form.Phase == "wait") keys->Tap(core::VK_RETURN);
    keys->ReleaseAll();
    keys->Hold(arrows[rng() % 4]);
    form.Timer1_Timer();
  }
}
BENCHMARK(BM_PlayingTick);
// The same ticks, always 300 of them: a count of instructions (callgrind)
// compares two builds only over the same stretch of play.
BENCHMARK(BM_PlayingTick)->Name("BM_PlayingTick/300")->Iterations(300);

}  // namespace
