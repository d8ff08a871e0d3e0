// The profile calls by their rules: what a read finds, what a write makes of
// the file, and what it refuses, on the system's own file system.
#include "core/ini.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "profile_files.h"
#include "support/files.h"

namespace {

using namespace profile_test;
using support::ReadBytes;
using support::WriteBytes;
using namespace std::string_literals;

// In both optional members, none differs from an empty string: file "" is a file with no bytes,
// and value "" is a key that was found with nothing after its '='.
struct ReadCase {
  const char* label;
  std::optional<std::string> file;  // none: no file at all
  const char* section;
  const char* key;
  std::optional<std::string> value;  // none: not found, the default comes back
};

// Texts with a NUL inside carry the s suffix, since a plain literal would be cut at the NUL on its
// way into std::string. A line counts up to its NUL: "X\0=1" is then just "X", a line without '=',
// so the search goes on to X=2.
const ReadCase kReadCases[] = {
    {"no file", std::nullopt, "Data", "X", std::nullopt},
    {"no section", "[Other]\r\nX=1\r\n", "Data", "X", std::nullopt},
    {"no key", "[Data]\r\nY=1\r\n", "Data", "X", std::nullopt},
    {"empty file", "", "Data", "X", std::nullopt},
    {"key before any section", "X=1\r\n[Data]\r\nY=2\r\n", "Data", "X", std::nullopt},
    {"key of the next section", "[Data]\r\nY=2\r\n[Other]\r\nX=1\r\n", "Data", "X", std::nullopt},
    {"names in other case", "[dAtA]\r\nx=450\r\n", "Data", "X", "450"},
    {"caller's names in other case", "[Data]\r\nX=450\r\n", "DATA", "x", "450"},
    {"blanks around names", "  [ \tData ]  \r\n \t X\t =450\r\n", "Data", "X", "450"},
    {"caller's blanks around names", "[Data]\r\nX=450\r\n", " Data\t", "\tX ", "450"},
    {"blanks around the value are the caller's", "[Data]\r\nX=  450 \t\r\n", "Data", "X", "  450 \t"},
    {"empty value is found", "[Data]\r\nX=\r\n", "Data", "X", ""},
    {"LF line ends", "[Data]\nX=450\nY=1\n", "Data", "X", "450"},
    {"no final line end", "[Data]\r\nX=450", "Data", "X", "450"},
    {"CR inside a value", "[Data]\r\nX=4\r50\r\n", "Data", "X", "4\r50"},
    {"first of two", "[Data]\r\nX=1\r\nX=2\r\n", "Data", "X", "1"},
    {"comments skipped", "[Data]\r\n;X=1\r\n  ; X=2\r\nX=3\r\n", "Data", "X", "3"},
    {"unknown lines keep the section", "[Data]\r\njunk line\r\n[unclosed\r\nX=5\r\n", "Data", "X", "5"},
    {"text after the header", "[Data] ; position\r\nX=1\r\n", "Data", "X", "1"},
    {"later section of the same name", "[Data]\r\nY=1\r\n[Other]\r\nX=1\r\n[DATA]\r\nX=7\r\n", "Data", "X", "7"},
    {"first of the same-named sections wins", "[data]\r\nX=1\r\n[DATA]\r\nX=2\r\n", "Data", "X", "1"},
    {"value holding = ; [ ]", "[Data]\r\nX=a=b ;c [d]\r\n", "Data", "X", "a=b ;c [d]"},
    {"8-bit text", "[D\xC4ta]\r\nX=\xE9\xFF\x80\r\n", "D\xC4ta", "X", "\xE9\xFF\x80"},
    {"8-bit letters do not fold", "[D\xC4ta]\r\nX=1\r\n", "D\xE4ta", "X", std::nullopt},
    {"NUL ends a value", "[Data]\r\nX=ab\0cd\r\n"s, "Data", "X", "ab"},
    {"NUL inside a key name", "[Data]\r\nX\0=1\r\nX=2\r\n"s, "Data", "X", "2"},
    {"NUL inside a header", "[Da\0ta]\r\nX=1\r\n"s, "Data", "X", std::nullopt},
    {"NUL at the very end", "[Data]\r\nX=1\0"s, "Data", "X", "1"},
    {"no section name", "[Data]\r\nX=1\r\n", nullptr, "X", std::nullopt},
    {"no key name", "[Data]\r\nX=1\r\n", "Data", nullptr, std::nullopt},
};

TEST(ProfileRead, FindsValuesByTheRules) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.label);
    // A new folder for each case, or the case without a file would find the one left by the case
    // before.
    support::ScratchDir dir;
    const fs::path file = dir / "q.ini";
    if (c.file) WriteBytes(file, *c.file);
    // Without a default, a missing key and an empty value both read as "". The second read tells
    // them apart: "no key" must now give "dflt", while "empty value is found" must still give "".
    EXPECT_EQ(Read(file, c.section, c.key), c.value.value_or(""));
    EXPECT_EQ(Read(file, c.section, c.key, "dflt"), c.value.value_or("dflt"));
  }
}

