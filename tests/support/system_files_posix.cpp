/*
 * Lends all callers one shared POSIX file object.
 */
#include "support/system_files.h"

#include "host/posix/files.h"

namespace support {

host::FileSystem& SystemFiles() {
  // Never deleted, so destructors of other statics can still use it.
  static host::posix::Files* files = new host::posix::Files("quibbet");
  return *files;
}

bool HostsOwnFile(const std::filesystem::path&) { return false; }

}  // namespace support
