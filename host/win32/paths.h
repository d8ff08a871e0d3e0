#pragma once
#include "host/host.h"

namespace host::win32 {

// The executable's folder and name, read once at the start: the settings
// file's place must not change under a running program.
ProgramPaths FindProgram(const std::string& fallbackName);

}  // namespace host::win32
