#include "support/system_files.h"

#include <windows.h>

#include <string>

#include "host/win32/files.h"

namespace support {

// The user's settings folder is %APPDATA% and a title: one of this test
// program's own, since the run's programs run at the same time in one
// prefix and its tests make and take away that folder.
host::FileSystem& SystemFiles() {
  static host::win32::Files* files =
      new host::win32::Files("Quibbet tests " + std::to_string(GetCurrentProcessId()));
  return *files;
}

bool HostsOwnFile(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return file.extension() == ".lock" && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace support
