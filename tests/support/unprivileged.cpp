/*
 * Runs a check in a forked child and brings its verdict back through a pipe and the exit status.
 * The child writes the problem text, then exits with 0 for an empty text, 1 for any other, or 77
 * when it could not change user. Unprivileged builds on RunAs: as root it first hands the scratch
 * folder to nobody, and takes it back once the child is done.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

namespace fs = std::filesystem;

ChildResult RunAs(uid_t uid, const std::function<std::string()>& check) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {false, false, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // The groups and the gid go before the uid: once setuid has given up root, those two calls
    // would be refused.
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(77);
    const std::string problem = check();
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], problem.data(), problem.size());
    ::_exit(problem.empty() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string problem;
  char chunk[512];
  // Reads to the end before waiting: a text larger than the pipe holds would block the child's
  // write, and waitpid would not return.
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) problem.append(chunk, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return {true, false, "could not become uid " + std::to_string(uid)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {false, false, problem.empty() ? "the check's process died" : problem};
  return {false, true, {}};
}

Outcome Unprivileged(const fs::path& scratch, const std::function<std::string()>& check) {
  const bool root = ::geteuid() == 0;
  auto chownAll = [&](uid_t uid, gid_t gid) {
    bool ok = ::chown(scratch.c_str(), uid, gid) == 0;
    for (const auto& e : fs::recursive_directory_iterator(scratch)) ok = ::lchown(e.path().c_str(), uid, gid) == 0 && ok;
    return ok;
  };
  if (root && !chownAll(kNobody, kNobody)) return {true, false, "cannot hand the scratch folder to nobody"};
  constexpr const char* kUnreachable = "\x01unreachable";
  const ChildResult r = RunAs(root ? kNobody : ::geteuid(), [&]() -> std::string {
    if (::access(scratch.c_str(), R_OK | X_OK) != 0) return kUnreachable;
    return check();
  });
  if (root) chownAll(0, 0);
  if (r.problem == kUnreachable) return {true, false, "nobody cannot reach " + scratch.string()};
  return {r.couldNotSwitch, r.passed, r.problem};
}

}  // namespace support
