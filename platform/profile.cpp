#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

// The file is handled as bytes throughout: names and values may hold any 8-bit
// text, and whatever we do not understand is carried through a write untouched.
// Lines end at LF; a CR right before the LF belongs to the line end, not to the
// line. Sections of the same name count as one, in the order of the file, so a
// hand-edited file with a second [data] still finds its keys.
//
// A file is read a chunk at a time, and of each line only what decides its kind
// and the names asked about is kept: a file of any size costs a few kilobytes.
// A write reads the file twice, once to find where its lines go and once to copy
// it into the new file with those lines in place.

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kNewLine = "\r\n";
// Links followed at most; a longer chain is taken to be a loop.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kChunk = 4096;
// Another writer holds the file only while it replaces it; one that holds it
// longer is stuck, and the write gives up rather than hang the caller.
constexpr auto kPatience = 10s;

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

// A name from the file, the blanks around it dropped, kept only as far as the
// longest name it will be compared with: a longer one matches none of them.
class Name {
 public:
  explicit Name(std::size_t cap) : cap_(cap) {}
  void Clear() {
    text_.clear();
    blanks_.clear();
    tooLong_ = false;
    blanksOverflow_ = false;
  }
  void Add(char c) {
    if (tooLong_) return;
    if (IsBlank(c)) {
      // Blanks count only once something follows them.
      if (text_.empty()) return;
      if (text_.size() + blanks_.size() < cap_) {
        blanks_.push_back(c);
      } else {
        blanksOverflow_ = true;
      }
      return;
    }
    if (blanksOverflow_ || text_.size() + blanks_.size() + 1 > cap_) {
      tooLong_ = true;
      return;
    }
    text_ += blanks_;
    blanks_.clear();
    text_.push_back(c);
  }
  bool Is(std::string_view name) const { return !tooLong_ && SameName(text_, name); }

 private:
  std::size_t cap_;
  std::string text_;
  std::string blanks_;
  bool tooLong_ = false;
  bool blanksOverflow_ = false;
};

// Where a line ends and whether a line end follows it.
struct Boundary {
  std::uint64_t next;  // one past the line end: where a new line goes after this one
  bool lineEnd;        // false for a last line without one
};

// An entry line found for a key that is asked about.
struct Found {
  std::uint64_t begin = 0;  // its first byte
  std::uint64_t end = 0;    // one past its content: the line end starts here
  bool same = false;        // it already is the line a write would make
};

// What a read of the whole file found out about one section and some keys.
struct Layout {
  std::vector<std::optional<Found>> keys;  // the first line of each key in any section of the name
  std::optional<Boundary> firstHeader;     // the first section of the name
  std::optional<Boundary> lastEntry;       // the last key line of that first section
  std::uint64_t size = 0;
  bool endsWithLf = false;
};

// Reads a file once, a chunk at a time, and lays out where `section` and
// `keys` stand in it. When `lines` is given, a found key's line is compared
// with it. When `capture` is given, the value of the first key is copied there
// (at most `captureMax` bytes, up to a NUL) and the read stops at its line.
class Scanner {
 public:
  Scanner(std::string_view section, const std::vector<std::string_view>& keys, const std::vector<std::string>* lines,
          std::string* capture, std::size_t captureMax)
      : section_(Trim(section)), lines_(lines), capture_(capture), captureMax_(captureMax), name_(Cap(section, keys)) {
    for (std::string_view k : keys) keys_.push_back(Trim(k));
    layout_.keys.resize(keys_.size());
    if (lines_) compare_.resize(lines_->size());
  }

