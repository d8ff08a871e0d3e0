// The settings file: the program's name with ".ini", in the program's folder.
// An installed copy cannot write there, so for it alone the file lives in a
// folder of its own in the user's configuration folder, under the same name;
// a copy in a folder the user may write keeps everything beside itself and
// never looks elsewhere. A program that cannot find its own folder uses the
// configuration folder too.
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/runtime.h"
#include "host/host.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

constexpr std::size_t kBufferChars = 512;
// One less than the buffer: the value and its NUL always fit.
constexpr std::uint32_t kPassedSize = 511;

host::FileSystem& Files() { return core::Host().Files(); }

std::string FileName() { return core::App::EXEName() + ".ini"; }

// The user's copy of the settings file, the one a save writes, or empty
// when there is no home.
std::string UserSettingsPath() {
  const std::vector<std::string> folders = Files().UserSettingsFolders();
  return folders.empty() ? std::string() : Files().Join(folders.front(), FileName());
}

// The user's copy when there is one, else one that an earlier version kept
// elsewhere (read until the first save writes the user's copy, so that
// nobody's place is lost by the move); empty when there is neither.
std::string UserSettingsToRead() {
  for (const std::string& folder : Files().UserSettingsFolders()) {
    const std::string path = Files().Join(folder, FileName());
    if (Files().IsFile(path)) return path;
  }
  return {};
}

// The file beside the program when that is where the settings live, else empty.
std::string ProgramSettingsPath() {
  const std::string beside = RGN_SettingsPath();
  return !beside.empty() && Files().CanCreateBeside(beside) ? beside : std::string();
}

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string RGN_SettingsPath() {
  const std::string folder = core::App::Path();
  if (folder.empty()) return {};
  return Files().Join(folder, FileName());
}

std::string RGN_ProcReadIni(const std::string& section, const std::string& key) {
  std::string path = ProgramSettingsPath();
  if (path.empty()) {
    // The user's copy (or an earlier version's), else whatever stands
    // beside the program.
    path = UserSettingsToRead();
    if (path.empty()) path = RGN_SettingsPath();
  }
  std::string buffer(kBufferChars, ' ');
  if (!path.empty()) {
    core::GetPrivateProfileString(section.c_str(), key.c_str(), nullptr, buffer.data(), kPassedSize, path);
  } else {
    buffer[0] = '\0';
  }
  const std::size_t nul = buffer.find('\0');
  return TrimSpaces(nul == std::string::npos ? std::string() : buffer.substr(0, nul));
}

void RGN_ProcWriteIniKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string path = ProgramSettingsPath();
  if (path.empty()) {
    path = UserSettingsPath();
    if (path.empty() || !Files().MakeFoldersFor(path)) return;
  }
  std::vector<core::ProfileEntry> entries;
  for (const auto& [key, value] : keys) entries.push_back({key, value});
  core::WritePrivateProfileStrings(section.c_str(), entries, path);
}

void RGN_ProcWriteIni(const std::string& section, const std::string& key, const std::string& value) {
  RGN_ProcWriteIniKeys(section, {{key, value}});
}

std::string RGN_ReadIni(const std::string& section, const std::string& key) { return RGN_ProcReadIni(section, key); }

void RGN_WriteIni(const std::string& section, const std::string& key, const std::string& value) {
  RGN_ProcWriteIni(section, key, value);
}

void RGN_WriteIniKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys) {
  RGN_ProcWriteIniKeys(section, keys);
}
