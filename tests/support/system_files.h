#pragma once
// The system's own file system under the headless tests: what the test host
// keeps its settings files on, as the program's host does. One file for each
// system (system_files_posix.cpp, system_files_win32.cpp); the build picks.
#include <filesystem>

#include "host/host.h"

namespace support {

// The host's file system of this system, as the program has it.
host::FileSystem& SystemFiles();

// Whether `file` is one the system's file system keeps beside a settings
// file of its own accord, which a test of what a write left behind does not
// count: the hidden lock file "<name>.lock" on Windows; none on POSIX.
bool HostsOwnFile(const std::filesystem::path& file);

}  // namespace support
