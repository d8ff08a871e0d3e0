// Settings files far larger than any the game writes, under a cap on the
// address space such as a shared machine sets: the game starts and shows its
// first frame, its peak memory stays within a small constant of a start with
// an empty file, and at its end the file is exactly as it was. (How fast the
// first frame comes is for the benchmarks to say, not for a test.)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"

namespace {

using namespace e2e;
using namespace e2e::game;
namespace fs = std::filesystem;

// The address space the game may use: ulimit -v 2097152.
const std::vector<std::string> kTwoGigabytes = {"prlimit", "--as=2147483648", "--"};
// What a start may cost beyond one with an empty file: the run-to-run noise
// of the toolkit's own start, not the file.
constexpr long kSlackKb = 4096;

struct Big {
  const char* name;
  std::uint64_t size;
  enum { RandomBytes, Newlines, Hole } fill;
};

void Make(const fs::path& path, const Big& b) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  if (b.fill == Big::Hole) {
    // A sparse file: its size on no disk.
    if (::ftruncate(fd, static_cast<off_t>(b.size)) != 0) throw std::runtime_error("ftruncate");
  } else {
    std::mt19937 rng(20240611);
    std::string chunk(1 << 20, '\n');
    for (std::uint64_t done = 0; done < b.size;) {
      if (b.fill == Big::RandomBytes)
        for (char& c : chunk) c = static_cast<char>(rng() & 0xFF);
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), b.size - done));
      if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) throw std::runtime_error("write");
      done += n;
    }
  }
  ::close(fd);
}

class BigSettingsFile : public GameTest {
 protected:
  // Starts the game under the cap, waits for its first frame, and returns its
  // peak resident memory then; ends it as a session's end would.
  long StartAndEnd() {
    long peak = -1;
    [&] {
      ASSERT_NO_FATAL_FAILURE(StartGame({.wrapper = kTwoGigabytes}));
      const WindowInfo w = Settled(XSession::Still::Client);
      Capture frame;
      ASSERT_TRUE(WaitUntil([&] {
        frame = X().Grab(w.geometry);
        return FirstFrameMismatches(frame, {0, 0, kSize, kSize}, kPlate).empty();
      })) << "the first frame differs:" << FirstFrameMismatches(frame, {0, 0, kSize, kSize}, kPlate);
      peak = PeakResidentKb(game_->Pid()).value_or(-1);
      ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
      EXPECT_TRUE(EndsCleanly());
    }();
    return peak;
  }
};

TEST_F(BigSettingsFile, StartsWithinTheMemoryOfAnEmptyFileAndLeavesItAsItWas) {
  copy_.WriteIni("");
  const long base = StartAndEnd();
  ASSERT_GT(base, 0) << "no peak memory for the start with an empty file";

  const Big files[] = {
      {"a megabyte of random bytes", 1 << 20, Big::RandomBytes},
      {"10 MB of newlines", 10'000'000, Big::Newlines},
      {"100 MB of newlines", 100'000'000, Big::Newlines},
      {"a 1.5 GB hole", 1'500'000'000, Big::Hole},
  };
  for (const Big& b : files) {
    SCOPED_TRACE(b.name);
    fs::remove(copy_.IniPath());
    Make(copy_.IniPath(), b);
    struct stat was;
    ASSERT_EQ(::stat(copy_.IniPath().c_str(), &was), 0);
    const std::string bytes = b.fill == Big::Hole ? std::string() : copy_.ReadIni();

    const long peak = StartAndEnd();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LE(peak, base + kSlackKb) << "KiB at the peak, against " << base << " with an empty file";

    struct stat is;
    ASSERT_EQ(::stat(copy_.IniPath().c_str(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
    EXPECT_EQ(is.st_size, was.st_size);
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    if (b.fill != Big::Hole) {
      EXPECT_TRUE(copy_.ReadIni() == bytes) << "the file's bytes changed";
    }
  }
}

}  // namespace
