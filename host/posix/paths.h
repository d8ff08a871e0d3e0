#pragma once
// Where the running program is, from the system's own record of it.
#include <string>

#include "host/host.h"

namespace host::posix {

// The executable's folder and name (/proc/self/exe); without /proc the
// folder is unknown, and no guess (the root, the working folder) is safe to
// write in: the name the program was started by stays, else `fallbackName`.
// Whether it is installed, by InstalledIn.
ProgramPaths FindProgram(const std::string& fallbackName);

// Whether the program in `folder` is the copy an install laid out: the
// install lays down a file, where the program finds it from its own folder
// (../share/quibbet/installed under the configured layout), that names the
// folder it put the program in. The same tree unpacked or copied elsewhere
// names another folder, and a build's program has no such file.
bool InstalledIn(const std::string& folder);

}  // namespace host::posix
