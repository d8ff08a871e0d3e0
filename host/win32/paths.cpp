/*
 * Splits the running executable's path into its folder and its name without the extension, both in
 * UTF-8.
 */
#include "host/win32/paths.h"

#include <windows.h>

#include <string>

#include "host/win32/text.h"

namespace host::win32 {
namespace {

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A path that doesn't fit is cut and n equals the buffer's size, so only a smaller n means a
    // whole path. The buffer doubles from 260 up to 33280 before giving up.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return {};  // no Win32 path is longer
    path.resize(path.size() * 2);
  }
}

}  // namespace

ProgramPaths FindProgram(const std::string& fallbackName) {
  ProgramPaths p;
  std::wstring path = ModulePath();
  const std::size_t slash = path.find_last_of(L"\\/");
  if (path.empty() || slash == std::wstring::npos) {
    p.name = fallbackName;
    return p;
  }
  std::wstring folder = path.substr(0, slash);
  // A drive's root keeps its backslash: "C:" alone is the drive's current folder.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  std::wstring name = path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  // Only the last extension goes: "a.b.exe" gives "a.b", while ".exe" stays whole.
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  p.folder = Utf8(folder);
  p.name = name.empty() ? fallbackName : Utf8(name);
  return p;
}

}  // namespace host::win32
