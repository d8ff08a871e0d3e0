// What one frame costs: the sprite canvas alone, and a whole playing tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "game/Form1.h"
#include "platform/keys.h"
#include "platform/runtime.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// Replaces the key, clock and random sources and the message box and end handlers, so a run needs
// no real input and no dialog waits for an answer. Both benchmarks call it before they make a
// window or form.
void InstallSeams() {
  platform::SetKeySource(std::make_shared<platform::ScriptedKeys>());
  platform::SetClock(std::make_shared<platform::ManualClock>());
  platform::SetRandomSource(std::make_shared<platform::FixedRandom>());
  platform::SetMsgBoxHandler([](const std::string&, const std::string&) {});
  platform::SetEndHandler([](int code) { throw platform::ProgramEnded{code}; });
  platform::App::Override("/nonexistent-quibbet-bench", "quibbet");
}

void BM_CanvasFrameOfThreeSprites(benchmark::State& state) {
  InstallSeams();
  platform::Window host("BenchHost");
  host.SetWidth(480);
  host.SetHeight(480);
  platform::Surface canvas(&host, "Canvas");
  RGN_InitCanvas(canvas, 1, 480, 480);
  int i = 0;
  for (auto _ : state) {
    // One sprite moves across and one down in steps of 15, from 0 to 26 * 15 = 390 and then back
    // to 0; the third stays at 150, 150.
    platform::Single x[3] = {static_cast<platform::Single>((i % 27) * 15), 390, 150};
    platform::Single y[3] = {30, static_cast<platform::Single>((i % 27) * 15), 150};
    for (int k = 0; k < 3; ++k) RGN_DrawSprite(12, canvas, x[k], y[k]);
    RGN_ApplyCanvas(canvas);
    ++i;
  }
}
BENCHMARK(BM_CanvasFrameOfThreeSprites);

void BM_PlayingTick(benchmark::State& state) {
  InstallSeams();
  auto keys = std::make_shared<platform::ScriptedKeys>();
  // Takes the place of the source InstallSeams set, because the loop needs a handle to press keys
  // through.
  platform::SetKeySource(keys);
  Form1 form;
  form.Form_Load();
  // The fixed seed gives the same sequence of arrows on every run.
  std::mt19937 rng(7);
  const int arrows[4] = {platform::VK_UP, platform::VK_DOWN, platform::VK_LEFT, platform::VK_RIGHT};
  for (auto _ : state) {
    // Enter is what starts play again from the waiting phase; the key scripting is timed along
    // with the tick.
    if (form.Phase == "wait") keys->Tap(platform::VK_RETURN);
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
