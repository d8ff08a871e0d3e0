#pragma once
// Profile (INI) files: sections in square brackets, key=value lines, CR LF,
// 8-bit text, names matched without regard to case. A UTF-8 byte order mark
// at the start is read through and kept; a file that starts with a UTF-16
// one reads as missing and is never written.
#include <cstdint>
#include <string>
#include <vector>

#include "core/current.h"
#include "host/host.h"

namespace core {

// A file of this many bytes or more is nobody's profile (a real one holds a
// few dozen): it reads as missing and is never replaced, so nothing in it is
// lost, and no read or write ever holds more than a few kilobytes of a file.
// Nor is a write made that would take a file to this size or past it.
inline constexpr std::uint64_t kProfileSizeLimit = 1u << 20;

// Copies the value of `key` in `section` of the file into `buffer`, cut to
// size - 1 characters, and a NUL after it; the default (empty when null) when
// the file, section or key is missing or cannot be read. The value comes as it
// is stored, blanks around it included: trimming is the caller's choice. Returns
// the number of characters copied, without the NUL.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const std::string& path,
                                      host::FileSystem& files);

// Replaces the key's line in its section, or adds it at the end of the
// section, creating the section and the file when they are missing. Every
// other line stays byte for byte. The file is replaced whole by a complete
// new one, or not at all. Returns false when nothing could be written, and
// refuses what could not be found again: a line break anywhere, "=" in the key
// or a key starting with ";" or "[", "]" in the section, blank names. A file
// the user may not write, or whose write bits are all cleared, is never
// replaced, whoever the user is; nor is one reached through a link in a
// sticky folder everyone may write (/tmp) that neither the user nor the
// folder's owner owns.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path, host::FileSystem& files);

struct ProfileEntry {
  std::string key;
  std::string value;
};
// Writes every entry as WritePrivateProfileString would, one after another,
// but in one replacement of the file: a reader sees all of them or none. Two
// writers of the same file, in one process or in two, take turns, so neither
// loses what the other wrote. An empty list, or one invalid entry, writes
// nothing. When nothing is written, `whyNot` (if given) says why, in a few
// words on one line: the step that failed and the system's reason.
bool WritePrivateProfileStrings(const char* section, const std::vector<ProfileEntry>& entries,
                                const std::string& path, host::FileSystem& files, std::string* whyNot = nullptr);

// The same on the host's file system.
inline std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                             char* buffer, std::uint32_t size, const std::string& path) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, path, Host().Files());
}
inline bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                      const std::string& path) {
  return WritePrivateProfileString(section, key, value, path, Host().Files());
}
inline bool WritePrivateProfileStrings(const char* section, const std::vector<ProfileEntry>& entries,
                                       const std::string& path, std::string* whyNot = nullptr) {
  return WritePrivateProfileStrings(section, entries, path, Host().Files(), whyNot);
}

}  // namespace core
