#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The file is handled as bytes throughout: names and values may hold any 8-bit
// text, and whatever we do not understand is carried through a write untouched.
// Lines end at LF; a CR right before the LF belongs to the line end, not to the
// line. Sections of the same name count as one, in the order of the file, so a
// hand-edited file with a second [data] still finds its keys.

namespace platform {
namespace {

constexpr std::string_view kNewLine = "\r\n";
// Links followed at most; a longer chain is taken to be a loop.
constexpr int kMaxLinkHops = 40;

struct Line {
  std::size_t begin;    // first byte
  std::size_t end;      // one past the content: the line end starts here
  std::size_t next;     // one past the line end
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      break;
    }
    const std::size_t end = (lf > begin && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back({begin, end, lf + 1});
    begin = lf + 1;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: the bytes above 127 belong to whatever code page the
// file was written in, and we cannot know which one.
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

enum class Kind { Other, Header, Entry };

struct Parsed {
  Kind kind = Kind::Other;
  std::string_view name;   // section name of a header, key of an entry (untrimmed)
  std::string_view value;  // of an entry, as stored
};

Parsed Parse(std::string_view content) {
  const std::string_view body = Trim(content);
  if (body.empty() || body.front() == ';') return {};
  if (body.front() == '[') {
    const std::size_t close = body.find(']');
    if (close == std::string_view::npos) return {};
    return {Kind::Header, body.substr(1, close - 1), {}};
  }
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return {};
  return {Kind::Entry, content.substr(0, eq), content.substr(eq + 1)};
}

// Where a key stands in a file, or where it would go.
struct Place {
  std::optional<std::size_t> entry;         // the key's line: the first in any section of the name
  std::optional<std::size_t> firstHeader;   // the first section of the name
  std::optional<std::size_t> lastEntry;     // the last key line of that first section
};

Place Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place place;
  bool inSection = false;
  bool inFirst = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = Parse(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (p.kind == Kind::Header) {
      inSection = SameName(p.name, section);
      inFirst = inSection && !place.firstHeader;
      if (inFirst) place.firstHeader = i;
    } else if (p.kind == Kind::Entry && inSection) {
      if (inFirst) place.lastEntry = i;
      if (SameName(p.name, key)) {
        place.entry = i;
        break;
      }
    }
  }
  return place;
}

// A name or value that could not be found again after it is written is refused
// rather than stored wrongly.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool ValidSection(std::string_view s) {
  return !Trim(s).empty() && !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
  const std::string_view t = Trim(k);
  return !t.empty() && t.front() != ';' && t.front() != '[' && !HasLineBreak(k) &&
         k.find('=') == std::string_view::npos;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() { return std::exchange(fd, -1); }
};

bool ReadAll(int fd, std::string& out) {
  out.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class Load { Ok, Missing, Failed };

// Only regular files are profiles: a directory, a pipe or a device at the path
// is not read (a pipe would block us) and is never replaced.
Load LoadFile(const std::string& path, std::string& text, struct stat& st) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.fd < 0) return errno == ENOENT ? Load::Missing : Load::Failed;
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Load::Failed;
  return ReadAll(fd.fd, text) ? Load::Ok : Load::Failed;
}

std::string DirName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rename must land on the file a symlink points at, or the link itself
// would be replaced by a plain file and the real settings left behind.
std::optional<std::string> ResolveLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    if (target.front() != '/') {
      const std::string dir = DirName(path);
      target = (dir == "/" ? "/" : dir + "/") + target;
    }
    path = std::move(target);
  }
  return std::nullopt;
}

// Creates a new file beside `path` (so the rename stays on one file system),
// fills it, flushes it to disk and only then puts it in the old one's place: a
// crash leaves either the old file or the new one, never a half-written one.
bool ReplaceFile(const std::string& path, std::string_view content, const struct stat* old) {
  const std::string dir = DirName(path);
  const std::string stem = (dir == "/" ? "/" : dir + "/") + "." + BaseName(path) + ".";
  static unsigned counter = 0;
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long tag = ticks ^ (static_cast<unsigned long long>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", tag);
    temp = stem + suffix;
    // 0666 lets the umask decide a new file's permissions, as for any file the
    // user creates; an existing file's are copied below.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) return false;
  }
  if (raw < 0) return false;
  Fd fd(raw);
  bool ok = true;
  if (old) {
    // Owner first: a change of owner clears the set-id bits that fchmod restores.
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd.fd, old->st_uid, old->st_gid);
    }
    ok = ::fchmod(fd.fd, old->st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd.fd, content) && ::fsync(fd.fd) == 0;
  ok = (::close(fd.release()) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is made durable by flushing the folder; if that fails the
  // new file is in place all the same.
  Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd >= 0) ::fsync(folder.fd);
  return true;
}

std::string Entry(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  return line;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const std::string& path) {
  std::string_view result = defaultValue ? defaultValue : "";
  std::string text;
  struct stat st;
  if (section && key && LoadFile(path, text, st) == Load::Ok) {
    const std::vector<Line> lines = SplitLines(text);
    const Place place = Locate(text, lines, section, key);
    if (place.entry) {
      const Line& line = lines[*place.entry];
      result = Parse(std::string_view(text).substr(line.begin, line.end - line.begin)).value;
    }
  }
  if (!buffer || size == 0) return 0;
  // The caller sees a C string, so a NUL stored in the file ends the value.
  result = result.substr(0, std::min<std::size_t>(result.find('\0'), size - 1));
  std::memcpy(buffer, result.data(), result.size());
  buffer[result.size()] = '\0';
  return static_cast<std::uint32_t>(result.size());
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& path) {
  if (!section || !key || !value || !ValidSection(section) || !ValidKey(key) || HasLineBreak(value)) return false;
  const std::optional<std::string> target = ResolveLinks(path);
  if (!target) return false;

  std::string text;
  struct stat st;
  const Load load = LoadFile(*target, text, st);
  if (load == Load::Failed) return false;
  if (load == Load::Missing) text.clear();

  const std::vector<Line> lines = SplitLines(text);
  const Place place = Locate(text, lines, section, key);
  const std::string entry = Entry(key, value);
  std::string updated;
  if (place.entry) {
    const Line& line = lines[*place.entry];
    // The line keeps its own line end, whatever the rest of the file uses.
    updated.append(text, 0, line.begin).append(entry).append(text, line.end);
  } else if (place.firstHeader) {
    const Line& after = lines[place.lastEntry.value_or(*place.firstHeader)];
    updated.append(text, 0, after.next);
    if (after.next == after.end) updated.append(kNewLine);  // the file's last line had no line end
    updated.append(entry).append(kNewLine).append(text, after.next);
  } else {
    updated = text;
    if (!updated.empty() && updated.back() != '\n') updated.append(kNewLine);
    updated.append("[").append(section).append("]").append(kNewLine).append(entry).append(kNewLine);
  }
  if (load == Load::Ok && updated == text) return true;
  return ReplaceFile(*target, updated, load == Load::Ok ? &st : nullptr);
}

}  // namespace platform
