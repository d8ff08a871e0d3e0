#pragma once
// Scratch folders and files for the tests that touch the file system, and a
// way to run a check without root's power to write where the permission bits
// say no (the tests may well run as root).
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testfs {

namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder per test, removed afterwards whatever its permissions became.
class ScratchDir {
 public:
  ScratchDir() {
    std::string base = (fs::temp_directory_path() / "quibbet-test-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) std::abort();
    path_ = base;
  }
  ~ScratchDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The uid and gid an unprivileged check runs as when the tests run as root.
constexpr uid_t kNobody = 65534;

// What an unprivileged check came to.
struct Outcome {
  bool skipped = false;
  bool passed = false;
  std::string message;
};

// Runs `check` in a child process that cannot override permission bits: as
// root the child gives up root for the nobody account, which then owns
// `scratch`. `check` returns an empty text when all is well, else what went
// wrong.
inline Outcome Unprivileged(const fs::path& scratch, const std::function<std::string()>& check) {
  const bool root = ::geteuid() == 0;
  auto chownAll = [&](uid_t uid, gid_t gid) {
    bool ok = ::chown(scratch.c_str(), uid, gid) == 0;
    for (const auto& e : fs::recursive_directory_iterator(scratch)) ok = ::lchown(e.path().c_str(), uid, gid) == 0 && ok;
    return ok;
  };
  if (root && !chownAll(kNobody, kNobody)) return {true, false, "cannot hand the scratch folder to nobody"};
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {false, false, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(77);
    if (::access(scratch.c_str(), R_OK | X_OK) != 0) ::_exit(78);
    const std::string problem = check();
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], problem.data(), problem.size());
    ::_exit(problem.empty() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string problem;
  char chunk[512];
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) problem.append(chunk, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (root) chownAll(0, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return {true, false, "cannot give up root for the check"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 78) return {true, false, "nobody cannot reach " + scratch.string()};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {false, false, problem.empty() ? "the check's process died" : problem};
  }
  return {false, true, {}};
}

}  // namespace testfs

// Skips the test when the check cannot run without privileges.
#define EXPECT_UNPRIVILEGED(scratch, check)                  \
  do {                                                       \
    const testfs::Outcome outcome_ = testfs::Unprivileged(scratch, check); \
    if (outcome_.skipped) GTEST_SKIP() << outcome_.message;  \
    EXPECT_TRUE(outcome_.passed) << outcome_.message;        \
  } while (0)
