#include "host/win32/files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "host/win32/text.h"

namespace host::win32 {
namespace {

using namespace std::chrono_literals;

constexpr DWORD kChunk = 4096;
// Another writer holds the lock only while it replaces the file; one that
// holds it longer is stuck, and the write gives up rather than hang the
// caller.
constexpr auto kPatience = 10s;
// A reader, a virus scanner or the indexer may hold the old file open for a
// moment, and the move over it fails meanwhile.
constexpr auto kMovePatience = 2s;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  bool Close() {
    if (!ok()) return true;
    return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE h_;
};

// The UTF-16 path for a UTF-8 one from the seam: both slashes taken as
// separators (a path typed or written elsewhere may mix them), repeated ones
// merged, made absolute. Nothing for text that is no UTF-8.
std::optional<std::wstring> Native(const std::string& path) {
  bool ok = false;
  std::wstring wide = Wide(path, &ok);
  if (!ok || wide.empty()) return std::nullopt;
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // "\\server\share" and "\\?\" keep their two leading backslashes.
  std::wstring merged;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\\' && i >= 2 && wide[i - 1] == L'\\') continue;
    merged += wide[i];
  }
  if (merged.compare(0, 4, L"\\\\?\\") == 0) return merged;
  const DWORD n = GetFullPathNameW(merged.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  const DWORD m = GetFullPathNameW(merged.c_str(), n, full.data(), nullptr);
  if (m == 0 || m >= n) return std::nullopt;
  full.resize(m);
  return full;
}

std::wstring Folder(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return L".";
  // The root keeps its backslash.
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, slash);
}

std::wstring BaseName(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The path a link leads to, for a file that is there; else the path itself.
std::wstring FinalPath(const std::wstring& path) {
  Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return path;
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h.get(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (n == 0) return path;
    if (n < final.size()) {
      final.resize(n);
      break;
    }
    final.resize(n + 1);
  }
  // "\\?\C:\..." as the call gives it; a share's "\\?\UNC\server\..." stays so.
  if (final.compare(0, 4, L"\\\\?\\") == 0 && final.size() > 6 && final[5] == L':') final.erase(0, 4);
  return final;
}

enum class Open { kOk, kMissing, kFailed };

// Only a file on a disk is a settings file: a device or a pipe at the path
// (CON, a named pipe) is not read, since a read could wait for ever, and is
// never replaced.
Open OpenForReading(const std::wstring& path, std::uint64_t limit, Handle& h, BY_HANDLE_FILE_INFORMATION& info) {
  h = Handle(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Open::kMissing : Open::kFailed;
  }
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Open::kFailed;
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return size < limit ? Open::kOk : Open::kFailed;
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

class HandleSource : public ByteSource {
 public:
  explicit HandleSource(HANDLE h) : h_(h) {}
  std::int64_t Read(std::uint64_t at, char* into, std::size_t size) override {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (::ReadFile(h_, into, want, &got, &where)) return got;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    DWORD wrote = 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    if (!WriteFile(h, data.data(), n, &wrote, nullptr) || wrote == 0) return false;
    data.remove_prefix(wrote);
  }
  return true;
}

// Copies bytes [from, to) of the old file.
bool CopyRange(ByteSource& in, std::uint64_t from, std::uint64_t to, HANDLE out) {
  char chunk[kChunk];
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, to - from));
    const std::int64_t n = in.Read(from, chunk, want);
    // A file that got shorter under us is not copied half.
    if (n <= 0) return false;
    if (!WriteAll(out, std::string_view(chunk, static_cast<std::size_t>(n)))) return false;
    from += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool CopyWithEdits(ByteSource& in, std::uint64_t size, const std::vector<FileEdit>& edits, HANDLE out) {
  std::uint64_t at = 0;
  for (const FileEdit& e : edits) {
    if (e.from < at || e.to < e.from || e.to > size) return false;
    if (!CopyRange(in, at, e.from, out) || !WriteAll(out, e.text)) return false;
    at = e.to;
  }
  return CopyRange(in, at, size, out);
}

// Waits its turn among the writers of the file: a byte of a lock file beside
// it, locked by one handle at a time (the settings file itself cannot carry
// the lock, since a file held open cannot be moved over). The lock file
// stays, hidden.
bool TakeTurn(const std::wstring& target, Handle& lock) {
  lock = Handle(CreateFileW((target + L".lock").c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!lock.ok()) return false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    OVERLAPPED first{};
    if (LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(1);
  }
}

// A new file beside the old one, so that the move stays on one volume. Until
// it has taken the old one's place it is marked to go when its handle
// closes: a writer killed halfway leaves nothing behind.
Handle MakeTemp(const std::wstring& target, DWORD attributes, std::wstring& temp) {
  static thread_local std::mt19937_64 random{std::random_device{}() ^
                                              static_cast<std::uint64_t>(
                                                  std::chrono::steady_clock::now().time_since_epoch().count())};
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t tag[17];
    std::swprintf(tag, 17, L"%016llx", static_cast<unsigned long long>(random()));
    temp = JoinWide(Folder(target), L"." + BaseName(target) + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + tag);
    Handle h(CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    if (h.ok()) {
      FILE_DISPOSITION_INFO gone{TRUE};
      SetFileInformationByHandle(h.get(), FileDispositionInfo, &gone, sizeof gone);
      return h;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return Handle();
}

// Flushes the new file and keeps it; false (and the file gone) when it
// could not be written whole.
bool Finish(Handle& h, bool filled) {
  bool ok = filled && FlushFileBuffers(h.get());
  if (ok) {
    FILE_DISPOSITION_INFO stay{FALSE};
    ok = SetFileInformationByHandle(h.get(), FileDispositionInfo, &stay, sizeof stay);
  }
  return h.Close() && ok;
}

// The new file takes the old one's place, or the place where none is yet
// (`replace` false: a file that appeared meanwhile is kept).
enum class Moved { kOk, kExists, kFailed };
Moved MoveInto(const std::wstring& temp, const std::wstring& target, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  const auto deadline = std::chrono::steady_clock::now() + kMovePatience;
  for (;;) {
    if (MoveFileExW(temp.c_str(), target.c_str(), flags)) return Moved::kOk;
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) {
      if (!replace) break;
    }
    const bool busy = e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION;
    if (!busy || std::chrono::steady_clock::now() >= deadline) break;
    ::Sleep(5);
  }
  const DWORD e = GetLastError();
  DeleteFileW(temp.c_str());
  return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? Moved::kExists : Moved::kFailed;
}

// A file whose read-only attribute is set stays as it is, whoever runs the
// program; so does one the user may not write.
bool MayReplace(const std::wstring& path, const BY_HANDLE_FILE_INFORMATION& info) {
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return false;
  Handle w(CreateFileW(path.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  return w.ok() || GetLastError() != ERROR_ACCESS_DENIED;
}

bool SameState(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return SizeOf(a) == SizeOf(b) && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0 &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The known folder's path, once per process; empty when there is none.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) out = path;
  // The shell hands out memory of COM's task allocator, whose library the
  // shell has loaded; the program imports nothing of COM's itself.
  if (path) {
    using Free = void(WINAPI*)(LPVOID);
    for (const wchar_t* library : {L"combase.dll", L"ole32.dll"}) {
      HMODULE m = GetModuleHandleW(library);
      if (auto free = m ? reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(m, "CoTaskMemFree"))) : nullptr) {
        free(path);
        break;
      }
    }
  }
  return out;
}

// Whether `folder` is `root` or lies inside it.
bool Inside(const std::wstring& folder, const std::wstring& root) {
  if (root.empty() || folder.size() < root.size()) return false;
  if (!SameText(folder.substr(0, root.size()), root)) return false;
  return folder.size() == root.size() || folder[root.size()] == L'\\' || root.back() == L'\\';
}

std::wstring LongForm(const std::wstring& path) {
  const DWORD n = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return path;
  std::wstring out(n, L'\0');
  const DWORD m = GetLongPathNameW(path.c_str(), out.data(), n);
  if (m == 0 || m >= n) return path;
  out.resize(m);
  return out;
}

// An installed copy lives under Program Files; it keeps its settings in the
// user's folder even when it could write beside itself (run elevated, or
// under a system that does not check), so that every run of it finds the
// same file.
bool UnderProgramFiles(const std::wstring& folder) {
  static const std::wstring roots[] = {LongForm(KnownFolder(FOLDERID_ProgramFiles)),
                                       LongForm(KnownFolder(FOLDERID_ProgramFilesX86))};
  const std::wstring here = LongForm(folder);
  return std::any_of(std::begin(roots), std::end(roots), [&](const std::wstring& r) { return Inside(here, r); });
}

// The system's own words for the last error, on one line.
std::string LastErrorText() {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string said = n && text ? Utf8(std::wstring_view(text, n)) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
    said.pop_back();
  return said;
}

}  // namespace

bool Files::Read(const std::string& path, std::uint64_t limit, const std::function<bool(ByteSource&)>& read) {
  const std::optional<std::wstring> native = Native(path);
  if (!native) return false;
  Handle h;
  BY_HANDLE_FILE_INFORMATION info;
  if (OpenForReading(*native, limit, h, info) != Open::kOk) return false;
  HandleSource source(h.get());
  return read(source);
}

bool Files::Replace(const std::string& path, std::uint64_t limit,
                    const std::function<FilePlan(ByteSource* old)>& plan, std::string& whyNot) {
  // Each refusal says which step failed, with the system's own reason.
  auto fail = [&](const char* step) {
    whyNot = std::string(step) + ": " + LastErrorText();
    return false;
  };
  const std::optional<std::wstring> native = Native(path);
  if (!native) {
    whyNot = "the path is no valid UTF-8";
    return false;
  }
  const std::wstring target = FinalPath(*native);
  Handle lock;
  if (!TakeTurn(target, lock)) return fail("cannot take its lock");
  // Writers that do not lock may make or change the file meanwhile: a file
  // made under us is read again, one changed under us is not overwritten.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Handle old;
    BY_HANDLE_FILE_INFORMATION before;
    const Open open = OpenForReading(target, limit, old, before);
    if (open == Open::kFailed) return fail("cannot read it");
    if (open == Open::kMissing) {
      const FilePlan made = plan(nullptr);
      if (!made.ok) {
        whyNot = made.whyNot;
        return false;
      }
      std::wstring temp;
      Handle out = MakeTemp(target, FILE_ATTRIBUTE_NORMAL, temp);
      if (!out.ok()) return fail("cannot make a new file beside it");
      bool filled = true;
      for (const FileEdit& e : made.edits) filled = filled && WriteAll(out.get(), e.text);
      if (!Finish(out, filled)) return fail("cannot write the new file");
      const Moved m = MoveInto(temp, target, false);
      if (m == Moved::kExists) continue;
      return m == Moved::kOk || fail("cannot put the new file in its place");
    }
    if (!MayReplace(target, before)) {
      whyNot = "it is read-only";
      return false;
    }
    HandleSource source(old.get());
    const FilePlan planned = plan(&source);
    if (!planned.ok) {
      whyNot = planned.whyNot;
      return false;
    }
    if (planned.unchanged) return true;
    // The new file looks as the old one did to a folder's listing.
    const DWORD kept = before.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    std::wstring temp;
    Handle out = MakeTemp(target, kept ? kept : FILE_ATTRIBUTE_NORMAL, temp);
    if (!out.ok()) return fail("cannot make a new file beside it");
    bool filled = CopyWithEdits(source, SizeOf(before), planned.edits, out.get());
    BY_HANDLE_FILE_INFORMATION after;
    filled = filled && GetFileInformationByHandle(old.get(), &after) && SameState(before, after);
    if (!Finish(out, filled)) return fail("cannot write the new file");
    old.Close();
    return MoveInto(temp, target, true) == Moved::kOk || fail("cannot put the new file in its place");
  }
  whyNot = "other writers kept changing it";
  return false;
}

bool Files::IsFile(const std::string& path) {
  const std::optional<std::wstring> native = Native(path);
  if (!native) return false;
  Handle h(CreateFileW(native->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return h.ok() && GetFileType(h.get()) == FILE_TYPE_DISK && GetFileInformationByHandle(h.get(), &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Files::CanCreateBeside(const std::string& file) {
  const std::optional<std::wstring> native = Native(file);
  if (!native) return false;
  const std::wstring folder = Folder(*native);
  if (UnderProgramFiles(folder)) return false;
  // The folder's access list says it only to the one who asks: try.
  const std::wstring probe =
      JoinWide(folder, L".quibbet-probe." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount64()));
  Handle h(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return h.ok();
}

// The folders are made with the access list they inherit: under the user's
// application data, the user's own.
bool Files::MakeFoldersFor(const std::string& file, std::string& whyNot) {
  const std::optional<std::wstring> native = Native(file);
  if (!native) {
    whyNot = "the path is no valid UTF-8";
    return false;
  }
  const std::wstring own = Folder(*native);
  const std::wstring above = Folder(own);
  auto make = [](const std::wstring& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  if (make(above) && make(own)) return true;
  whyNot = "cannot make its folder: " + LastErrorText();
  return false;
}

std::string Files::Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' ? folder + name : folder + '\\' + name;
}

// The program's folder in %APPDATA%, where Windows programs keep what their
// users set.
std::vector<std::string> Files::UserSettingsFolders() {
  static const std::string appData = Utf8(KnownFolder(FOLDERID_RoamingAppData));
  if (appData.empty()) return {};
  return {Join(appData, programTitle_)};
}

}  // namespace host::win32
