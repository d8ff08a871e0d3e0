// The settings file's storage: reads by offset under a size limit, only of
// files on a disk; replacements made beside the file and moved over it whole,
// or not at all, by writers that take turns; files that are not to be
// replaced left as they are. Paths in UTF-8 with either slash.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include <windows.h>
#include "host/win32/text.h"

namespace win32_test {
namespace {

using host::win32::Utf8;
using host::win32::Wide;

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 1;
    char name[] = "quibbet_win32_files_test";
    char* argv[] = {name, nullptr};
    host_ = host::Make(argc, argv, {"quibbet-test", "Quibbet test", {}});
    ASSERT_TRUE(host_);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // A folder of Japanese letters: the path goes through UTF-8 and back.
    folder_ = Utf8(temp) + "quibbet-files-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount64()) + "\\設定";
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_.substr(0, folder_.rfind('\\'))).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_).c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::string& name : Listing()) {
      const std::wstring path = Wide(folder_ + "\\" + name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(Wide(folder_).c_str());
    RemoveDirectoryW(Wide(folder_.substr(0, folder_.rfind('\\'))).c_str());
    host_.reset();
  }

  // The host's file system, with the reason of a refusal kept in why_.
  struct Seen {
    host::FileSystem& files;
    std::string& why;
    bool Read(const std::string& path, std::uint64_t limit, const std::function<bool(host::ByteSource&)>& read) {
      return files.Read(path, limit, read);
    }
    bool Replace(const std::string& path, std::uint64_t limit,
                 const std::function<host::FilePlan(host::ByteSource*)>& plan) {
      why.clear();
      return files.Replace(path, limit, plan, why);
    }
    bool MakeFoldersFor(const std::string& file) {
      why.clear();
      return files.MakeFoldersFor(file, why);
    }
    bool IsFile(const std::string& path) { return files.IsFile(path); }
    bool CanCreateBeside(const std::string& file) { return files.CanCreateBeside(file); }
    std::string Join(const std::string& folder, const std::string& name) { return files.Join(folder, name); }
    std::vector<std::string> UserSettingsFolders() { return files.UserSettingsFolders(); }
  };
  Seen Files() { return {host_->Files(), why_}; }
  std::string why_;
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

  static void Write(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(h);
  }
  static std::string Contents(const std::string& path) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "(missing)";
    std::string out(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(h);
    out.resize(got);
    return out;
  }
  // The folder's entries, hidden ones too.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(Wide(folder_ + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
  }
  // Reads a whole file through the seam.
  std::string ReadThrough(const std::string& path, std::uint64_t limit, bool* ok = nullptr) {
    std::string out;
    const bool read = Files().Read(path, limit, [&](host::ByteSource& source) {
      char chunk[3];
      std::uint64_t at = 0;
      for (;;) {
        const std::int64_t n = source.Read(at, chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
      }
    });
    if (ok) *ok = read;
    return out;
  }
  // A plan that puts `text` in the place of the whole old file; counts its runs.
  std::function<host::FilePlan(host::ByteSource*)> Whole(const std::string& text, int* runs = nullptr) {
    return [this, text, runs](host::ByteSource* old) {
      if (runs) ++*runs;
      host::FilePlan p;
      p.ok = true;
      std::uint64_t size = 0;
      if (old) {
        char c;
        while (old->Read(size, &c, 1) == 1) ++size;
      }
      p.edits = {{0, size, text}};
      return p;
    };
  }

  std::unique_ptr<host::Host> host_;
  std::string folder_;
};

TEST_F(FilesTest, ReadsAFileByOffsetWithEitherSlash) {
  Write(Path("quibbet.ini"), "[Data]\r\nX=450\r\n");
  EXPECT_EQ(ReadThrough(Path("quibbet.ini"), 1000), "[Data]\r\nX=450\r\n");
  EXPECT_EQ(ReadThrough(Slashed(Path("quibbet.ini")), 1000), "[Data]\r\nX=450\r\n");
  // A folder joined to a name with a slash of its own, as the core joins them.
  EXPECT_EQ(ReadThrough(folder_ + "\\/quibbet.ini", 1000), "[Data]\r\nX=450\r\n");
}

