// What a profile write must never do, however it is called: store half of
// what it was given, let two writers lose each other's keys, replace a file
// the user protected, read a huge file into memory, or leave its temporary
// files behind.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/ini.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using core::ProfileEntry;
using support::ReadBytes;
using support::WriteBytes;

std::string Read(const fs::path& file, const char* section, const char* key) {
  char buffer[512];
  const std::uint32_t n = core::GetPrivateProfileString(section, key, "<none>", buffer, sizeof buffer, file);
  return std::string(buffer, n);
}

// ---------------------------------------------------------------- one write, many keys

TEST(ProfileWriteMany, MakesWhatTheWritesOneAfterAnotherMake) {
  const std::optional<std::string> files[] = {
      std::nullopt,
      "",
      "[Data]\r\nX=1\r\nY=2\r\n",
      "[Data]\r\nY=2\r\n",
      "[Data]\r\nX=1",
      "[Data]",
      "[Other]\r\nA=1",
      "X=1\r\n",
      "[Data]\r\n;c\r\n\r\n[Other]\r\n",
      "[Data]\r\nA=1\r\n[Other]\r\nX=0\r\n[DATA]\r\nX=1\r\nq=2\n",
      "; top\r\n[data]\n x =1\njunk\n\n[Data]\nY=7\r\n[Other]\r\nlast=no end",
  };
  const std::vector<ProfileEntry> lists[] = {
      {{"X", "450"}, {"Y", "-150"}},
      {{"Y", "-150"}, {"X", "450"}},
      {{"X", "1"}, {" x ", "2"}},
      {{"A", "1"}, {"B", ""}, {"C", "3"}},
      {{"X", "1"}, {"Y", "2"}},
  };
  for (const auto& before : files) {
    for (const auto& entries : lists) {
      SCOPED_TRACE(testing::Message() << (before ? "[" + *before + "]" : "no file") << " with " << entries.front().key
                                      << "=" << entries.front().value << " first of " << entries.size());
      support::ScratchDir dir;
      const fs::path together = dir / "together.ini", apart = dir / "apart.ini";
      if (before) {
        WriteBytes(together, *before);
        WriteBytes(apart, *before);
      }
      for (const ProfileEntry& e : entries)
        ASSERT_TRUE(core::WritePrivateProfileString("Data", e.key.c_str(), e.value.c_str(), apart));
      ASSERT_TRUE(core::WritePrivateProfileStrings("Data", entries, together));
      EXPECT_EQ(ReadBytes(together), ReadBytes(apart));
    }
  }
}

TEST(ProfileWriteMany, WritesNothingWhenAnyEntryIsRefused) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  const std::string before = "[Data]\r\nX=1\r\n";
  WriteBytes(file, before);
  const std::vector<ProfileEntry> refused[] = {
      {}, {{"X", "2"}, {"Y", "1\n[Evil]"}}, {{"X", "2"}, {"Y=", "1"}}, {{"X", "2"}, {" ", "1"}}};
  for (const auto& entries : refused) {
    SCOPED_TRACE(entries.size());
    EXPECT_FALSE(core::WritePrivateProfileStrings("Data", entries, file));
    EXPECT_EQ(ReadBytes(file), before);
  }
  EXPECT_FALSE(core::WritePrivateProfileStrings("Da]ta", {{"X", "2"}}, file));
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
}

// ---------------------------------------------------------------- writers at the same time

struct Race {
  const char* label;
  bool processes;  // else threads of this process
  int writers;
};
void PrintTo(const Race& r, std::ostream* os) { *os << r.label; }

class Writers : public ::testing::TestWithParam<Race> {
 protected:
  static constexpr int kRounds = 50;

  // Writer `i` of round `r`: its own X and Y, which tell who wrote them, and
  // a key of its own, which every other writer must leave in place.
  static bool Write(const fs::path& file, int r, int i) {
    const std::string who = std::to_string((r + 1) * 100 + i);
    return core::WritePrivateProfileStrings(
        "Data", {{"X", who}, {"Y", "-" + who}, {"K" + std::to_string(i), std::to_string(r)}}, file);
  }

