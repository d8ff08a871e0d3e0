#include "host/posix/paths.h"

#include <cerrno>
#include <filesystem>

namespace host::posix {

ProgramPaths FindProgram(const std::string& fallbackName) {
  ProgramPaths p;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) {
    p.folder = exe.parent_path().string();
    p.name = exe.stem().string();
    return p;
  }
  p.name = std::filesystem::path(program_invocation_short_name).stem().string();
  if (p.name.empty()) p.name = fallbackName;
  return p;
}

}  // namespace host::posix
