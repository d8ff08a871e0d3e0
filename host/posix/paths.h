#pragma once
// Where the running program is, from the system's own record of it.
#include <string>

#include "host/host.h"

namespace host::posix {

// The executable's folder and name (/proc/self/exe); without /proc the
// folder is unknown, and no guess (the root, the working folder) is safe to
// write in: the name the program was started by stays, else `fallbackName`.
ProgramPaths FindProgram(const std::string& fallbackName);

}  // namespace host::posix