  // False when the file could not be read to its end, or is too large.
  bool Read(int fd) {
    char chunk[kChunk];
    std::uint64_t offset = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        Byte(chunk[i], offset + static_cast<std::uint64_t>(i));
        if (done_) return true;
      }
      offset += static_cast<std::uint64_t>(n);
      if (offset >= kProfileSizeLimit) return false;
      layout_.endsWithLf = chunk[n - 1] == '\n';
    }
    if (pendingCr_) Content('\r');
    if (offset > begin_) EndLine(offset, offset, false);
    layout_.size = offset;
    return true;
  }

  const Layout& Result() const { return layout_; }

 private:
  enum class Phase { Lead, Header, AfterHeader, Key, Value, Ignored };

  static std::size_t Cap(std::string_view section, const std::vector<std::string_view>& keys) {
    std::size_t cap = Trim(section).size();
    for (std::string_view k : keys) cap = std::max(cap, Trim(k).size());
    return cap;
  }

  void Byte(char c, std::uint64_t at) {
    if (c == '\n') {
      const std::uint64_t end = pendingCr_ ? at - 1 : at;
      pendingCr_ = false;
      EndLine(end, at + 1, true);
      return;
    }
    if (pendingCr_) Content('\r');
    pendingCr_ = c == '\r';
    if (!pendingCr_) Content(c);
  }

  // One byte of a line's content.
  void Content(char c) {
    if (lines_) {
      for (std::size_t i = 0; i < compare_.size(); ++i) {
        auto& [matched, ok] = compare_[i];
        const std::string& line = (*lines_)[i];
        ok = ok && matched < line.size() && line[matched] == c;
        ++matched;
      }
    }
    switch (phase_) {
      case Phase::Lead:
        if (IsBlank(c)) return;
        if (c == ';') {
          phase_ = Phase::Ignored;
        } else if (c == '[') {
          phase_ = Phase::Header;
        } else if (c == '=') {
          StartValue();
        } else {
          phase_ = Phase::Key;
          name_.Add(c);
        }
        return;
      case Phase::Header:
        if (c == ']') {
          phase_ = Phase::AfterHeader;
        } else {
          name_.Add(c);
        }
        return;
      case Phase::Key:
        if (c == '=') {
          StartValue();
        } else {
          name_.Add(c);
        }
        return;
      case Phase::Value:
        if (capturing_ && !valueEnded_) {
          if (c == '\0' || capture_->size() >= captureMax_) {
            valueEnded_ = true;
          } else {
            capture_->push_back(c);
          }
        }
        return;
      case Phase::AfterHeader:
      case Phase::Ignored:
        return;
    }
  }

  void StartValue() {
    phase_ = Phase::Value;
    if (!inSection_) return;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (name_.Is(keys_[i])) {
        // Only the first line of a key counts; a later one is any other line.
        if (!layout_.keys[i]) matched_ = static_cast<int>(i);
        break;
      }
    }
    capturing_ = capture_ && matched_ == 0;
  }

  void EndLine(std::uint64_t end, std::uint64_t next, bool lineEnd) {
    if (phase_ == Phase::AfterHeader) {
      inSection_ = name_.Is(section_);
      inFirst_ = inSection_ && !layout_.firstHeader;
      if (inFirst_) layout_.firstHeader = Boundary{next, lineEnd};
    } else if (phase_ == Phase::Value && inSection_) {
      if (inFirst_) layout_.lastEntry = Boundary{next, lineEnd};
      if (matched_ >= 0) {
        const auto i = static_cast<std::size_t>(matched_);
        const bool same = lines_ && compare_[i].second && compare_[i].first == (*lines_)[i].size();
        layout_.keys[i] = Found{begin_, end, same};
        if (capturing_) done_ = true;
      }
    }
    phase_ = Phase::Lead;
    name_.Clear();
    matched_ = -1;
    capturing_ = false;
    valueEnded_ = false;
    begin_ = next;
    for (auto& c : compare_) c = {0, true};
  }

  std::string_view section_;
  std::vector<std::string_view> keys_;
  const std::vector<std::string>* lines_;
  std::string* capture_;
  std::size_t captureMax_;
  Name name_;
  Layout layout_;

  // The line being read.
  Phase phase_ = Phase::Lead;
  std::uint64_t begin_ = 0;
  bool pendingCr_ = false;
  int matched_ = -1;
  bool capturing_ = false;
  bool valueEnded_ = false;
  std::vector<std::pair<std::size_t, bool>> compare_;  // bytes compared with each line, and whether all agreed

  // The sections read so far.
  bool inSection_ = false;
  bool inFirst_ = false;
  bool done_ = false;
};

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

