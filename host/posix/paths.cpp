/*
 * Resolves /proc/self/exe to the program's folder and name, then compares that folder with the one
 * a mark file names; a failure to read or resolve either counts as not installed.
 */
#include "host/posix/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace host::posix {
namespace {

// The real path of an existing file or folder; empty when there is none.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

}  // namespace

bool InstalledIn(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string mark = (folder.back() == '/' ? folder : folder + "/") + QUIBBET_INSTALL_MARK_FROM_PROGRAM;
  // Without O_NONBLOCK, opening a FIFO here would wait for a writer; the S_ISREG test then turns
  // it away.
  const int fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  // The spare byte makes an over-long mark show as n > PATH_MAX, so it is refused, not cut short.
  char text[PATH_MAX + 1];
  struct stat st;
  const ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, text, sizeof text) : -1;
  ::close(fd);
  if (n <= 0 || n > PATH_MAX) return false;
  std::string named(text, static_cast<std::size_t>(n));
  if (named.back() == '\n') named.pop_back();
  if (named.empty()) return false;
  const std::string real = RealPath(named);
  // Two unresolvable paths would both be empty and match, hence the first test.
  return !real.empty() && real == RealPath(folder);
}

ProgramPaths FindProgram(const std::string& fallbackName) {
  ProgramPaths p;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) {
    p.folder = exe.parent_path().string();
    // The last extension goes: "quibbet.bin" gives "quibbet".
    p.name = exe.stem().string();
    p.installed = InstalledIn(p.folder);
    return p;
  }
  p.name = std::filesystem::path(program_invocation_short_name).stem().string();
  if (p.name.empty()) p.name = fallbackName;
  return p;
}

}  // namespace host::posix
