#pragma once
// Profile (INI) files: sections in square brackets, key=value lines, CR LF,
// 8-bit text, names matched without regard to case.
#include <cstdint>
#include <string>

namespace platform {

// Copies the value of `key` in `section` of the file into `buffer`, cut to
// size - 1 characters, and a NUL after it; the default (empty when null) when
// the file, section or key is missing or cannot be read. The value comes as it
// is stored, blanks around it included: trimming is the caller's choice. Returns
// the number of characters copied, without the NUL.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const std::string& path);

// Replaces the key's line in its section, or adds it at the end of the
// section, creating the section and the file when they are missing. Every
// other line stays byte for byte. The file is replaced whole by a complete
// new one, or not at all. Returns false when nothing could be written, and
// refuses what could not be found again: a line break anywhere, "=" in the key
// or a key starting with ";" or "[", "]" in the section, blank names.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path);

}  // namespace platform