// Copies bytes [from, to) of `in` to `out`.
bool CopyRange(int in, std::uint64_t from, std::uint64_t to, int out) {
  char chunk[kChunk];
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, to - from));
    const ssize_t n = ::pread(in, chunk, want, static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    // A file that got shorter under us is not copied half.
    if (n <= 0) return false;
    if (!WriteAll(out, std::string_view(chunk, static_cast<std::size_t>(n)))) return false;
    from += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Opens a file to read it as a profile: only regular files are profiles. A
// directory, a pipe or a device at the path is not read (a pipe would block
// us) and is never replaced.
enum class Open { Ok, Missing, Failed };
Open OpenProfile(const std::string& path, Fd& fd, struct stat& st) {
  fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd.fd < 0) return errno == ENOENT ? Open::Missing : Open::Failed;
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Open::Failed;
  if (static_cast<std::uint64_t>(st.st_size) >= kProfileSizeLimit) return Open::Failed;
  return Open::Ok;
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

// Temporary files are named after the file, the writer's process and a random
// part: ".quibbet.ini.1234.5f3a9c0e1d2b4a68".
std::string TempPrefix(const std::string& path) { return "." + BaseName(path) + "."; }

// The process that made a temporary file of ours, from its name.
std::optional<pid_t> TempWriter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 9) return std::nullopt;
  long long pid = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  const std::string_view tag = name.substr(dot + 1);
  if (tag.size() != 16 || tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  if (pid <= 0 || pid > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// A writer killed between making its temporary file and the rename leaves the
// file behind; the next write clears away those whose writer no longer runs.
void RemoveStaleTemps(const std::string& path) {
  const std::string prefix = TempPrefix(path);
  DIR* dir = ::opendir(DirName(path).c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::optional<pid_t> writer = TempWriter(e->d_name, prefix);
    if (!writer || *writer == ::getpid()) continue;
    // EPERM means the writer runs, as another user.
    if (::kill(*writer, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(dirFd, e->d_name, 0);
  }
  ::closedir(dir);
}

std::string NewTempName(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}() ^
                                              static_cast<std::uint64_t>(
                                                  std::chrono::steady_clock::now().time_since_epoch().count())};
  const std::string dir = DirName(path);
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
  return (dir == "/" ? "/" : dir + "/") + TempPrefix(path) + std::to_string(::getpid()) + "." + tag;
}

enum class Published { Ok, Exists, Failed };

// Creates a new file beside `path` (so the rename stays on one file system),
// fills it, flushes it to disk and only then puts it in the old one's place: a
// crash leaves either the old file or the new one, never a half-written one.
// Without an old file, the new one is put in place only if none has appeared
// meanwhile (Exists).
Published Publish(const std::string& path, const std::function<bool(int)>& fill, const struct stat* old) {
  RemoveStaleTemps(path);
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = NewTempName(path);
    // 0666 lets the umask decide a new file's permissions, as for any file the
    // user creates; an existing file's are copied below.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) return Published::Failed;
  }
  if (raw < 0) return Published::Failed;
  Fd fd(raw);
  bool ok = true;
  if (old) {
    // Owner first: a change of owner clears the set-id bits that fchmod restores.
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd.fd, old->st_uid, old->st_gid);
    }
    ok = ::fchmod(fd.fd, old->st_mode & 07777) == 0;
  }
  ok = ok && fill(fd.fd) && ::fsync(fd.fd) == 0;
  ok = (::close(fd.release()) == 0) && ok;
  Published result = ok ? Published::Ok : Published::Failed;
  if (ok && old) {
    if (::rename(temp.c_str(), path.c_str()) != 0) result = Published::Failed;
  } else if (ok) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) {
        result = Published::Exists;
      } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system that cannot refuse to replace: the small chance that
        // two first writes meet is taken, as any editor takes it.
        if (::rename(temp.c_str(), path.c_str()) != 0) result = Published::Failed;
      } else {
        result = Published::Failed;
      }
    }
  }
  if (result != Published::Ok) {
    ::unlink(temp.c_str());
    return result;
  }
  // The rename itself is made durable by flushing the folder; if that fails the
  // new file is in place all the same.
  Fd folder(::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd >= 0) ::fsync(folder.fd);
  return Published::Ok;
}

