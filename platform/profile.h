#pragma once
// Profile (INI) files: sections in square brackets, key=value lines, CR LF,
// 8-bit text, names matched without regard to case.
#include <cstdint>
#include <string>

namespace platform {

// Copies the value of `key` in `section` of the file into `buffer`, cut to
// size - 1 characters, and a NUL after it; the default (empty when null) when
// the file, section or key is missing or cannot be read. Returns the number
// of characters copied, without the NUL.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const std::string& path);

// Replaces the key's line in its section, or adds it at the end of the
// section, creating the section and the file when they are missing. Every
// other line stays byte for byte. The file is replaced whole by a complete
// new one, or not at all. Returns false when nothing could be written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path);

}  // namespace platform
