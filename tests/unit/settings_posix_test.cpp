// Where an installed copy keeps the user's settings on POSIX: in its own
// folder in the configuration folder the environment names, never in a home
// it would have to make, and read from where earlier versions kept them.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/posix/paths.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "settings_fixture.h"
#include "support/unprivileged.h"

namespace {

using namespace settings_test;
using support::ReadBytes;
using support::WriteBytes;

// A copy in a folder its user may not write, as an installed one is.
class InstalledSettings : public SettingsFile {
 protected:
  void SetUp() override {
    SettingsFile::SetUp();
    Store("[Data]\r\nX=2\r\nY=5\r\n");
    ASSERT_EQ(::chmod(app_.c_str(), 0555), 0);
  }
};

TEST_F(InstalledSettings, KeepsTheFileInAFolderOfItsOwnInTheConfigFolder) {
  fs::create_directory(dir_ / "home");
  const fs::path nested = dir_ / "home" / "cfg";
  const fs::path user = nested / "quibbet" / "quibbet.ini";
  EXPECT_UNPRIVILEGED(dir_.path(), [&]() -> std::string {
    ::setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    if (RGN_ReadIni("Data", "X") != "2") return "without a file of the user's, the one beside the program is not read";
    RGN_WriteIni("Data", "X", "450");
    RGN_WriteIni("Data", "Y", "-150");
    if (!fs::exists(user)) return "no file in the configuration folder";
    if (ReadBytes(user) != "[Data]\r\nX=450\r\nY=-150\r\n") return "the user's file holds: " + ReadBytes(user);
    if (RGN_ReadIni("Data", "X") != "450" || RGN_ReadIni("Data", "Y") != "-150") return "the user's file is not read";
    return {};
  });
  EXPECT_EQ(ReadBytes(ini_), "[Data]\r\nX=2\r\nY=5\r\n");
  for (const fs::path& folder : {nested, nested / "quibbet"}) {
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

// Earlier versions kept an installed copy's file flat in the configuration
// folder: the place stored there is still found, and the first save moves on
// to the file in the folder of its own, which is read from then on.
TEST_F(InstalledSettings, ReadsThePlaceEarlierVersionsKeptFlatInTheConfigFolder) {
  const fs::path config = dir_ / "home" / "cfg";
  fs::create_directories(config);
  const fs::path earlier = config / "quibbet.ini";
  WriteBytes(earlier, "[Data]\r\nX=30\r\nY=45\r\n");
  EXPECT_UNPRIVILEGED(dir_.path(), [&]() -> std::string {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (RGN_ReadIni("Data", "X") != "30" || RGN_ReadIni("Data", "Y") != "45") return "the earlier file is not read";
    RGN_WriteIniKeys("Data", {{"X", "450"}, {"Y", "-150"}});
    if (RGN_ReadIni("Data", "X") != "450" || RGN_ReadIni("Data", "Y") != "-150") return "the new file is not read first";
    return {};
  });
  EXPECT_EQ(ReadBytes(config / "quibbet" / "quibbet.ini"), "[Data]\r\nX=450\r\nY=-150\r\n");
  EXPECT_EQ(ReadBytes(earlier), "[Data]\r\nX=30\r\nY=45\r\n");
}

TEST_F(InstalledSettings, UsesDotConfigWithoutXdgConfigHome) {
  const fs::path home = dir_ / "home";
  fs::create_directory(home);
  for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>("relative/cfg")}) {
    SCOPED_TRACE(xdg.value_or("unset"));
    fs::remove_all(home / ".config");
    EXPECT_UNPRIVILEGED(dir_.path(), [&]() -> std::string {
      ::setenv("HOME", home.c_str(), 1);
      if (xdg) {
        ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
      } else {
        ::unsetenv("XDG_CONFIG_HOME");
      }
      RGN_WriteIni("Data", "X", "450");
      return RGN_ReadIni("Data", "X") == "450" ? "" : "the value did not come back";
    });
    EXPECT_EQ(ReadBytes(home / ".config" / "quibbet" / "quibbet.ini"), "[Data]\r\nX=450\r\n");
  }
  EXPECT_EQ(ReadBytes(ini_), "[Data]\r\nX=2\r\nY=5\r\n");
}

// A home that is missing is not the game's to make: nothing is written, and
// nothing is made on the way to where the file would have gone.
TEST_F(InstalledSettings, NeverMakesAMissingHome) {
  const fs::path home = dir_ / "gone";
  struct Case {
    const char* label;
    std::optional<std::string> xdg;
  };
  const Case cases[] = {{"~/.config", std::nullopt}, {"$XDG_CONFIG_HOME inside it", (home / ".config").string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_UNPRIVILEGED(dir_.path(), [&]() -> std::string {
      ::setenv("HOME", home.c_str(), 1);
      if (c.xdg) {
        ::setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1);
      } else {
        ::unsetenv("XDG_CONFIG_HOME");
      }
      RGN_WriteIniKeys("Data", {{"X", "450"}, {"Y", "-150"}});
      return fs::exists(home) ? "the missing home was made" : "";
    });
  }
  EXPECT_EQ(ReadBytes(ini_), "[Data]\r\nX=2\r\nY=5\r\n");
  EXPECT_EQ(support::Names(dir_.path()), std::vector<std::string>{"app"});
}

// Without its own folder (no /proc to tell it) the game keeps its file in the
// configuration folder, never beside a folder it guessed.
TEST(SettingsWithoutTheProgramsFolder, UseTheConfigFolder) {
  support::ScratchDir dir;
  const fs::path config = dir / "config";
  ScopedEnv xdg("XDG_CONFIG_HOME", config.string());
  support::TheTestHost().paths = {"", "quibbet"};
  EXPECT_EQ(RGN_SettingsPath(), "");
  EXPECT_EQ(RGN_ReadIni("Data", "X"), "");
  RGN_WriteIniKeys("Data", {{"X", "450"}, {"Y", "-150"}});
  EXPECT_EQ(ReadBytes(config / "quibbet" / "quibbet.ini"), "[Data]\r\nX=450\r\nY=-150\r\n");
  EXPECT_EQ(RGN_ReadIni("Data", "Y"), "-150");
  EXPECT_FALSE(fs::exists("/quibbet.ini"));
}

// ---------------------------------------------------------------- the installed copy

// The install lays down a file that names the folder it put the program in,
// where the program finds it from its own folder. The copy it names keeps
// its file in the user's configuration folder whoever runs it (root, who
// may write the program's folder, included) and never reads one beside
// itself; a copy of the installed tree elsewhere, or a program without the
// file, is no installed copy and keeps its file beside itself.
struct Layout {
  const char* name;
  // The file's text, from the folder the program is in and the prefix above
  // it; none: no such file.
  std::function<std::optional<std::string>(const fs::path& games, const fs::path& prefix)> mark;
  bool installed;
};

TEST(InstalledCopy, KeepsItsFileInTheUsersFolderAndAnyOtherBesideItself) {
  const Layout layouts[] = {
      {"installed", [](const fs::path& games, const fs::path&) { return games.string() + "\n"; }, true},
      {"installed, without a line end", [](const fs::path& games, const fs::path&) { return games.string(); }, true},
      {"installed, the folder named through a link",
       [](const fs::path&, const fs::path& prefix) {
         fs::create_directory_symlink(prefix, prefix.parent_path() / "linked");
         return (prefix.parent_path() / "linked" / "games").string() + "\n";
       },
       true},
      {"a copy of the installed tree",
       [](const fs::path&, const fs::path& prefix) { return (prefix.parent_path() / "elsewhere/games").string() + "\n"; },
       false},
      {"an empty file", [](const fs::path&, const fs::path&) { return std::string(); }, false},
      {"no file", [](const fs::path&, const fs::path&) { return std::optional<std::string>(); }, false},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    support::ScratchDir dir;
    const fs::path prefix = dir / "prefix", games = prefix / "games", config = dir / "config";
    fs::create_directories(games);
    const fs::path beside = games / "quibbet.ini", user = config / "quibbet" / "quibbet.ini";
    // What an earlier version, run by root, left beside the program.
    WriteBytes(beside, "[Data]\r\nX=2\r\nY=5\r\n");
    if (const auto text = l.mark(games, prefix)) {
      const fs::path mark = games / QUIBBET_INSTALL_MARK_FROM_PROGRAM;
      fs::create_directories(mark.parent_path());
      WriteBytes(mark, *text);
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", config.string());
    support::TheTestHost().paths = {games.string(), "quibbet", host::posix::InstalledIn(games.string())};

    EXPECT_EQ(RGN_ReadIni("Data", "X"), l.installed ? "" : "2");
    RGN_WriteIniKeys("Data", {{"X", "450"}, {"Y", "-150"}});
    EXPECT_EQ(RGN_ReadIni("Data", "X"), "450");
    const std::string saved = "[Data]\r\nX=450\r\nY=-150\r\n";
    EXPECT_EQ(ReadBytes(beside), l.installed ? "[Data]\r\nX=2\r\nY=5\r\n" : saved);
    EXPECT_EQ(fs::exists(user), l.installed);
    if (l.installed) {
      EXPECT_EQ(ReadBytes(user), saved);
    }
  }
}

}  // namespace
