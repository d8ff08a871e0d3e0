/*
 * Handles exact file bytes, scratch folders and checks run in a forked child. Unprivileged builds
 * on RunAs: it hands the scratch folder over when root, runs the check as the other user, takes
 * the folder back and sorts the result into skipped, passed or failed. The child's verdict travels
 * as text through a pipe and as its exit status.
 */
#include "support/files.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace support {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error shows in the stream state tested next.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ScratchDir::ScratchDir(const std::string& prefix) {
  // mkdtemp fills in the six X's in place, so the pattern must be a writable string.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // Without a folder of its own no test can go on; the fixture that asked
  // for one fails with this.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (keep_) return;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Each folder is opened up before increment() descends into it. Links are passed over, since
    // permissions() would change their target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, ec);
  fs::remove_all(path_, ec);
}

ChildResult RunAs(uid_t uid, const std::function<std::string()>& check) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {false, false, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // The order matters: once setuid has dropped root, the groups could no longer be changed.
    // Status 77 is kept for a failed switch.
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(77);
    const std::string problem = check();
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], problem.data(), problem.size());
    ::_exit(problem.empty() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string problem;
  char chunk[512];
  // Reads until the child's end closes, and before waitpid: a message larger than the pipe holds
  // would otherwise block the child for good.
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
    // The call stands before "&& ok" so that later entries are still tried after a failure; lchown
    // changes a link itself, not its target.
    for (const auto& e : fs::recursive_directory_iterator(scratch)) ok = ::lchown(e.path().c_str(), uid, gid) == 0 && ok;
    return ok;
  };
  if (root && !chownAll(kNobody, kNobody)) return {true, false, "cannot hand the scratch folder to nobody"};
  // The leading control byte keeps this marker apart from a check's ordinary message.
  constexpr const char* kUnreachable = "\x01unreachable";
  const ChildResult r = RunAs(root ? kNobody : ::geteuid(), [&]() -> std::string {
    // Tested in the child, as the new user: owning the folder does not help if a parent folder
    // bars the way.
    if (::access(scratch.c_str(), R_OK | X_OK) != 0) return kUnreachable;
    return check();
  });
  if (root) chownAll(0, 0);
  if (r.problem == kUnreachable) return {true, false, "nobody cannot reach " + scratch.string()};
  return {r.couldNotSwitch, r.passed, r.problem};
}

}  // namespace support