TEST(ProfileRead, CutsToTheBufferAndNeverWritesPastIt) {
  std::string stored;
  for (int i = 0; i < 600; ++i) stored += static_cast<char>('a' + i % 26);
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, "[Data]\r\nX=" + stored + "\r\n");
  const std::string def = "default text";
  struct Cut {
    bool fromDefault;
    std::uint32_t size;
  };
  const Cut cuts[] = {{false, 1}, {false, 2}, {false, 11}, {false, 511}, {false, 600}, {false, 601}, {false, 602},
                      {true, 1},  {true, 5},  {true, 12},  {true, 13},   {true, 64}};
  constexpr std::size_t kGuard = 16;
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(testing::Message() << (cut.fromDefault ? "default" : "stored") << ", size " << cut.size);
    const std::string& full = cut.fromDefault ? def : stored;
    const std::string expected = full.substr(0, cut.size - 1);
    std::vector<char> buffer(cut.size + kGuard, '#');
    const std::uint32_t n = core::GetPrivateProfileString("Data", cut.fromDefault ? "Missing" : "X", def.c_str(),
                                                              buffer.data(), cut.size, file.string());
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buffer.data(), expected.size()), expected);
    EXPECT_EQ(buffer[expected.size()], '\0');
    EXPECT_EQ(std::string(buffer.begin() + cut.size, buffer.end()), std::string(kGuard, '#'));
  }
  char untouched = '#';
  EXPECT_EQ(core::GetPrivateProfileString("Data", "X", nullptr, &untouched, 0, file.string()), 0u);
  EXPECT_EQ(untouched, '#');
}

// The first write has to make the file, the header and the line; the second must find that section
// and add to it instead of starting another.
TEST(ProfileWrite, BuildsTheFileFromNothing) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  ASSERT_TRUE(Write(file, "Data", "X", "450"));
  EXPECT_EQ(ReadBytes(file), "[Data]\r\nX=450\r\n");
  ASSERT_TRUE(Write(file, "Data", "Y", "-150"));
  EXPECT_EQ(ReadBytes(file), "[Data]\r\nX=450\r\nY=-150\r\n");
  // The folder must hold nothing else, so any helper file used while writing has to be gone by
  // now.
  EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
}

// before and after are whole files, line ends included.
struct EditCase {
  const char* label;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// A replaced line is rebuilt from the caller's key and value but keeps its own line end: " x =1"
// becomes "X=5". An added line ends in CR LF even in an LF file. The key is looked for in all
// sections of the name first; if none has it, the line goes into the first one, after its last key
// line. So Y=2 lands right behind X=1, ahead of "junk", the blank line and the comment.
const EditCase kEditCases[] = {
    {"replace keeps the line's LF", "[Data]\nX=1\nY=2\n", "Data", "X", "450", "[Data]\nX=450\nY=2\n"},
    {"replace in other case", "[data]\r\n x =1\r\n", "Data", "X", "5", "[data]\r\nX=5\r\n"},
    {"replace the first of two", "[Data]\r\nX=1\r\nX=2\r\n", "Data", "X", "3", "[Data]\r\nX=3\r\nX=2\r\n"},
    {"replace a last line without line end", "[Data]\r\nX=1", "Data", "X", "2", "[Data]\r\nX=2"},
    {"replace in a later same-named section", "[Data]\r\nA=1\r\n[Other]\r\nX=0\r\n[DATA]\r\nX=1\r\n", "Data", "X", "9",
     "[Data]\r\nA=1\r\n[Other]\r\nX=0\r\n[DATA]\r\nX=9\r\n"},
    {"append after the section's last key line", "[Data]\r\nX=1\r\njunk\r\n\r\n;c\r\n[Other]\r\nZ=1\r\n", "Data", "Y",
     "2", "[Data]\r\nX=1\r\nY=2\r\njunk\r\n\r\n;c\r\n[Other]\r\nZ=1\r\n"},
    {"append right after a header without keys", "[Data]\r\n;X=1\r\n\r\n[Other]\r\n", "Data", "X", "5",
     "[Data]\r\nX=5\r\n;X=1\r\n\r\n[Other]\r\n"},
    {"append to the first same-named section", "[Data]\r\nA=1\r\n[data]\r\nB=1\r\n", "DATA", "C", "1",
     "[Data]\r\nA=1\r\nC=1\r\n[data]\r\nB=1\r\n"},
    {"append after a last line without line end", "[Data]\r\nX=1", "Data", "Y", "2", "[Data]\r\nX=1\r\nY=2\r\n"},
    {"append in an LF file", "[Data]\nX=1\n", "Data", "Y", "2", "[Data]\nX=1\nY=2\r\n"},
    {"new section at the end", "[Other]\r\nA=1\r\n", "Data", "X", "5", "[Other]\r\nA=1\r\n[Data]\r\nX=5\r\n"},
    {"new section after a last line without line end", "[Other]\r\nA=1", "Data", "X", "5",
     "[Other]\r\nA=1\r\n[Data]\r\nX=5\r\n"},
    {"a key before any section is not the section's", "X=1\r\n", "Data", "X", "5", "X=1\r\n[Data]\r\nX=5\r\n"},
    {"names kept as the caller spells them", "", " Da ta ", "my key", "v", "[ Da ta ]\r\nmy key=v\r\n"},
    {"the same value again", "[Data]\r\nX=5\r\n", "Data", "X", "5", "[Data]\r\nX=5\r\n"},
};

TEST(ProfileWrite, ReplacesOrAddsOneLine) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.label);
    support::ScratchDir dir;
    const fs::path file = dir / "q.ini";
    WriteBytes(file, c.before);
    ASSERT_TRUE(Write(file, c.section, c.key, c.value));
    // Comparing the whole file also catches damage to lines that the write should not touch.
    EXPECT_EQ(ReadBytes(file), c.after);
  }
}

