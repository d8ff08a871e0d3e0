#pragma once
// POSIX only: a way to run a check without root's power to write where the
// permission bits say no (the tests may well run as root).
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace support {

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
