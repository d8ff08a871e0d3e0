// One region from the tables, made and released: what every sprite of every
// frame costs twice (its outline and its clip).
#include <benchmark/benchmark.h>

#include "core/gdi.h"
#include "rgn/mod_RGN_Data.h"

namespace {

void BM_CreateRegion(benchmark::State& state) {
  RGN_LoadAllData();
  const Long index = static_cast<Long>(state.range(0));
  for (auto _ : state) {
    const core::HRGN rgn = RGN_CreateRegion(index, 390, 390);
    benchmark::DoNotOptimize(rgn);
    core::DeleteObject(rgn);
  }
}
// The enemy figure, drawn each frame; the largest stage outline; the lattice.
BENCHMARK(BM_CreateRegion)->Arg(12)->Arg(2)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
