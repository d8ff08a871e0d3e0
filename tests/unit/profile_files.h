#pragma once
// What the profile tests share: a read and a write as the program makes
// them, and a file with everything a person or another program may have put
// in it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ini.h"

namespace profile_test {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& file, const char* section, const char* key, const char* def = nullptr) {
  std::vector<char> buffer(8192, '#');
  const std::uint32_t n = core::GetPrivateProfileString(section, key, def, buffer.data(),
                                                            static_cast<std::uint32_t>(buffer.size()), file.string());
  return std::string(buffer.data(), n);
}

inline bool Write(const fs::path& file, const char* section, const char* key, const char* value) {
  return core::WritePrivateProfileString(section, key, value, file.string());
}

// Everything a person or another program may have put in the file.
inline const std::string kRichFile =
    "; Quibbet settings\r\n"
    "\r\n"
    "top=level\n"
    "[Window]\r\n"
    "X=999\r\n"
    "Y=888\n"
    "\r\n"
    "[Data]\r\n"
    "; position in twips\r\n"
    "X=100\r\n"
    "garbage without equals\n"
    "Z=keep me\r\n"
    "\r\n"
    "; the end of Data\r\n"
    "[dAtA]\n"
    "W=second\n"
    "\t\n"
    "[Other]\r\n"
    "K = v \r\n"
    "last=line without end";

}  // namespace profile_test
