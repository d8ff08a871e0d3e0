#pragma once
// <windows.h> for the host's files. It defines MessageBox and ReplaceFile as
// macros for their wide forms, which would rename the seam's calls of the
// same names in every file that sees both headers (and only there): they
// are undone here, and the host calls the wide forms by their own names.
#include <windows.h>

#undef MessageBox
#undef ReplaceFile
