#include "host/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

// The settings file's storage on POSIX: opened without blocking, read by
// offset, replaced by a new file written beside it and renamed over it under
// a lock.

namespace host::posix {
namespace {

using namespace std::chrono_literals;

// Links followed at most; a longer chain is taken to be a loop.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kChunk = 4096;
// Another writer holds the file only while it replaces it; one that holds it
// longer is stuck, and the write gives up rather than hang the caller.
constexpr auto kPatience = 10s;

// Why a replacement was not made, in words for its caller to pass on: what
// failed, and the system's own reason.
std::string Failure(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }
std::string Seconds(std::chrono::seconds s) { return std::to_string(s.count()) + " s"; }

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
Open OpenProfile(const std::string& path, Fd& fd, struct stat& st, std::uint64_t limit, std::string& why) {
  fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd.fd < 0 && errno == ENOENT) return Open::Missing;
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
    why = Failure("cannot read it");
    return Open::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "it is not a plain file";
    return Open::Failed;
  }
  if (static_cast<std::uint64_t>(st.st_size) >= limit) {
    why = "it is " + (limit % (1u << 20) == 0 ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") +
          " or more, too large for a settings file";
    return Open::Failed;
  }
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

// A link in a folder that is sticky and everyone's to write (/tmp) may have
// been planted by anyone, pointing at a file of ours: it is followed only
// when it is our own or the folder owner's, the rule of the kernel's
// protected links, which a write applies itself since it reads links
// itself (and the kernel's rule may be switched off).
bool MayFollow(const std::string& link, const struct stat& st) {
  if (st.st_uid == ::geteuid()) return true;
  struct stat folder;
  if (::stat(DirName(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || st.st_uid == folder.st_uid;
}

// The rename must land on the file a symlink points at, or the link itself
// would be replaced by a plain file and the real settings left behind.
std::optional<std::string> ResolveLinks(std::string path, std::string& why) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!MayFollow(path, st)) {
      why = "it is reached through " + path + ", a link of another user's in a folder everyone may write";
      return std::nullopt;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
      why = n < 0 ? Failure("cannot read the link " + path) : "the link " + path + " cannot be followed";
      return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    if (target.front() != '/') {
      const std::string dir = DirName(path);
      target = (dir == "/" ? "/" : dir + "/") + target;
    }
    path = std::move(target);
  }
  why = "its links go round in a loop";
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The rename itself is made durable by flushing the folder; if that fails
// the new file is in place all the same.
void FlushFolder(const std::string& path) {
  Fd folder(::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.fd >= 0) ::fsync(folder.fd);
}

// Makes a new file beside `path` (so that a rename stays on one file
// system), with the old file's owner and permissions, fills it and flushes
// it to disk. Its name; none when that failed (`fill` says why when it
// fails, `why` for anything else).
std::optional<std::string> MakeNewFile(const std::string& path, const std::function<bool(int)>& fill,
                                       const struct stat* old, std::string& why) {
  RemoveStaleTemps(path);
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = NewTempName(path);
    // 0666 lets the umask decide a new file's permissions, as for any file the
    // user creates; an existing file's are copied below.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    why = Failure("cannot make a new file in " + DirName(path));
    return std::nullopt;
  }
  Fd fd(raw);
  bool ok = true;
  if (old) {
    // Owner first: a change of owner clears the set-id bits that fchmod restores.
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd.fd, old->st_uid, old->st_gid);
    }
    ok = ::fchmod(fd.fd, old->st_mode & 07777) == 0;
    if (!ok) why = Failure("cannot give the new file the old one's permissions");
  }
  ok = ok && fill(fd.fd);
  if (ok && ::fsync(fd.fd) != 0) {
    why = Failure("cannot write the new file");
    ok = false;
  }
  if (::close(fd.release()) != 0 && ok) {
    why = Failure("cannot write the new file");
    ok = false;
  }
  if (ok) return temp;
  ::unlink(temp.c_str());
  return std::nullopt;
}

// Puts a new file (MakeNewFile) in the old one's place, or in its own where
// there was none: a crash leaves either the old file or the new one, never a
// half-written one. Without an old file, the new one is put in place only if
// none has appeared meanwhile (Exists).
Published Publish(const std::string& path, const std::function<bool(int)>& fill, const struct stat* old,
                  std::string& why) {
  const std::optional<std::string> temp = MakeNewFile(path, fill, old, why);
  if (!temp) return Published::Failed;
  Published result = Published::Ok;
  if (old) {
    if (::rename(temp->c_str(), path.c_str()) != 0) result = Published::Failed;
  } else if (::renameat2(AT_FDCWD, temp->c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) {
      result = Published::Exists;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // A file system that cannot refuse to replace: the small chance that
      // two first writes meet is taken, as any editor takes it.
      if (::rename(temp->c_str(), path.c_str()) != 0) result = Published::Failed;
    } else {
      result = Published::Failed;
    }
  }
  if (result == Published::Failed) why = Failure("cannot put the new file in its place");
  if (result != Published::Ok) {
    ::unlink(temp->c_str());
    return result;
  }
  FlushFolder(path);
  return Published::Ok;
}

// A file with other names (hard links) keeps them, so it is replaced in
// place, never renamed over: the new text is made beside it (MakeNewFile)
// and named as the file's redo, ".quibbet.ini.<inode>.redo", then copied
// over the file, and the redo removed. A write cut short anywhere leaves the
// old text whole, or the redo: readers read that in the file's place, and
// the next write finishes the copy before anything else (Redo).
std::string RedoName(const std::string& path, const struct stat& st) {
  const std::string dir = DirName(path);
  return (dir == "/" ? "/" : dir + "/") + TempPrefix(path) + std::to_string(st.st_ino) + ".redo";
}

enum class Redone { Nothing, Done, Failed };

// Finishes the replacement in place of the file `st` at `path` that a redo
// beside it holds, if there is one.
Redone Redo(const std::string& path, const struct stat& st, std::string& why) {
  const std::string redo = RedoName(path, st);
  Fd in(::open(redo.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (in.fd < 0 && errno == ENOENT) return Redone::Nothing;
  struct stat text, now;
  if (in.fd < 0 || ::fstat(in.fd, &text) != 0 || !S_ISREG(text.st_mode)) {
    why = Failure("cannot read " + redo);
    return Redone::Failed;
  }
  Fd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (out.fd < 0 || ::fstat(out.fd, &now) != 0 || !SameFile(now, st)) {
    why = Failure("cannot write it in place");
    return Redone::Failed;
  }
  const auto size = static_cast<std::uint64_t>(text.st_size);
  if (!CopyRange(in.fd, 0, size, out.fd) || ::ftruncate(out.fd, static_cast<off_t>(size)) != 0 ||
      ::fsync(out.fd) != 0) {
    why = Failure("cannot write it in place");
    return Redone::Failed;
  }
  ::unlink(redo.c_str());
  FlushFolder(path);
  return Redone::Done;
}

bool ReplaceInPlace(const std::string& path, const struct stat& st, const std::function<bool(int)>& fill,
                    std::string& why) {
  const std::optional<std::string> temp = MakeNewFile(path, fill, &st, why);
  if (!temp) return false;
  if (::rename(temp->c_str(), RedoName(path, st).c_str()) != 0) {
    why = Failure("cannot put the new text beside it");
    ::unlink(temp->c_str());
    return false;
  }
  FlushFolder(path);
  return Redo(path, st, why) == Redone::Done;
}

// Waits for the other writers of the file to finish with it (`kind`
// LOCK_SH: for a reader, who lets other readers in). A file system that does
// not lock at all lets the write go ahead unlocked.
bool Lock(int fd, std::chrono::steady_clock::time_point deadline, int kind = LOCK_EX) {
  for (;;) {
    if (::flock(fd, kind | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

// A file the user has made read-only stays so: the permission bits say no to
// root as well, though root could write it.
bool MayReplace(const std::string& path, const struct stat& st, std::string& why) {
  if ((st.st_mode & 0222) == 0) {
    why = "it is read-only";
    return false;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
  why = Failure("it may not be written");
  return false;
}

bool CopyWithEdits(int in, std::uint64_t size, const std::vector<host::FileEdit>& edits, int out) {
  std::uint64_t at = 0;
  for (const host::FileEdit& e : edits) {
    if (!CopyRange(in, at, e.from, out) || !WriteAll(out, e.text)) return false;
    at = e.to;
  }
  return CopyRange(in, at, size, out);
}

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::int64_t Read(std::uint64_t at, char* into, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::pread(fd_, into, size, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

 private:
  int fd_;
};

bool MakeFolder(const std::string& folder, std::string& why) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  why = Failure("cannot make the folder " + folder);
  return false;
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool Files::Read(const std::string& path, std::uint64_t limit, const std::function<bool(ByteSource&)>& read) {
  Fd fd(-1);
  struct stat st;
  std::string ignored;
  if (OpenProfile(path, fd, st, limit, ignored) != Open::Ok) return false;
  int from = fd.fd;
  Fd redo(-1);
  if (st.st_nlink > 1) {
    // A file replaced in place: a writer at it is waited out, and what one
    // cut short left beside it is what the file is to hold.
    Lock(fd.fd, std::chrono::steady_clock::now() + kPatience, LOCK_SH);
    if (const std::optional<std::string> target = ResolveLinks(path, ignored)) {
      struct stat text;
      redo.fd = ::open(RedoName(*target, st).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (redo.fd >= 0 && ::fstat(redo.fd, &text) == 0 && S_ISREG(text.st_mode) &&
          static_cast<std::uint64_t>(text.st_size) < limit)
        from = redo.fd;
    }
  }
  FdSource source(from);
  return read(source);
}

bool Files::Replace(const std::string& path, std::uint64_t limit,
                    const std::function<FilePlan(ByteSource* old)>& plan, std::string& why) {
  const std::optional<std::string> target = ResolveLinks(path, why);
  if (!target) return false;

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    Fd fd(-1);
    struct stat st;
    const Open open = OpenProfile(*target, fd, st, limit, why);
    if (open == Open::Failed) return false;
    if (open == Open::Missing) {
      const FilePlan made = plan(nullptr);
      if (!made.ok) {
        why = made.whyNot;
        return false;
      }
      const Published p = Publish(
          *target,
          [&](int out) {
            for (const FileEdit& e : made.edits) {
              if (!WriteAll(out, e.text)) {
                why = Failure("cannot write the new file");
                return false;
              }
            }
            return true;
          },
          nullptr, why);
      if (p == Published::Exists) continue;  // another writer made it first: write into theirs
      return p == Published::Ok;
    }
    if (!Lock(fd.fd, deadline)) {
      why = "another process has held its lock for " + Seconds(kPatience);
      return false;
    }
    // The writer we waited for may have put a new file in this one's place.
    struct stat now;
    if (::stat(target->c_str(), &now) != 0 || !SameFile(now, st)) continue;
    if (!MayReplace(*target, st, why)) return false;
    // A replacement in place cut short is finished first, and the file read
    // again.
    const Redone redone = Redo(*target, st, why);
    if (redone == Redone::Failed) return false;
    if (redone == Redone::Done) continue;

    FdSource source(fd.fd);
    const FilePlan planned = plan(&source);
    if (!planned.ok) {
      why = planned.whyNot;
      return false;
    }
    if (planned.unchanged) return true;
    const auto fill = [&](int out) {
      if (!CopyWithEdits(fd.fd, static_cast<std::uint64_t>(st.st_size), planned.edits, out)) {
        why = Failure("cannot copy it into the new file");
        return false;
      }
      // A file changed in place meanwhile, by someone who does not lock, is
      // not overwritten with what it was.
      struct stat after;
      if (::fstat(fd.fd, &after) == 0 && after.st_size == st.st_size && after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
          after.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
        return true;
      why = "another program changed it while it was being written";
      return false;
    };
    if (st.st_nlink > 1) return ReplaceInPlace(*target, st, fill, why);
    return Publish(*target, fill, &st, why) == Published::Ok;
  }
  why = "other writers kept replacing it for " + Seconds(kPatience);
  return false;
}

bool Files::IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::CanCreateBeside(const std::string& file) {
  return ::faccessat(AT_FDCWD, DirName(file).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Private to the user, as the base directory rules ask of folders made for
// it. The home that holds the configuration folder is not ours to make.
bool Files::MakeFoldersFor(const std::string& file, std::string& why) {
  const std::string own = DirName(file);
  return MakeFolder(DirName(own), why) && MakeFolder(own, why);
}

std::string Files::Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : WithSlash(folder) + name;
}

// $XDG_CONFIG_HOME, else ~/.config; a relative $XDG_CONFIG_HOME is to be
// ignored, as the base directory rules say. The program's own folder in it,
// then the configuration folder itself, where earlier versions kept the file
// flat. None when there is no home.
std::vector<std::string> Files::UserSettingsFolders() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
      home = pw->pw_dir;
    }
    if (home.empty()) return {};
    config = WithSlash(home) + ".config";
  }
  return {Join(config, programName_), config};
}

}  // namespace host::posix
