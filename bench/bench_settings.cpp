// What start-up pays to read its place (X, then Y) from settings files of
// every size, beside the same read without a file: a file far beyond any the
// game writes must cost next to what no file costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/ini.h"
#include "host/posix/files.h"

namespace {

namespace fs = std::filesystem;

// The values travel as benchmark arguments and are cast back in BM_ReadPlace; each also numbers
// its file, so kPlace is q1.ini.
enum Kind { kNone, kPlace, kRandomMegabyte, kTenMegabytes, kHundredMegabytes, kSparse };

// Owns a temporary folder for the settings files: made on construction, removed with all its
// contents on destruction.
struct Files {
  fs::path folder;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "quibbet-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, hence the writable string.
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
  }
  ~Files() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path Make(Kind kind) {
    const fs::path path = folder / ("q" + std::to_string(kind) + ".ini");
    // kNone gets a path to a file that is never created. A file already there is reused, as the
    // library may call a benchmark function several times while it settles the iteration count.
    if (kind == kNone || fs::exists(path)) return path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Writes in chunks of 1,048,576 bytes with the last one cut to fit: 10,000,000 bytes take nine
    // full chunks and one of 562,816. Without random the content is all newlines.
    auto fill = [&](std::uint64_t size, bool random) {
      std::mt19937 rng(7);
      std::string chunk(1 << 20, '\n');
      for (std::uint64_t done = 0; done < size; done += chunk.size()) {
        if (random)
          for (char& c : chunk) c = static_cast<char>(rng());
        if (::write(fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), size - done)) < 0) std::abort();
      }
    };
    switch (kind) {
      case kPlace: {
        const std::string text = "[Data]\r\nX=4500\r\nY=3000\r\n";
        if (::write(fd, text.data(), text.size()) < 0) std::abort();
        break;
      }
      case kRandomMegabyte: fill(1 << 20, true); break;
      case kTenMegabytes: fill(10'000'000, false); break;
      case kHundredMegabytes: fill(100'000'000, false); break;
      case kSparse:
        // Extending an empty file this way sets its length without writing data; the bytes read
        // back as zeros.
        if (::ftruncate(fd, 1'500'000'000) != 0) std::abort();
        break;
      default: break;
    }
    ::close(fd);
    return path;
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

// The settings file's storage as the program has it.
host::posix::Files posix_{"quibbet"};

void BM_ReadPlace(benchmark::State& state) {
  const fs::path path = TheFiles().Make(static_cast<Kind>(state.range(0)));
  char buffer[511];
  for (auto _ : state) {
    for (const char* key : {"X", "Y"}) {
      core::GetPrivateProfileString("Data", key, nullptr, buffer, sizeof buffer, path.string(), posix_);
      benchmark::DoNotOptimize(buffer);
    }
  }
}
BENCHMARK(BM_ReadPlace)
    ->ArgName("file")
    ->Arg(kNone)
    ->Arg(kPlace)
    ->Arg(kRandomMegabyte)
    ->Arg(kTenMegabytes)
    ->Arg(kHundredMegabytes)
    ->Arg(kSparse);

}  // namespace

BENCHMARK_MAIN();
