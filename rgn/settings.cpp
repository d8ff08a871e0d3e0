// The settings file: the program's name with ".ini", in the program's folder.
// An installed copy cannot write there, so for it alone the file lives in the
// user's configuration folder under the same name; a copy in a folder the user
// may write keeps everything beside itself and never looks elsewhere.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/profile.h"
#include "platform/runtime.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

constexpr std::size_t kBufferChars = 512;
// One less than the buffer: the value and its NUL always fit.
constexpr std::uint32_t kPassedSize = 511;

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::string FileNameOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool FolderWritable(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// $XDG_CONFIG_HOME, else ~/.config; a relative $XDG_CONFIG_HOME is to be
// ignored, as the base directory rules say. Empty when there is no home.
std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  if (home.back() != '/') home += '/';
  return home + ".config";
}

// The user's copy of the settings file, or empty when the folder beside the
// program can be written and no such copy is wanted.
std::string UserSettingsPath(const std::string& besideProgram) {
  if (FolderWritable(FolderOf(besideProgram))) return {};
  const std::string folder = UserConfigFolder();
  if (folder.empty()) return {};
  return folder + (folder.back() == '/' ? "" : "/") + FileNameOf(besideProgram);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The configuration folder is private to the user, as the base directory rules
// ask of folders made for it.
bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string RGN_SettingsPath() {
  std::string path = platform::App::Path();
  if (path.empty() || path.back() != '/') path += '/';
  return path + platform::App::EXEName() + ".ini";
}

std::string RGN_ProcReadIni(const std::string& section, const std::string& key) {
  std::string path = RGN_SettingsPath();
  if (const std::string user = UserSettingsPath(path); !user.empty() && IsFile(user)) path = user;
  std::string buffer(kBufferChars, ' ');
  platform::GetPrivateProfileString(section.c_str(), key.c_str(), nullptr, buffer.data(), kPassedSize, path);
  const std::size_t nul = buffer.find('\0');
  return TrimSpaces(nul == std::string::npos ? std::string() : buffer.substr(0, nul));
}

void RGN_ProcWriteIni(const std::string& section, const std::string& key, const std::string& value) {
  std::string path = RGN_SettingsPath();
  if (const std::string user = UserSettingsPath(path); !user.empty() && MakeFolders(FolderOf(user))) path = user;
  platform::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path);
}

std::string RGN_ReadIni(const std::string& section, const std::string& key) { return RGN_ProcReadIni(section, key); }

void RGN_WriteIni(const std::string& section, const std::string& key, const std::string& value) {
  RGN_ProcWriteIni(section, key, value);
}
