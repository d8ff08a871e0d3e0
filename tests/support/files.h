#pragma once
// Files for the tests that touch the file system: bytes read and written
// exactly, scratch folders that clean up after themselves, and a way to run
// a check without root's power to write where the permission bits say no
// (the tests may well run as root).
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace support {

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Replaces the file by exactly these bytes (no line-end translation); a
// file that cannot be written fails the test.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& dir);

// A fresh folder under the system's temporary folder, removed at the end
// with everything in it, whatever permissions a test left on it, unless
// Keep() was called.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "quibbet-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// The uid and gid an unprivileged check runs as when the tests run as root.
inline constexpr uid_t kNobody = 65534;

// What an unprivileged check came to.
struct Outcome {
  bool skipped = false;
  bool passed = false;
  std::string message;
};

// What a check run in a child process came to.
struct ChildResult {
  bool couldNotSwitch = false;  // the child could not become the user asked for
  bool passed = false;
  std::string problem;          // what went wrong, from the check or its process
};
// Runs `check` in a child process as `uid` (dropping root for it when it
// differs from the test's own). `check` returns an empty text when all is
// well, else what went wrong.
ChildResult RunAs(uid_t uid, const std::function<std::string()>& check);

// Runs `check` in a child process that cannot override permission bits: as
// root the child gives up root for the nobody account, which then owns
// `scratch`. `check` returns an empty text when all is well, else what went
// wrong.
Outcome Unprivileged(const std::filesystem::path& scratch, const std::function<std::string()>& check);

}  // namespace support

// Skips the test when the check cannot run without privileges.
#define EXPECT_UNPRIVILEGED(scratch, check)                                  \
  do {                                                                       \
    const support::Outcome outcome_ = support::Unprivileged(scratch, check); \
    if (outcome_.skipped) GTEST_SKIP() << outcome_.message;                  \
    EXPECT_TRUE(outcome_.passed) << outcome_.message;                        \
  } while (0)
