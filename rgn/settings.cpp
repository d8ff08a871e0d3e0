// The settings file: the program's name with ".ini", in the program's folder.
// The installed copy (laid out by the install or the package) keeps it in a
// folder of its own in the user's configuration folder instead, under the
// same name, whoever runs it: a system folder is nobody's to keep a place in,
// root's included. So does a copy in a folder its user may not write; any
// other copy (the build's, one unpacked or copied into a folder of its own)
// keeps everything beside itself and never looks elsewhere. A program that
// cannot find its own folder uses the configuration folder too.
#include <cstdio>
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

// Whether this copy is the one an install laid out.
bool Installed() { return core::Host().Program().installed; }

// The file beside the program when that is where the settings live, else empty.
std::string ProgramSettingsPath() {
  const std::string beside = RGN_SettingsPath();
  return !beside.empty() && !Installed() && Files().CanCreateBeside(beside) ? beside : std::string();
}

// A write that could not be made is told, on one line of standard error: the
// program goes on (it may be ending), but what was to be kept is lost, and
// the user may want to know why.
void TellNotSaved(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: the settings were not saved%s: %s\n", core::App::EXEName().c_str(),
               path.empty() ? "" : (" in " + path).c_str(), why.c_str());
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
    // The user's copy (or an earlier version's), else whatever stands beside
    // the program; never beside the installed copy, where any file is one
    // left by an earlier version run by root, and no user's place.
    path = UserSettingsToRead();
    if (path.empty() && !Installed()) path = RGN_SettingsPath();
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
    if (path.empty()) return TellNotSaved({}, "there is no home folder to keep them in");
    if (std::string why; !Files().MakeFoldersFor(path, why)) return TellNotSaved(path, why);
  }
  std::vector<core::ProfileEntry> entries;
  for (const auto& [key, value] : keys) entries.push_back({key, value});
  std::string why;
  if (!core::WritePrivateProfileStrings(section.c_str(), entries, path, &why)) TellNotSaved(path, why);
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
