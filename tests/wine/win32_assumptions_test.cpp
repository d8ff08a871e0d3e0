// What the Win32 host takes from the system for its settings file, checked
// where the Windows build's tests run: the program's own path (the file lives
// beside it), a whole-file replace by MoveFileExW, and LockFileEx between
// copies of the program. A Wine or Windows that breaks one of these breaks
// the settings file.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return {};
    if (got < path.size()) {
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

// A fresh folder under the user's temporary folder, removed with its files.
class Scratch {
 public:
  Scratch() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return;
    for (unsigned i = 0; i < 1000 && dir_.empty(); ++i) {
      std::wstring d = std::wstring(temp) + L"quibbet-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(i);
      if (CreateDirectoryW(d.c_str(), nullptr)) dir_ = d;
    }
  }
  ~Scratch() {
    if (dir_.empty()) return;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW((dir_ + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = dir_ + L"\\" + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      } while (FindNextFileW(h, &found));
      FindClose(h);
    }
    RemoveDirectoryW(dir_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool Ok() const { return !dir_.empty(); }
  std::wstring operator/(const wchar_t* name) const { return dir_ + L"\\" + name; }

 private:
  std::wstring dir_;
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Write(const std::wstring& path, const std::string& bytes) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

std::string Read(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

// A handle as copies of the program open the settings file: for reading and
// writing, sharing both with each other.
HANDLE OpenShared(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// --- The program's path ----------------------------------------------------

TEST(ModulePath, NamesThisProgramWhole) {
  const std::wstring path = ModulePath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), L":\\") << Narrow(path);
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  EXPECT_EQ(_wcsicmp(name.c_str(), L"win32_assumptions_test.exe"), 0) << Narrow(path);
  EXPECT_TRUE(Exists(path)) << Narrow(path);
}

// The host grows its buffer until the path fits: a call whose buffer is too
// short must say so, and never hand back a path cut short as if whole. What
// is in a short buffer is not used: Windows ends it with a null, Wine does
// not.
TEST(ModulePath, ShortBufferSaysSo) {
  const std::wstring path = ModulePath();
  ASSERT_FALSE(path.empty());
  const DWORD length = static_cast<DWORD>(path.size());
  for (DWORD size : {DWORD{1}, length / 2, length}) {
    std::wstring buf(size, L'#');
    SetLastError(0);
    const DWORD got = GetModuleFileNameW(nullptr, buf.data(), size);
    EXPECT_EQ(got, size) << "buffer of " << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << "buffer of " << size;
    EXPECT_EQ(buf.substr(0, size - 1), path.substr(0, size - 1)) << "buffer of " << size;
  }
  std::wstring exact(length + 1, L'#');
  EXPECT_EQ(GetModuleFileNameW(nullptr, exact.data(), length + 1), length);
  EXPECT_EQ(exact.substr(0, length), path);
}

// --- Replacing the file whole ----------------------------------------------

TEST(WholeReplace, MoveOverTheOldFileLeavesOnlyTheNewBytes) {
  Scratch dir;
  ASSERT_TRUE(dir.Ok());
  const std::wstring target = dir / L"quibbet.ini", fresh = dir / L"quibbet.ini.new";
  ASSERT_TRUE(Write(target, "[Data]\r\nX=1500\r\nY=3000\r\nOld=a longer line than the new file has\r\n"));
  ASSERT_TRUE(Write(fresh, "[Data]\r\nX=15\r\nY=30\r\n"));
  ASSERT_TRUE(MoveFileExW(fresh.c_str(), target.c_str(), kReplace)) << GetLastError();
  EXPECT_EQ(Read(target), "[Data]\r\nX=15\r\nY=30\r\n");
  EXPECT_FALSE(Exists(fresh));
}

// Where a replace must not happen, it fails, and both files stay as they
// were. A read-only target is not among these: Windows refuses to replace
// it, Wine replaces it, so the host looks at the attribute itself (below).
TEST(WholeReplace, RefusedReplaceLeavesBothFiles) {
  struct Case {
    const char* what;
    DWORD flags;
    bool heldOpen;  // by another handle that does not share deletion
    DWORD error;    // 0: access denied or a sharing violation
  };
  const Case cases[] = {
      {"without MOVEFILE_REPLACE_EXISTING", MOVEFILE_WRITE_THROUGH, false, ERROR_ALREADY_EXISTS},
      {"onto a file another handle holds open", kReplace, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    ASSERT_TRUE(dir.Ok());
    const std::wstring target = dir / L"quibbet.ini", fresh = dir / L"quibbet.ini.new";
    ASSERT_TRUE(Write(target, "old"));
    ASSERT_TRUE(Write(fresh, "new"));
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.heldOpen) {
      holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(fresh.c_str(), target.c_str(), c.flags));
    const DWORD error = GetLastError();
    if (c.error) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_TRUE(error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) << error;
    }
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Read(fresh), "new");
  }
}

// A file the user made read-only is never replaced. Neither the move nor a
// write refuses it everywhere (under Wine a move replaces it, and root may
// write it), so the host asks the attribute before it replaces, and the
// attribute must read back as the user set it.
TEST(ReadOnlyFile, AttributeReadsBack) {
  Scratch dir;
  ASSERT_TRUE(dir.Ok());
  const std::wstring file = dir / L"quibbet.ini";
  ASSERT_TRUE(Write(file, "old"));
  const DWORD before = GetFileAttributesW(file.c_str());
  ASSERT_NE(before, INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(before & FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD after = GetFileAttributesW(file.c_str());
  ASSERT_NE(after, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(after & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Read(file), "old");
}

// --- Locking between copies of the program --------------------------------

constexpr DWORD kNoWait = LOCKFILE_FAIL_IMMEDIATELY;
constexpr DWORD kExclusive = LOCKFILE_EXCLUSIVE_LOCK;

bool Lock(HANDLE h, DWORD flags) {
  OVERLAPPED at{};
  return LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at) != 0;
}
bool Unlock(HANDLE h) {
  OVERLAPPED at{};
  return UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

// Locks belong to a handle, not to a process: two handles in one process
// contend as two copies of the program do.
TEST(LockFile, LocksThroughTwoHandlesContend) {
  struct Case {
    const char* what;
    DWORD first, second;
    bool granted;
  };
  const Case cases[] = {
      {"exclusive, then exclusive", kExclusive, kExclusive, false},
      {"exclusive, then shared", kExclusive, 0, false},
      {"shared, then exclusive", 0, kExclusive, false},
      {"shared, then shared", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    ASSERT_TRUE(dir.Ok());
    const std::wstring file = dir / L"quibbet.ini";
    const HANDLE a = OpenShared(file), b = OpenShared(file);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Lock(a, c.first | kNoWait));
    SetLastError(0);
    EXPECT_EQ(Lock(b, c.second | kNoWait), c.granted);
    if (!c.granted) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    }
    CloseHandle(a);
    CloseHandle(b);
  }
}

// A copy that waits for the lock gets it once the holder lets go.
TEST(LockFile, WaitingLockIsGrantedOnUnlock) {
  Scratch dir;
  ASSERT_TRUE(dir.Ok());
  const std::wstring file = dir / L"quibbet.ini";
  const HANDLE a = OpenShared(file), b = OpenShared(file);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Lock(a, kExclusive));
  const HANDLE granted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool ok = false;
  std::thread waiter([&] {
    ok = Lock(b, kExclusive);
    SetEvent(granted);
  });
  // Still held: the waiter must not have it yet.
  EXPECT_EQ(WaitForSingleObject(granted, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(Unlock(a));
  EXPECT_EQ(WaitForSingleObject(granted, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  waiter.join();
  EXPECT_TRUE(ok);
  CloseHandle(granted);
  CloseHandle(a);
  CloseHandle(b);
}

// A copy of the program that dies holding the lock (killed, crashed) leaves
// no lock behind: the others would wait for ever.
TEST(LockFile, KilledHolderLeavesNoLock) {
  Scratch dir;
  ASSERT_TRUE(dir.Ok());
  const std::wstring file = dir / L"quibbet.ini";
  const std::wstring program = ModulePath();
  std::wstring command = L"\"" + program + L"\" --hold-lock \"" + file + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = writeEnd;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                             &child))
      << GetLastError();
  CloseHandle(writeEnd);
  // The child writes one byte once it holds the lock.
  char said = 0;
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(readEnd, &said, 1, &got, nullptr) && got == 1 && said == 'L');
  const HANDLE mine = OpenShared(file);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Lock(mine, kExclusive | kNoWait));
  ASSERT_TRUE(TerminateProcess(child.hProcess, 9));
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(Lock(mine, kExclusive | kNoWait)) << GetLastError();
  CloseHandle(mine);
  CloseHandle(readEnd);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
}

// A lock may lie past the end of the file, and there it leaves the content
// readable: a copy can hold the file against writers while others read it.
TEST(LockFile, LockPastTheEndLeavesTheContentReadable) {
  Scratch dir;
  ASSERT_TRUE(dir.Ok());
  const std::wstring file = dir / L"quibbet.ini";
  ASSERT_TRUE(Write(file, "[Data]\r\nX=15\r\n"));
  const HANDLE a = OpenShared(file);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  OVERLAPPED past{};
  past.OffsetHigh = 0x40000000;  // far beyond any settings file
  ASSERT_TRUE(LockFileEx(a, kExclusive | kNoWait, 0, 1, 0, &past)) << GetLastError();
  EXPECT_EQ(Read(file), "[Data]\r\nX=15\r\n");
  const HANDLE b = OpenShared(file);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  OVERLAPPED samePlace = past;
  EXPECT_FALSE(LockFileEx(b, kExclusive | kNoWait, 0, 1, 0, &samePlace));
  CloseHandle(b);
  CloseHandle(a);
}

// --hold-lock FILE: the child of KilledHolderLeavesNoLock. Locks the file,
// says so on standard output, and waits to be killed.
int HoldLock(const wchar_t* file) {
  const HANDLE h = OpenShared(file);
  if (h == INVALID_HANDLE_VALUE || !Lock(h, kExclusive | kNoWait)) return 3;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "L", 1, &written, nullptr);
  Sleep(INFINITE);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int wargc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  if (wargv && wargc == 3 && std::wcscmp(wargv[1], L"--hold-lock") == 0) return HoldLock(wargv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
