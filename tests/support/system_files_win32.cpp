#include "support/system_files.h"

#include <windows.h>

#include "host/win32/files.h"

namespace support {

host::FileSystem& SystemFiles() {
  static host::win32::Files* files = new host::win32::Files("Quibbet tests");
  return *files;
}

bool HostsOwnFile(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return file.extension() == ".lock" && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace support