// A byte order mark: UTF-8's (EF BB BF) is no part of the first line, and a
// write keeps it where it is; a file with UTF-16's (FF FE, FE FF) is text of
// a kind this format is not written in, read as no file and never written.
struct MarkCase {
  const char* label;
  std::string before;
  std::optional<std::string> x;      // what X of [Data] reads; none: not found
  std::optional<std::string> after;  // the file after writing X=450 and Y=-150; none: not written
};

const std::string kUtf8 = "\xEF\xBB\xBF";

const MarkCase kMarkCases[] = {
    {"UTF-8, section first", kUtf8 + "[Data]\r\nX=1500\r\nY=3000", "1500", kUtf8 + "[Data]\r\nX=450\r\nY=-150"},
    {"UTF-8, key first", kUtf8 + "X=1\r\n[Data]\r\nY=3000\r\n", std::nullopt,
     kUtf8 + "X=1\r\n[Data]\r\nY=-150\r\nX=450\r\n"},
    {"UTF-8, another section", kUtf8 + "[Other]\r\nA=1\r\n", std::nullopt,
     kUtf8 + "[Other]\r\nA=1\r\n[Data]\r\nX=450\r\nY=-150\r\n"},
    {"UTF-8, the mark alone", kUtf8, std::nullopt, kUtf8 + "[Data]\r\nX=450\r\nY=-150\r\n"},
    {"UTF-8, blanks before the section", kUtf8 + " [Data]\r\nX=7\r\n", "7", kUtf8 + " [Data]\r\nX=450\r\nY=-150\r\n"},
    {"a mark's bytes later on are text", "[Data]\r\n" + kUtf8 + "X=1\r\nX=2\r\n", "2",
     "[Data]\r\n" + kUtf8 + "X=1\r\nX=450\r\nY=-150\r\n"},
    {"UTF-16 little-endian", "\xFF\xFE[\0D\0a\0t\0a\0]\0\r\0\n\0X\0=\0\x31\0\r\0\n\0"s, std::nullopt, std::nullopt},
    {"UTF-16 big-endian", "\xFE\xFF\0[\0D\0a\0t\0a\0]\0\r\0\n\0X\0=\0\x31\0\r\0\n"s, std::nullopt, std::nullopt},
    {"UTF-16 mark alone", "\xFF\xFE", std::nullopt, std::nullopt},
};

TEST(ProfileText, AUtf8MarkIsReadThroughAndKeptAUtf16FileIsNotOurs) {
  for (const MarkCase& c : kMarkCases) {
    SCOPED_TRACE(c.label);
    support::ScratchDir dir;
    const fs::path file = dir / "q.ini";
    WriteBytes(file, c.before);
    EXPECT_EQ(Read(file, "Data", "X", "<none>"), c.x.value_or("<none>"));
    EXPECT_EQ(core::WritePrivateProfileStrings("Data", {{"X", "450"}, {"Y", "-150"}}, file.string()),
              c.after.has_value());
    EXPECT_EQ(ReadBytes(file), c.after.value_or(c.before));
    EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
  }
}

