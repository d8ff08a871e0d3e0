// The profile calls on POSIX files: pipes and folders in the file's place,
// permission bits, the user's umask, hard and symbolic links.
#include "core/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "profile_files.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace {

using namespace profile_test;
using support::ReadBytes;
using support::WriteBytes;

TEST(ProfileRead, GivesTheDefaultForWhatIsNotAFile) {
  support::ScratchDir dir;
  const fs::path folder = dir / "q.ini";
  fs::create_directory(folder);
  EXPECT_EQ(Read(folder, "Data", "X", "dflt"), "dflt");
  // A pipe is not read at all: reading would wait for a writer forever.
  const fs::path pipe = dir / "p.ini";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_EQ(Read(pipe, "Data", "X", "dflt"), "dflt");
}

TEST(ProfileWrite, FailsWithoutHarmWhereItCannotWrite) {
  support::ScratchDir dir;
  // A folder where the file should be.
  const fs::path folder = dir / "folder.ini";
  fs::create_directory(folder);
  EXPECT_FALSE(Write(folder, "Data", "X", "1"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  // A pipe where the file should be.
  const fs::path pipe = dir / "pipe.ini";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_FALSE(Write(pipe, "Data", "X", "1"));
  EXPECT_TRUE(fs::is_fifo(pipe));
  // A folder that does not exist.
  EXPECT_FALSE(Write(dir / "missing" / "q.ini", "Data", "X", "1"));
  EXPECT_EQ(support::Names(dir.path()), (std::vector<std::string>{"folder.ini", "pipe.ini"}));
}

TEST(ProfileWrite, FailsWithoutHarmInAReadOnlyFolder) {
  support::ScratchDir dir;
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  WriteBytes(locked / "q.ini", kRichFile);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  EXPECT_UNPRIVILEGED(dir.path(), [&]() -> std::string {
    if (Write(locked / "q.ini", "Data", "X", "1")) return "replaced a file in a read-only folder";
    if (Write(locked / "new.ini", "Data", "X", "1")) return "created a file in a read-only folder";
    return {};
  });
  EXPECT_EQ(ReadBytes(locked / "q.ini"), kRichFile);
  EXPECT_EQ(support::Names(locked), std::vector<std::string>{"q.ini"});
}

TEST(ProfileWrite, NeverReplacesAFileItCannotRead) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, kRichFile);
  ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
  EXPECT_UNPRIVILEGED(dir.path(), [&]() -> std::string {
    return Write(file, "Data", "X", "1") ? "replaced a file it could not read" : "";
  });
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(ReadBytes(file), kRichFile);
  EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
}

TEST(ProfileWrite, ReplacesTheFileWholeAndKeepsItsPermissions) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, kRichFile);
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  // The old file, still open, shows that it was never changed in place. (A
  // file with other names is: the profile safety tests show that.)
  const int old = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(old, 0);
  ASSERT_TRUE(Write(file, "Data", "X", "450"));
  std::string kept(kRichFile.size() + 1, '\0');
  const ssize_t n = ::pread(old, kept.data(), kept.size(), 0);
  ::close(old);
  EXPECT_EQ(kept.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), kRichFile);
  EXPECT_EQ(Read(file, "Data", "X"), "450");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
}

TEST(ProfileWrite, GivesANewFileTheUsersUmask) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  const mode_t saved = ::umask(027);
  const bool written = Write(file, "Data", "X", "450");
  ::umask(saved);
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ProfileWrite, WritesThroughSymlinks) {
  support::ScratchDir dir;
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  const fs::path target = dir / "real" / "q.ini";
  WriteBytes(target, "[Data]\r\nX=1\r\n");
  struct Link {
    const char* label;
    fs::path link;
    fs::path pointsTo;
  };
  const Link links[] = {
      {"absolute", dir / "links" / "abs.ini", target},
      {"relative", dir / "links" / "rel.ini", "../real/q.ini"},
      {"chain", dir / "links" / "chain.ini", "rel.ini"},
  };
  for (const Link& l : links) fs::create_symlink(l.pointsTo, l.link);
  int n = 0;
  for (const Link& l : links) {
    SCOPED_TRACE(l.label);
    const std::string value = std::to_string(++n);
    ASSERT_TRUE(Write(l.link, "Data", "X", value.c_str()));
    EXPECT_TRUE(fs::is_symlink(l.link));
    EXPECT_EQ(ReadBytes(target), "[Data]\r\nX=" + value + "\r\n");
  }
  // A link to a file not yet there: the file is made where the link points.
  const fs::path dangling = dir / "links" / "dangling.ini";
  fs::create_symlink("../real/later.ini", dangling);
  ASSERT_TRUE(Write(dangling, "Data", "X", "450"));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadBytes(dir / "real" / "later.ini"), "[Data]\r\nX=450\r\n");
  EXPECT_EQ(support::Names(dir / "real"), (std::vector<std::string>{"later.ini", "q.ini"}));
  // A loop of links has no file to write.
  fs::create_symlink("loop2.ini", dir / "links" / "loop1.ini");
  fs::create_symlink("loop1.ini", dir / "links" / "loop2.ini");
  EXPECT_FALSE(Write(dir / "links" / "loop1.ini", "Data", "X", "1"));
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "loop1.ini"));
}

}  // namespace
