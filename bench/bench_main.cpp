// The benchmarks' main: the run time on the headless test host, as in the
// tests.
#include <benchmark/benchmark.h>

#include "core/runtime.h"
#include "host/posix/files.h"
#include "host/test/test_host.h"

int main(int argc, char** argv) {
  static host::posix::Files files("quibbet");
  static host::test::TestHost host(files);
  core::UseHost(host);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