  // Every writer at once, as nearly as the system allows; true when all wrote.
  static bool Round(const Race& race, const fs::path& file, int r) {
    if (!race.processes) {
      std::atomic<bool> go{false};
      std::atomic<int> failed{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < race.writers; ++i) {
        threads.emplace_back([&, i] {
          while (!go) std::this_thread::yield();
          if (!Write(file, r, i)) ++failed;
        });
      }
      go = true;
      for (auto& t : threads) t.join();
      return failed == 0;
    }
    int gate[2];
    if (::pipe(gate) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < race.writers; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(gate[1]);
        char c;
        while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(Write(file, r, i) ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // every child reads the end of the pipe at once
    bool all = true;
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      all = all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return all;
  }
};

TEST_P(Writers, TakeTurnsSoThatTheFileHoldsOneWritersPlaceAndEveryonesKeys) {
  const Race& race = GetParam();
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE(testing::Message() << "round " << r);
    // Every other round starts without a file: the writers race to make it.
    if (r % 2 == 0) fs::remove(file);
    ASSERT_TRUE(Round(race, file, r));
    const std::string x = Read(file, "Data", "X");
    EXPECT_EQ(Read(file, "Data", "Y"), "-" + x) << "X and Y of different writers";
    EXPECT_EQ(x.substr(0, x.size() - 2), std::to_string(r + 1)) << x;
    for (int i = 0; i < race.writers; ++i) {
      EXPECT_EQ(Read(file, "Data", ("K" + std::to_string(i)).c_str()), std::to_string(r))
          << "writer " << i << "'s key was lost";
    }
    EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(AtOnce, Writers,
                         ::testing::Values(Race{"TwoThreads", false, 2}, Race{"TwentyThreads", false, 20},
                                           Race{"TwoProcesses", true, 2}, Race{"TwentyProcesses", true, 20}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- files the user protected

struct Protected {
  const char* label;
  bool asRoot;       // else as nobody
  bool usersOwn;     // the file is the writer's own; else root's
  mode_t fileMode;
  bool throughLink;  // reached through a link in another folder
};
void PrintTo(const Protected& p, std::ostream* os) { *os << p.label; }

class ProtectedFiles : public ::testing::TestWithParam<std::tuple<Protected, mode_t>> {};

TEST_P(ProtectedFiles, AreNeverReplaced) {
  const auto& [c, folderMode] = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "files of two users need root to lay out";
  support::ScratchDir dir;
  const uid_t writer = c.asRoot ? 0 : support::kNobody;
  // The folder that holds the file, owned by root, and one the writer owns
  // for the link.
  const fs::path home = dir / "home", own = dir / "own";
  fs::create_directory(home);
  fs::create_directory(own);
  ASSERT_EQ(::chown(own.c_str(), writer, writer), 0);
  const fs::path real = home / "q.ini";
  const std::string before = "[Data]\r\nX=1\r\nY=2\r\n";
  WriteBytes(real, before);
  ASSERT_EQ(::chown(real.c_str(), c.usersOwn ? writer : 0, c.usersOwn ? writer : 0), 0);
  ASSERT_EQ(::chmod(real.c_str(), c.fileMode), 0);
  ASSERT_EQ(::chmod(home.c_str(), folderMode), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const fs::path path = c.throughLink ? own / "q.ini" : real;
  if (c.throughLink) {
    fs::create_symlink(real, path);
    ASSERT_EQ(::lchown(path.c_str(), writer, writer), 0);
  }
  struct stat was;
  ASSERT_EQ(::stat(real.c_str(), &was), 0);

  EXPECT_EQ(support::RunAs(writer, [&]() -> std::string {
              if (core::WritePrivateProfileStrings("Data", {{"X", "450"}, {"Y", "-150"}}, path))
                return "the write went through";
              return {};
            }).problem,
            "");
  struct stat is;
  ASSERT_EQ(::stat(real.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
  EXPECT_EQ(is.st_uid, was.st_uid);
  EXPECT_EQ(is.st_mode, was.st_mode);
  EXPECT_EQ(ReadBytes(real), before);
  EXPECT_EQ(support::Names(home), std::vector<std::string>{"q.ini"});
}

const Protected kProtected[] = {
    {"RootsReadOnlyFile", true, true, 0444, false},
    {"RootsReadOnlyFileThroughALink", true, true, 0444, true},
    {"UsersReadOnlyFile", false, true, 0444, false},
    {"UsersReadOnlyFileThroughALink", false, true, 0444, true},
    {"AnotherUsersFile", false, false, 0644, false},
    {"AnotherUsersFileThroughALink", false, false, 0644, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ProtectedFiles,
                         ::testing::Combine(::testing::ValuesIn(kProtected), ::testing::Values(0755, 0777, 01777)),
                         [](const auto& info) {
                           return support::InFolderName(std::get<0>(info.param).label,
                                                        static_cast<unsigned>(std::get<1>(info.param)));
                         });

// ---------------------------------------------------------------- links in shared folders

// A link in a folder that is sticky and everyone's to write (/tmp) is
// followed only when it is the writer's own or the folder owner's, as the
// kernel's protected links allow: anyone could have planted it there,
// pointing at a file of the writer's. Through any other, the file is one
// the writer may read but never writes.
struct SharedLink {
  const char* label;
  uid_t folderOwner;
  mode_t folderMode;
  uid_t linkOwner;
  bool followed;
};
void PrintTo(const SharedLink& c, std::ostream* os) { *os << c.label; }

class SharedLinks : public ::testing::TestWithParam<SharedLink> {};

TEST_P(SharedLinks, AreFollowedOnlyWhenTheirOwnerMayBeTrusted) {
  const SharedLink& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user's needs root to lay out";
  support::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // Root's file, private to it, in a folder of its own.
  const fs::path secret = dir / "secret", shared = dir / "shared", own = dir / "own";
  for (const fs::path& f : {secret, shared, own}) fs::create_directory(f);
  ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
  const fs::path real = secret / "target.ini";
  const std::string before = "[Data]\r\nX=1\r\nY=2\r\n";
  WriteBytes(real, before);
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  // The link in the shared folder, and one of root's own in front of it: a
  // chain is judged at every link.
  const fs::path link = shared / "q.ini", front = own / "q.ini";
  fs::create_symlink(real, link);
  ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
  ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
  ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
  fs::create_symlink(link, front);

  for (const fs::path& path : {link, front}) {
    SCOPED_TRACE(path.filename().string() + (path == front ? " through root's own link" : ""));
    WriteBytes(real, before);
    EXPECT_EQ(core::WritePrivateProfileStrings("Data", {{"X", "450"}, {"Y", "-150"}}, path), c.followed);
    EXPECT_EQ(ReadBytes(real), c.followed ? "[Data]\r\nX=450\r\nY=-150\r\n" : before);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(support::Names(secret), std::vector<std::string>{"target.ini"});
    EXPECT_EQ(support::Names(shared), std::vector<std::string>{"q.ini"});
  }
}

const SharedLink kSharedLinks[] = {
    {"AnotherUsersLinkInASharedFolder", 0, 01777, support::kNobody, false},
    {"OwnLinkInASharedFolder", 0, 01777, 0, true},
    {"TheFolderOwnersLinkInItsSharedFolder", support::kNobody, 01777, support::kNobody, true},
    {"AnotherUsersLinkInAFolderEveryoneWritesWithoutTheStickyBit", 0, 0777, support::kNobody, true},
    {"AnotherUsersLinkInAStickyFolderOnlyItsGroupWrites", 0, 01775, support::kNobody, true},
};

INSTANTIATE_TEST_SUITE_P(Links, SharedLinks, ::testing::ValuesIn(kSharedLinks),
                         [](const auto& info) { return support::Identifier(info.param.label); });

// ---------------------------------------------------------------- files with other names

// A file with other names (hard links) is replaced in place, so every name
// still names it; a rename would leave the others holding the old text.
TEST(ProfileLinks, AFileWithOtherNamesKeepsThemAndEveryNameReadsTheWrite) {
  struct Names {
    const char* label;
    std::vector<std::string> others;  // beside q.ini in folder a/, or in b/
  };
  const Names layouts[] = {
      {"another name beside it", {"a/backup.ini"}},
      {"another name in another folder", {"b/q.ini"}},
      {"two other names", {"a/backup.ini", "b/q.ini"}},
  };
  for (const Names& l : layouts) {
    SCOPED_TRACE(l.label);
    support::ScratchDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    const fs::path file = dir / "a" / "q.ini";
    WriteBytes(file, "; kept\r\n[Data]\r\nX=15000\r\nY=30000\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    for (const std::string& other : l.others) fs::create_hard_link(file, dir / other);
    struct stat was;
    ASSERT_EQ(::stat(file.c_str(), &was), 0);

    // Longer, then shorter: the file grows and shrinks in place.
    for (const auto& [x, y] : {std::pair{"450000", "-150000"}, std::pair{"5", "6"}}) {
      ASSERT_TRUE(core::WritePrivateProfileStrings("Data", {{"X", x}, {"Y", y}}, file));
      const std::string expected = std::string("; kept\r\n[Data]\r\nX=") + x + "\r\nY=" + y + "\r\n";
      for (const std::string& other : l.others) {
        EXPECT_EQ(ReadBytes(dir / other), expected) << other;
        EXPECT_EQ(Read(dir / other, "Data", "Y"), y) << other;
      }
      EXPECT_EQ(ReadBytes(file), expected);
    }
    struct stat is;
    ASSERT_EQ(::stat(file.c_str(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_nlink, was.st_nlink);
    EXPECT_EQ(is.st_mode, was.st_mode);
    std::vector<std::string> inA{"q.ini"}, inB;
    for (const std::string& other : l.others) (other[0] == 'a' ? inA : inB).push_back(fs::path(other).filename());
    std::sort(inA.begin(), inA.end());
    EXPECT_EQ(support::Names(dir / "a"), inA);
    EXPECT_EQ(support::Names(dir / "b"), inB);
  }
}

// A replacement in place cut short (its writer killed while it copied the
// new text over the file) leaves the file torn, and the whole new text beside
// it, named as the file's redo: a read through the name it was written by
// reads that, and the next write finishes the copy before its own.
TEST(ProfileLinks, AReplacementInPlaceCutShortIsReadWholeAndFinishedByTheNextWrite) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini", other = dir / "other.ini";
  const std::string text = "[Data]\r\nX=450\r\nY=-150\r\n";
  WriteBytes(file, "[Data]\r\nX=450\r\nY=3000");  // the new text's start over the old one's end
  fs::create_hard_link(file, other);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const fs::path redo = dir / (".q.ini." + std::to_string(st.st_ino) + ".redo");
  WriteBytes(redo, text);

  EXPECT_EQ(Read(file, "Data", "Y"), "-150");
  ASSERT_TRUE(core::WritePrivateProfileStrings("Data", {{"Z", "1"}}, file));
  EXPECT_EQ(ReadBytes(other), text + "Z=1\r\n");
  EXPECT_EQ(support::Names(dir.path()), (std::vector<std::string>{"other.ini", "q.ini"}));
}

// ---------------------------------------------------------------- files too large to be ours

// Starts a new peak of resident memory; false where the system cannot.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear);
}
// A figure of /proc/self/status in KiB ("VmHWM:", "VmRSS:"), -1 without it.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}
long PeakKb() { return StatusKb("VmHWM:"); }
long ResidentKb() { return StatusKb("VmRSS:"); }

struct Large {
  const char* label;
  std::uint64_t size;  // of newlines, the key at their end
  bool sparse;         // a hole of this size, costing no disk
};

TEST(ProfileSize, AFileOfAMegabyteOrMoreReadsAsNoneAndIsNeverReplaced) {
  constexpr long kMostKb = 768;
  const Large cases[] = {
      {"just below a megabyte", core::kProfileSizeLimit - 16, false},
      {"a megabyte", core::kProfileSizeLimit, false},
      {"ten megabytes", 10'000'000, false},
      {"1.5 GB, sparse", 1'500'000'000, true},
  };
  for (const Large& c : cases) {
    SCOPED_TRACE(c.label);
    support::ScratchDir dir;
    const fs::path file = dir / "q.ini";
    const std::string key = "[Data]\r\nX=5\r\n";
    {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      if (c.sparse) {
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size - key.size())), 0);
      } else {
        const std::string lines(c.size - key.size(), '\n');
        ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
      }
      ASSERT_EQ(::pwrite(fd, key.data(), key.size(), static_cast<off_t>(c.size - key.size())),
                static_cast<ssize_t>(key.size()));
      ::close(fd);
    }
    struct stat was;
    ASSERT_EQ(::stat(file.c_str(), &was), 0);
    ASSERT_EQ(static_cast<std::uint64_t>(was.st_size), c.size);
    const bool readable = c.size < core::kProfileSizeLimit;

    // A read or a write holds a chunk of the file at a time, never the file:
    // far less than the megabyte the largest readable file holds, whatever
    // a sanitizer's allocator adds.
    const bool measured = ResetPeak();
    const long base = ResidentKb();
    EXPECT_EQ(Read(file, "Data", "X"), readable ? "5" : "<none>");
    if (measured) {
      EXPECT_LT(PeakKb() - base, kMostKb) << "KiB more at the peak of the read";
    }

    if (ResetPeak()) {
      const long before = ResidentKb();
      EXPECT_EQ(core::WritePrivateProfileStrings("Data", {{"X", "450"}, {"Y", "-150"}}, file), readable);
      EXPECT_LT(PeakKb() - before, kMostKb) << "KiB more at the peak of the write";
    }
    struct stat is;
    ASSERT_EQ(::stat(file.c_str(), &is), 0);
    if (readable) {
      EXPECT_EQ(Read(file, "Data", "Y"), "-150");
      continue;
    }
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_size, was.st_size);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(is.st_ctim.tv_nsec, was.st_ctim.tv_nsec);
    EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
  }
}

// A write never makes a file of the limit or more: that file would be read as
// none and never written again, the place in it lost for good.
TEST(ProfileSize, AWriteThatWouldTakeTheFileToTheLimitIsNotMade) {
  constexpr std::uint64_t kLimit = core::kProfileSizeLimit;
  const std::string added = "[Data]\r\nX=450\r\nY=-150\r\n";
  // `size` bytes of one comment line.
  auto filler = [](std::uint64_t size) { return "; " + std::string(size - 4, 'x') + "\r\n"; };
  struct Case {
    const char* label;
    std::string before;
    bool written;
  };
  const Case cases[] = {
      {"a section added, one byte short of the limit", filler(kLimit - 1 - added.size()), true},
      {"a section added, up to the limit", filler(kLimit - added.size()), false},
      {"a section added, past the limit", filler(1'048'563), false},
      {"a line made longer, past the limit", filler(kLimit - 19) + "[Data]\r\nX=1\r\nY=2\r\n", false},
      {"a line made shorter, near the limit", filler(kLimit - 29) + "[Data]\r\nX=12345\r\nY=-12345\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    support::ScratchDir dir;
    const fs::path file = dir / "q.ini";
    WriteBytes(file, c.before);
    ASSERT_LT(c.before.size(), kLimit);
    EXPECT_EQ(core::WritePrivateProfileStrings("Data", {{"X", "450"}, {"Y", "-150"}}, file), c.written);
    const std::string after = ReadBytes(file);
    EXPECT_LT(after.size(), kLimit);
    EXPECT_EQ(after == c.before, !c.written) << after.size() << " bytes, " << c.before.size() << " before";
    if (c.written) {
      EXPECT_EQ(Read(file, "Data", "Y"), "-150");
    }
    EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
  }
}

// ---------------------------------------------------------------- why nothing was written

// A write that makes nothing says why, in a few words on one line, from the
// step that refused it; a write that is made leaves the words alone.
TEST(ProfileRefusals, SayWhyOnOneLine) {
  struct Case {
    const char* label;
    std::function<void(const fs::path& file)> lay;
    std::vector<ProfileEntry> entries;
    const char* why;  // found in the words; null: the write is made
  };
  const std::vector<ProfileEntry> place = {{"X", "450"}, {"Y", "-150"}};
  const Case cases[] = {
      {"a file made", [](const fs::path&) {}, place, nullptr},
      {"a read-only file",
       [](const fs::path& f) {
         WriteBytes(f, "[Data]\r\n");
         ::chmod(f.c_str(), 0444);
       },
       place, "read-only"},
      {"UTF-16 text", [](const fs::path& f) { WriteBytes(f, "\xFF\xFE[\0D\0]\0"); }, place, "UTF-16"},
      {"a folder in its place", [](const fs::path& f) { fs::create_directory(f); }, place, "not a plain file"},
      {"a write up to the limit",
       [](const fs::path& f) { WriteBytes(f, std::string(core::kProfileSizeLimit - 10, ';')); }, place, "MiB"},
      {"a key that could not be read back", [](const fs::path&) {}, {{"X=", "1"}}, "read back"},
      {"a link that goes round", [](const fs::path& f) { fs::create_symlink(f, f); }, place, "loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    support::ScratchDir dir;
    const fs::path file = dir / "q.ini";
    c.lay(file);
    std::string why = "untouched";
    EXPECT_EQ(core::WritePrivateProfileStrings("Data", c.entries, file, &why), c.why == nullptr);
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    } else {
      EXPECT_EQ(why, "untouched");
    }
  }
}

// ---------------------------------------------------------------- leftovers

// A process id that no process has: a child's, once it has been reaped.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(ProfileTemps, AWriteRemovesThoseOfWritersThatNoLongerRunAndNothingElse) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, "[Data]\r\nX=1\r\n");
  const std::string dead = std::to_string(DeadPid()), alive = std::to_string(::getppid());
  const std::string tag = ".0123456789abcdef";
  struct Leftover {
    std::string name;
    bool removed;
    bool folder = false;
  };
  const Leftover leftovers[] = {
      {".q.ini." + dead + tag, true},
      {".q.ini." + alive + tag, false},           // its writer runs
      {".q.ini." + dead + ".0123", false},        // not a name a writer gives
      {".q.ini." + dead, false},
      {".q.ini.x" + dead + tag, false},
      {".other.ini." + dead + tag, false},        // another file's
      {"q.ini." + dead + tag, false},
      {".q.ini." + dead + ".fedcba9876543210", false, true},  // a folder
  };
  for (const Leftover& l : leftovers) {
    if (l.folder) {
      fs::create_directory(dir / l.name);
    } else {
      WriteBytes(dir / l.name, "half a file");
    }
  }
  ASSERT_TRUE(core::WritePrivateProfileStrings("Data", {{"X", "2"}}, file));
  for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(dir / l.name), !l.removed) << l.name;
  EXPECT_EQ(Read(file, "Data", "X"), "2");
}

}  // namespace