// Waits for the other writers of the file to finish with it. A file system
// that does not lock at all lets the write go ahead unlocked.
bool Lock(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file the user has made read-only stays so: the permission bits say no to
// root as well, though root could write it.
bool MayReplace(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string Entry(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  return line;
}

// A piece of the new file: bytes [from, to) of the old one give way to `text`.
struct Edit {
  std::uint64_t from, to;
  std::string text;
};

// What the entries, written one after another, make of a file laid out as
// `layout`: each found key's line replaced, the others added after the last
// key line of the section's first appearance, or in a new section at the end.
std::vector<Edit> PlanEdits(const Layout& layout, std::string_view section, const std::vector<std::string>& lines) {
  std::vector<Edit> edits;
  std::string added;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto& found = layout.keys[i]) {
      // The line keeps its own line end, whatever the rest of the file uses.
      edits.push_back({found->begin, found->end, lines[i]});
    } else {
      added.append(lines[i]).append(kNewLine);
    }
  }
  if (!added.empty()) {
    if (layout.firstHeader) {
      const Boundary after = layout.lastEntry.value_or(*layout.firstHeader);
      // The file's last line had no line end.
      if (!after.lineEnd) added.insert(0, kNewLine);
      edits.push_back({after.next, after.next, std::move(added)});
    } else {
      std::string text;
      if (layout.size > 0 && !layout.endsWithLf) text.append(kNewLine);
      text.append("[").append(section).append("]").append(kNewLine).append(added);
      edits.push_back({layout.size, layout.size, std::move(text)});
    }
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
  return edits;
}

bool CopyWithEdits(int in, std::uint64_t size, const std::vector<Edit>& edits, int out) {
  std::uint64_t at = 0;
  for (const Edit& e : edits) {
    if (!CopyRange(in, at, e.from, out) || !WriteAll(out, e.text)) return false;
    at = e.to;
  }
  return CopyRange(in, at, size, out);
}

// Folds entries of the same key into the first: written one after another,
// the later value lands on the earlier line.
std::vector<ProfileEntry> Merged(const std::vector<ProfileEntry>& entries) {
  std::vector<ProfileEntry> merged;
  for (const ProfileEntry& e : entries) {
    auto same = std::find_if(merged.begin(), merged.end(), [&](const ProfileEntry& m) { return SameName(m.key, e.key); });
    if (same == merged.end()) {
      merged.push_back(e);
    } else {
      *same = e;
    }
  }
  return merged;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const std::string& path) {
  std::string_view result = defaultValue ? defaultValue : "";
  std::string value;
  if (section && key && buffer && size > 0) {
    Fd fd(-1);
    struct stat st;
    if (OpenProfile(path, fd, st) == Open::Ok) {
      Scanner scanner(section, {key}, nullptr, &value, size - 1);
      if (scanner.Read(fd.fd) && scanner.Result().keys[0]) result = value;
    }
  }
  if (!buffer || size == 0) return 0;
  // The caller sees a C string, so a NUL stored in the file (or the default) ends the value.
  result = result.substr(0, std::min<std::size_t>(result.find('\0'), size - 1));
  std::memcpy(buffer, result.data(), result.size());
  buffer[result.size()] = '\0';
  return static_cast<std::uint32_t>(result.size());
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& path) {
  if (!key || !value) return false;
  return WritePrivateProfileStrings(section, {{key, value}}, path);
}

bool WritePrivateProfileStrings(const char* section, const std::vector<ProfileEntry>& entries,
                                const std::string& path) {
  if (!section || !ValidSection(section) || entries.empty()) return false;
  for (const ProfileEntry& e : entries) {
    if (!ValidKey(e.key) || HasLineBreak(e.value)) return false;
  }
  const std::vector<ProfileEntry> merged = Merged(entries);
  std::vector<std::string> lines;
  std::vector<std::string_view> keys;
  for (const ProfileEntry& e : merged) {
    lines.push_back(Entry(e.key, e.value));
    keys.push_back(e.key);
  }
  const std::optional<std::string> target = ResolveLinks(path);
  if (!target) return false;

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    Fd fd(-1);
    struct stat st;
    const Open open = OpenProfile(*target, fd, st);
    if (open == Open::Failed) return false;
    if (open == Open::Missing) {
      const Layout nothing{std::vector<std::optional<Found>>(lines.size()), {}, {}, 0, false};
      const std::vector<Edit> edits = PlanEdits(nothing, section, lines);
      const Published p = Publish(*target, [&](int out) { return WriteAll(out, edits.front().text); }, nullptr);
      if (p == Published::Exists) continue;  // another writer made it first: write into theirs
      return p == Published::Ok;
    }
    if (!Lock(fd.fd, deadline)) return false;
    // The writer we waited for may have put a new file in this one's place.
    struct stat now;
    if (::stat(target->c_str(), &now) != 0 || !SameFile(now, st)) continue;
    if (!MayReplace(*target, st)) return false;

    Scanner scanner(section, keys, &lines, nullptr, 0);
    if (!scanner.Read(fd.fd)) return false;
    const Layout& layout = scanner.Result();
    if (std::all_of(layout.keys.begin(), layout.keys.end(), [](const auto& k) { return k && k->same; })) return true;
    const std::vector<Edit> edits = PlanEdits(layout, section, lines);
    const Published p = Publish(
        *target,
        [&](int out) {
          if (!CopyWithEdits(fd.fd, layout.size, edits, out)) return false;
          // A file changed in place meanwhile, by someone who does not lock,
          // is not overwritten with what it was.
          struct stat after;
          return ::fstat(fd.fd, &after) == 0 && after.st_size == st.st_size &&
                 after.st_mtim.tv_sec == st.st_mtim.tv_sec && after.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
        },
        &st);
    return p == Published::Ok;
  }
  return false;
}

}  // namespace platform