// The five writes build on each other in one file. Y goes behind "Z=keep me", the last key line of
// the first Data section. "w" is found in the second one, [dAtA]. "K = v " is replaced whole, so
// its blanks go too. The new section comes last, and the old last line first gets the line end it
// lacked.
TEST(ProfileWrite, LeavesEveryOtherLineAsItWas) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, kRichFile);
  ASSERT_TRUE(Write(file, "Data", "X", "450"));
  ASSERT_TRUE(Write(file, "Data", "Y", "-150"));
  ASSERT_TRUE(Write(file, "DATA", "w", "replaced"));
  ASSERT_TRUE(Write(file, "other", "k", "w"));
  ASSERT_TRUE(Write(file, "New", "A", "1"));
  EXPECT_EQ(ReadBytes(file),
            "; Quibbet settings\r\n"
            "\r\n"
            "top=level\n"
            "[Window]\r\n"
            "X=999\r\n"
            "Y=888\n"
            "\r\n"
            "[Data]\r\n"
            "; position in twips\r\n"
            "X=450\r\n"
            "garbage without equals\n"
            "Z=keep me\r\n"
            "Y=-150\r\n"
            "\r\n"
            "; the end of Data\r\n"
            "[dAtA]\n"
            "w=replaced\n"
            "\t\n"
            "[Other]\r\n"
            "k=w\r\n"
            "last=line without end\r\n"
            "[New]\r\n"
            "A=1\r\n");
  // Reads the untouched values back. X in Window is still 999 although X in Data was changed to
  // 450.
  EXPECT_EQ(Read(file, "Window", "X"), "999");
  EXPECT_EQ(Read(file, "Window", "Y"), "888");
  EXPECT_EQ(Read(file, "Data", "Z"), "keep me");
  EXPECT_EQ(Read(file, "Other", "last"), "line without end");
}

TEST(ProfileWrite, ReadsBackWhatItWrote) {
  const std::string v510(510, 'v');
  const std::string v600 = std::string(510, 'w') + std::string(90, 'x');
  const std::string values[] = {"450", "-150", "", " padded  ", "\ttab\t", "a=b", ";not a comment",
                                "[not a header]", "\"quoted\"", "\xE9\xFF\x80\x01", v510, v600};
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, kRichFile);
  for (const std::string& value : values) {
    SCOPED_TRACE(value.substr(0, 20));
    for (const char* key : {"X", "Fresh"}) {
      ASSERT_TRUE(Write(file, "Data", key, value.c_str()));
      EXPECT_EQ(Read(file, "Data", key), value);
    }
    ASSERT_TRUE(Write(file, "Brand new", "K", value.c_str()));
    EXPECT_EQ(Read(file, "Brand new", "K"), value);
  }
  // The settings reader's buffer holds 511: the longest value comes back as its first 510.
  std::vector<char> buffer(511);
  EXPECT_EQ(core::GetPrivateProfileString("Data", "X", nullptr, buffer.data(), 511, file.string()), 510u);
  EXPECT_EQ(std::string(buffer.data()), v600.substr(0, 510));
}

// Plain pointers, so that null can stand for a missing section, key or value.
struct RefusedCase {
  const char* label;
  const char* section;
  const char* key;
  const char* value;
};

// Each of these could not be found again after it was written.
const RefusedCase kRefused[] = {
    {"no section", nullptr, "X", "1"},  {"no key", "Data", nullptr, "1"},    {"no value", "Data", "X", nullptr},
    {"blank section", " \t", "X", "1"}, {"] in the section", "Da]ta", "X", "1"},
    {"LF in the section", "Da\nta", "X", "1"}, {"blank key", "Data", "  ", "1"}, {"= in the key", "Data", "X=Y", "1"},
    {"key taken for a comment", "Data", " ;X", "1"}, {"key taken for a header", "Data", "[X]", "1"},
    {"CR in the key", "Data", "X\r", "1"}, {"LF in the value", "Data", "X", "1\n[Evil]"}, {"CR in the value", "Data", "X", "1\r"},
};

// A key "X=Y" with the value 1 would be stored as "X=Y=1" and read as key X with the value "Y=1".
// A line feed in a value would start a new line, which could even be a header. Such calls must
// return false and leave every byte alone.
TEST(ProfileWrite, RefusesWhatCouldNotBeReadBack) {
  support::ScratchDir dir;
  const fs::path file = dir / "q.ini";
  WriteBytes(file, kRichFile);
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Write(file, c.section, c.key, c.value));
    EXPECT_EQ(ReadBytes(file), kRichFile);
  }
  // A refusal must not create the file either; the list of names below shows that nothing
  // appeared.
  EXPECT_FALSE(Write(dir / "absent.ini", "Data", "X\n", "1"));
  EXPECT_EQ(support::Names(dir.path()), std::vector<std::string>{"q.ini"});
}

}  // namespace
