// The settings file beside a program whose folder can be written: where it
// is, and what is read from it and written to it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "settings_fixture.h"

namespace {

using namespace settings_test;
using support::ReadBytes;
using support::WriteBytes;

// Runs the settings functions against real files and compares exact bytes. For the fixture's
// tests, SetUp points the host at a scratch folder, Store lays down the file, RGN_ReadIni or
// RGN_WriteIni runs, and a second read or ReadBytes shows the outcome. The program's paths are
// state shared through the test host, so they have to be set before the first settings call: this
// test does it per case, the others through SetUp.
TEST(Settings, PathIsTheProgramsFolderNameAndIni) {
  struct Case {
    const char* folder;
    const char* exe;
    const char* path;
  };
  // The system's own paths: one separator between the folder and the name,
  // also after a root.
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\", "quibbet", "C:\\quibbet.ini"},
      {"C:\\Games", "quibbet", "C:\\Games\\quibbet.ini"},
      {"D:\\Quibbet Game", "Quibbet", "D:\\Quibbet Game\\Quibbet.ini"},
      {"\\\\server\\share\\games", "other", "\\\\server\\share\\games\\other.ini"},
  };
#else
  const Case cases[] = {
      {"/", "quibbet", "/quibbet.ini"},
      {"/games", "quibbet", "/games/quibbet.ini"},
      {"/opt/Quibbet Game", "Quibbet", "/opt/Quibbet Game/Quibbet.ini"},
      {"/games", "other", "/games/other.ini"},
  };
#endif
  // One after another: the path follows the program's folder and name as they are now.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    support::TheTestHost().paths = {c.folder, c.exe};
    EXPECT_EQ(RGN_SettingsPath(), c.path);
  }
}

TEST_F(SettingsFile, ReadRemovesOnlyOuterSpaces) {
  struct Case {
    std::string stored;
    std::string read;
  };
  // Only spaces are trimmed, and a tab stops the trimming: " \t450 \t " loses one space at each
  // end and keeps the space before its last tab.
  const Case cases[] = {
      {"450", "450"},       {"  450  ", "450"},        {"-150 ", "-150"},       {"\t450\t", "\t450\t"},
      {" \t450 \t ", "\t450 \t"}, {"   ", ""}, {"", ""}, {"4 5 0", "4 5 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.stored + "]");
    Store("[Data]\r\nX=" + c.stored + "\r\n");
    EXPECT_EQ(RGN_ReadIni("Data", "X"), c.read);
  }
}

TEST_F(SettingsFile, ReadGivesEmptyTextForWhatIsMissing) {
  struct Case {
    const char* label;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"no file", std::nullopt},
      {"no Data section", "[Other]\r\nX=450\r\n"},
      {"no X key", "[Data]\r\nY=450\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the file of the case before; removing a file that is not there is no error.
    fs::remove(ini_);
    if (c.file) Store(*c.file);
    EXPECT_EQ(RGN_ReadIni("Data", "X"), "");
  }
  fs::remove(ini_);
  // A folder in the file's place exists but has no text to read, and must count as missing too.
  fs::create_directory(ini_);
  EXPECT_EQ(RGN_ReadIni("Data", "X"), "");
}

TEST_F(SettingsFile, ReadCutsLongValuesTo510) {
  std::string value;
  for (int i = 0; i < 600; ++i) value += static_cast<char>('A' + i % 26);
  // Lengths on both sides of the limit: 509 and 510 come back whole, 511 loses one character and
  // 600 loses 90.
  for (const std::size_t length : {509u, 510u, 511u, 600u}) {
    SCOPED_TRACE(length);
    Store("[Data]\r\nX=" + value.substr(0, length) + "\r\n");
    EXPECT_EQ(RGN_ReadIni("Data", "X"), value.substr(0, std::min<std::size_t>(length, 510)));
  }
}

TEST_F(SettingsFile, SavedPositionMakesTheThreeLineFile) {
  RGN_WriteIni("Data", "X", "450");
  // The second write has to join the section the first one made, not open another [Data].
  RGN_WriteIni("Data", "Y", "-150");
  EXPECT_EQ(ReadBytes(ini_), "[Data]\r\nX=450\r\nY=-150\r\n");
  EXPECT_EQ(RGN_ReadIni("Data", "X"), "450");
  EXPECT_EQ(RGN_ReadIni("Data", "Y"), "-150");
  EXPECT_FALSE(fs::exists(config_));
}

TEST_F(SettingsFile, WrittenValuesReadBackButForOuterSpaces) {
  Store("; kept\r\n[Data]\r\nX=1\r\nY=2\r\n[Other]\r\nX=3\r\n");
  // The values include bytes that are not UTF-8, the file's own = and ; characters, and the
  // longest text a read returns whole.
  const std::string values[] = {"450", "-150", "  spaced  ", "\xE9t\xE9", "a=b;c", std::string(510, 'z')};
  for (const std::string& value : values) {
    SCOPED_TRACE(value.substr(0, 20));
    RGN_WriteIni("Data", "X", value);
    // For "  spaced  " the first kept index is 2 and the last 7, so 6 characters are expected.
    // Each value needs a character other than a space, or first would be npos.
    const std::size_t first = value.find_first_not_of(' ');
    EXPECT_EQ(RGN_ReadIni("Data", "X"), value.substr(first, value.find_last_not_of(' ') - first + 1));
  }
  EXPECT_EQ(RGN_ReadIni("Data", "Y"), "2");
  EXPECT_EQ(RGN_ReadIni("Other", "X"), "3");
}

TEST_F(SettingsFile, WritableFolderIgnoresTheUsersFolder) {
  fs::create_directory(config_);
  WriteBytes(config_ / "quibbet.ini", "[Data]\r\nX=1\r\n");
  Store("[Data]\r\nX=2\r\n");
  EXPECT_EQ(RGN_ReadIni("Data", "X"), "2");
  RGN_WriteIni("Data", "X", "3");
  EXPECT_EQ(ReadBytes(ini_), "[Data]\r\nX=3\r\n");
  EXPECT_EQ(ReadBytes(config_ / "quibbet.ini"), "[Data]\r\nX=1\r\n");
}

}  // namespace