TEST_F(FilesTest, ReadsNothingThatIsMissingTooLargeOrNoFile) {
  Write(Path("sixteen.ini"), std::string(16, 'x'));
  struct Case {
    std::string path;
    std::uint64_t limit;
    bool read;
  };
  const Case cases[] = {
      {Path("sixteen.ini"), 17, true},   {Path("sixteen.ini"), 16, false}, {Path("missing.ini"), 1000, false},
      {folder_, 1000, false},            {"NUL", 1000, false},             {"\\\\.\\pipe\\quibbet-none", 1000, false},
      {std::string("bad\xff\xfe.ini"), 1000, false},
  };
  for (const Case& c : cases) {
    bool called = false;
    const bool read = Files().Read(c.path, c.limit, [&](host::ByteSource&) { return called = true; });
    EXPECT_EQ(read, c.read) << c.path << " under " << c.limit;
    EXPECT_EQ(called, c.read) << c.path;
  }
}

TEST_F(FilesTest, MakesTheFileFromTheTextsOfThePlanAndLeavesNothingElse) {
  bool sawOld = true;
  const bool done = Files().Replace(Slashed(Path("quibbet.ini")), 1000, [&](host::ByteSource* old) {
    sawOld = old != nullptr;
    host::FilePlan p;
    p.ok = true;
    p.edits = {{0, 0, "[Data]\r\n"}, {0, 0, "X=450\r\n"}, {0, 0, "Y=-150\r\n"}};
    return p;
  });
  EXPECT_TRUE(done);
  EXPECT_FALSE(sawOld);
  EXPECT_EQ(Contents(Path("quibbet.ini")), "[Data]\r\nX=450\r\nY=-150\r\n");
  // The file and the writers' hidden lock beside it; no temporary file.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"quibbet.ini", "quibbet.ini.lock"}));
  EXPECT_TRUE(GetFileAttributesW(Wide(Path("quibbet.ini.lock")).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FilesTest, ReplacesTheEditedBytesAndKeepsTheOthers) {
  Write(Path("quibbet.ini"), "[Other]\r\nA=1\r\n[Data]\r\nX=450\r\nY=-150\r\n");
  const bool done = Files().Replace(Path("quibbet.ini"), 1000, [](host::ByteSource* old) {
    host::FilePlan p;
    char head[7] = {};
    p.ok = old && old->Read(0, head, 7) == 7 && std::string(head, 7) == "[Other]";
    // "X=450" becomes "X=9000", and a key goes in after "Y=-150".
    p.edits = {{24, 27, "9000"}, {37, 37, "Z=1\r\n"}};
    return p;
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(Contents(Path("quibbet.ini")), "[Other]\r\nA=1\r\n[Data]\r\nX=9000\r\nY=-150\r\nZ=1\r\n");
  EXPECT_EQ(Listing().size(), 2u);
}

TEST_F(FilesTest, APlanThatFailsOrChangesNothingWritesNothing) {
  Write(Path("quibbet.ini"), "[Data]\r\n");
  FILETIME before{};
  {
    HANDLE h = CreateFileW(Wide(Path("quibbet.ini")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
  }
  EXPECT_FALSE(Files().Replace(Path("quibbet.ini"), 1000, [](host::ByteSource*) {
    host::FilePlan p;
    p.edits = {{0, 0, "lost"}};
    return p;  // not ok: the file could not be read whole
  }));
  EXPECT_TRUE(Files().Replace(Path("quibbet.ini"), 1000, [](host::ByteSource*) {
    host::FilePlan p;
    p.ok = true;
    p.unchanged = true;
    return p;
  }));
  EXPECT_EQ(Contents(Path("quibbet.ini")), "[Data]\r\n");
  HANDLE h = CreateFileW(Wide(Path("quibbet.ini")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  FILETIME after{};
  GetFileTime(h, nullptr, nullptr, &after);
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
  EXPECT_EQ(Listing().size(), 2u);
}

TEST_F(FilesTest, NeverReplacesAReadOnlyOrTooLargeFile) {
  Write(Path("readonly.ini"), "[Data]\r\nX=1\r\n");
  SetFileAttributesW(Wide(Path("readonly.ini")).c_str(), FILE_ATTRIBUTE_READONLY);
  Write(Path("large.ini"), std::string(100, 'x'));
  int runs = 0;
  EXPECT_FALSE(Files().Replace(Path("readonly.ini"), 1000, Whole("X=2", &runs)));
  EXPECT_FALSE(Files().Replace(Path("large.ini"), 100, Whole("X=2", &runs)));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(Contents(Path("readonly.ini")), "[Data]\r\nX=1\r\n");
  EXPECT_EQ(Contents(Path("large.ini")), std::string(100, 'x'));
  EXPECT_TRUE(Files().Replace(Path("large.ini"), 101, Whole("X=2", &runs)));
  EXPECT_EQ(Contents(Path("large.ini")), "X=2");
}

TEST_F(FilesTest, KeepsAHiddenFileHidden) {
  Write(Path("quibbet.ini"), "a");
  SetFileAttributesW(Wide(Path("quibbet.ini")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(Files().Replace(Path("quibbet.ini"), 1000, Whole("b")));
  EXPECT_EQ(Contents(Path("quibbet.ini")), "b");
  EXPECT_TRUE(GetFileAttributesW(Wide(Path("quibbet.ini")).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FilesTest, AWriterWaitsWhileAnotherHoldsTheLock) {
  Write(Path("quibbet.ini"), "old");
  // Another program's writer, in the middle of its replacement.
  HANDLE lock = CreateFileW(Wide(Path("quibbet.ini.lock")).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  OVERLAPPED first{};
  ASSERT_TRUE(LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first));
  std::atomic<bool> released{false}, planned{false}, plannedBeforeRelease{false};
  std::thread writer([&] {
    Files().Replace(Path("quibbet.ini"), 1000, [&](host::ByteSource* old) {
      plannedBeforeRelease = !released.load();
      planned = true;
      return Whole("new")(old);
    });
  });
  // Long enough for a writer that did not wait to have planned already.
  Sleep(200);
  released = true;
  OVERLAPPED again{};
  UnlockFileEx(lock, 0, 1, 0, &again);
  writer.join();
  CloseHandle(lock);
  EXPECT_TRUE(planned);
  EXPECT_FALSE(plannedBeforeRelease);
  EXPECT_EQ(Contents(Path("quibbet.ini")), "new");
}

std::string Line(int writer) { return std::string("K") += std::to_string(writer) += "\r\n"; }

TEST_F(FilesTest, WritersInTurnLoseNoneOfEachOthersLines) {
  constexpr int kWriters = 6;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([this, i] {
      // Each adds its line to whatever the file holds when its turn comes.
      Files().Replace(Path("quibbet.ini"), 1000, [i](host::ByteSource* old) {
        host::FilePlan p;
        p.ok = true;
        std::uint64_t size = 0;
        char c;
        while (old && old->Read(size, &c, 1) == 1) ++size;
        p.edits = {{size, size, Line(i)}};
        return p;
      });
    });
  }
  for (std::thread& t : writers) t.join();
  const std::string text = Contents(Path("quibbet.ini"));
  for (int i = 0; i < kWriters; ++i) EXPECT_NE(text.find(Line(i)), std::string::npos) << text;
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kWriters) * 4);
  EXPECT_EQ(Listing().size(), 2u);
}

TEST_F(FilesTest, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
  Write(Path("real.ini"), "old");
  // Wine makes a link it cannot open again; Windows needs the privilege or
  // developer mode.
  if (!CreateSymbolicLinkW(Wide(Path("link.ini")).c_str(), Wide(Path("real.ini")).c_str(), 0) ||
      GetFileAttributesW(Wide(Path("link.ini")).c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no working symbolic links here";
  ASSERT_TRUE(Files().Replace(Path("link.ini"), 1000, Whole("new")));
  EXPECT_EQ(Contents(Path("real.ini")), "new");
  EXPECT_TRUE(GetFileAttributesW(Wide(Path("link.ini")).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(Contents(Path("link.ini")), "new");
}

TEST_F(FilesTest, TellsFilesFromFolders) {
  Write(Path("quibbet.ini"), "");
  EXPECT_TRUE(Files().IsFile(Path("quibbet.ini")));
  EXPECT_TRUE(Files().IsFile(Slashed(Path("quibbet.ini"))));
  EXPECT_FALSE(Files().IsFile(folder_));
  EXPECT_FALSE(Files().IsFile(Path("missing.ini")));
  EXPECT_FALSE(Files().IsFile("NUL"));
}

TEST_F(FilesTest, MakesTheTwoFoldersAboveAFile) {
  // The folder above the two ("home") is not there: nothing is made.
  EXPECT_FALSE(Files().MakeFoldersFor(folder_ + "/home/AppData/Quibbet/quibbet.ini"));
  EXPECT_EQ(GetFileAttributesW(Wide(folder_ + "\\home\\AppData").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::string own = folder_ + "/AppData/Quibbet/quibbet.ini";
  EXPECT_TRUE(Files().MakeFoldersFor(own));
  EXPECT_TRUE(Files().MakeFoldersFor(own));  // there already
  EXPECT_TRUE(Files().CanCreateBeside(own));
  EXPECT_TRUE(Files().Replace(own, 1000, Whole("x")));
  for (const char* p : {"\\AppData\\Quibbet\\quibbet.ini", "\\AppData\\Quibbet\\quibbet.ini.lock"})
    DeleteFileW(Wide(folder_ + p).c_str());
  EXPECT_TRUE(RemoveDirectoryW(Wide(folder_ + "\\AppData\\Quibbet").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(Wide(folder_ + "\\AppData").c_str()));
}

TEST_F(FilesTest, CanCreateBesideAWritableFolderOnly) {
  EXPECT_TRUE(Files().CanCreateBeside(Path("quibbet.ini")));
  EXPECT_FALSE(Files().CanCreateBeside(Path("missing\\quibbet.ini")));
  // The probe leaves nothing behind.
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesTest, AnInstalledCopyKeepsItsSettingsInTheUsersFolder) {
  wchar_t programs[MAX_PATH] = {};
  ASSERT_TRUE(ExpandEnvironmentStringsW(L"%ProgramFiles%", programs, MAX_PATH));
  const std::string installed = Utf8(programs) + "\\Quibbet\\quibbet.ini";
  EXPECT_FALSE(Files().CanCreateBeside(installed));
  EXPECT_FALSE(Files().CanCreateBeside(Slashed(installed)));
}

TEST_F(FilesTest, TheUsersSettingsFolderIsTheProgramsTitleInTheirApplicationData) {
  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH));
  EXPECT_EQ(Files().UserSettingsFolders(), std::vector<std::string>{Utf8(appData) + "\\Quibbet test"});
}

TEST_F(FilesTest, JoinsWithOneBackslashAlsoAfterARoot) {
  struct Case {
    const char* folder;
    const char* joined;
  };
  const Case cases[] = {
      {"C:\\Games", "C:\\Games\\quibbet.ini"},
      {"C:\\", "C:\\quibbet.ini"},
      {"\\\\server\\share\\", "\\\\server\\share\\quibbet.ini"},
      {"C:/Games/", "C:/Games/quibbet.ini"},  // as the user typed it: taken as it is
      {"", "quibbet.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(Files().Join(c.folder, "quibbet.ini"), c.joined) << c.folder;
}

TEST_F(FilesTest, TheProgramIsFoundWhereItsExecutableIs) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring path = self;
  const host::ProgramPaths p = host_->Program();
  EXPECT_EQ(p.folder, Utf8(path.substr(0, path.rfind(L'\\'))));
  EXPECT_EQ(p.name, "quibbet_win32_files_test");
}

}  // namespace
}  // namespace win32_test
