// Settings files the game did not write, or cannot write: whatever lies
// where its INI file should be, the game starts at the place the settings
// rules make of it, plays, and leaves through its menu, storing its place
// where it may and damaging nothing it may not touch.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <random>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace {

using namespace e2e;
using namespace e2e::game;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- the rules
// What the settings rules make of a file's bytes, written down here from the
// rules themselves and not taken from the game: lines end at LF (a CR before
// it belongs to the line end), a section is a name in square brackets, an
// entry is name=value, names are matched without regard to case and with
// blanks around them ignored, the first entry of a name counts; the value read
// ends at a NUL, is cut to 510 characters and loses its outer spaces. A file
// of a megabyte or more reads as none at all, and so does one that starts
// with a UTF-16 byte order mark; a UTF-8 one is no part of the first line.

constexpr std::size_t kSizeLimit = 1 << 20;
const std::string kUtf8Mark = "\xEF\xBB\xBF";

bool Utf16(const std::string& file) { return file.rfind("\xFF\xFE", 0) == 0 || file.rfind("\xFE\xFF", 0) == 0; }

std::string Trimmed(std::string s, const char* blanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  const std::string x = Trimmed(a, " \t"), y = Trimmed(b, " \t");
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
           return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
         });
}

struct IniLine {
  bool header = false;
  std::string name;   // the section's or the key's, as it stands
  std::string value;  // an entry's, as stored
};

// The file's headers and entries, in order; other lines are left out.
std::vector<IniLine> Parse(const std::string& file) {
  std::vector<IniLine> lines;
  std::size_t begin = file.rfind(kUtf8Mark, 0) == 0 ? kUtf8Mark.size() : 0;
  while (begin < file.size()) {
    std::size_t end = file.find('\n', begin);
    const std::size_t next = end == std::string::npos ? file.size() : end + 1;
    if (end == std::string::npos) end = file.size();
    if (end > begin && file[end - 1] == '\r') --end;
    const std::string line = file.substr(begin, end - begin);
    begin = next;
    const std::string body = Trimmed(line, " \t");
    if (body.empty() || body[0] == ';') continue;
    if (body[0] == '[') {
      if (const auto close = body.find(']'); close != std::string::npos)
        lines.push_back({true, body.substr(1, close - 1), {}});
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      lines.push_back({false, line.substr(0, eq), line.substr(eq + 1)});
    }
  }
  return lines;
}

// The text RGN_ReadIni gives for `key` of section "Data".
std::string ReadValue(const std::string& file, const std::string& key) {
  bool inData = false;
  for (const IniLine& l : Parse(file)) {
    if (l.header) {
      inData = SameName(l.name, "Data");
    } else if (inData && SameName(l.name, key)) {
      return Trimmed(l.value.substr(0, std::min(l.value.find('\0'), std::size_t{510})), " ");
    }
  }
  return {};
}

// The number at the start of a text, 0 when it does not start with one.
double Val(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  auto digits = [&] {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) number += text[i++];
  };
  digits();
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    digits();
  }
  return number.find_first_of("0123456789") == std::string::npos ? 0.0 : std::stod(number);
}

// Where the window stands after start-up with this file, in screen pixels;
// nothing means centred.
std::optional<std::array<int, 2>> PlaceFrom(const std::optional<std::string>& file) {
  if (!file || file->size() >= kSizeLimit || Utf16(*file)) return std::nullopt;
  const std::string x = ReadValue(*file, "X");
  if (x.empty()) return std::nullopt;
  return std::array{TwipsToPixels(Val(x)), TwipsToPixels(Val(ReadValue(*file, "Y")))};
}

std::string StoredPlace(const std::string& x, const std::string& y) {
  return "[Data]\r\nX=" + x + "\r\nY=" + y + "\r\n";
}

// ---------------------------------------------------------------- the cases

struct Written {
  std::string x, y;  // the place at exit, as the game writes it
};

struct BadFile {
  const char* name;
  // Lays out what stands where the INI file should be; returns the bytes of
  // that file, or nothing when it is no file.
  std::function<std::optional<std::string>(const ProgramCopy&)> make;
  // The bytes of the INI file beside the program after an exit through the
  // menu, from the rules; nothing when it must be exactly as it was.
  std::function<std::optional<std::string>(const std::string& before, const Written&)> after;
  // The game runs as a user who may not write the program's folder.
  bool foreignUser = false;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

std::string RandomBytes(std::size_t n) {
  std::mt19937 rng(20240611);
  std::string bytes(n, '\0');
  for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
  return bytes;
}

const BadFile kCases[] = {
    {"OneMegabyteOfRandomBytes",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       std::string bytes = RandomBytes(kSizeLimit);
       copy.WriteIni(bytes);
       return bytes;
     },
     // A megabyte is no settings file: it reads as none, and the exit leaves
     // it as it was rather than rewrite a file it never understood.
     nullptr},
    {"TenThousandCharacterValue",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       std::string bytes = "[Data]\r\nX=1500" + std::string(9996, 'x') + "\r\nY=750\r\n";
       copy.WriteIni(bytes);
       return bytes;
     },
     [](const std::string&, const Written& w) -> std::optional<std::string> { return StoredPlace(w.x, w.y); }},
    {"NulBytes",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       using namespace std::string_literals;
       std::string bytes = "\0\0junk\0\r\n[Data]\r\nX=1500\0"s "2250\r\nY=750\r\n\0"s;
       copy.WriteIni(bytes);
       return bytes;
     },
     [](const std::string&, const Written& w) -> std::optional<std::string> {
       using namespace std::string_literals;
       return "\0\0junk\0\r\n"s + StoredPlace(w.x, w.y) + "\0"s;
     }},
    {"Utf8ByteOrderMark",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       const std::string bytes = kUtf8Mark + "[Data]\r\nX=1500\r\nY=3000";
       copy.WriteIni(bytes);
       return bytes;
     },
     // Read through the mark, and kept: the place goes where the section is.
     [](const std::string&, const Written& w) -> std::optional<std::string> {
       return kUtf8Mark + "[Data]\r\nX=" + w.x + "\r\nY=" + w.y;
     }},
    {"Utf16Text",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       std::string bytes = "\xFF\xFE";
       for (const char c : std::string("[Data]\r\nX=1500\r\nY=3000\r\n")) bytes += std::string{c, '\0'};
       copy.WriteIni(bytes);
       return bytes;
     },
     // No text of ours: it reads as no file, and nothing is added to it.
     nullptr},
    {"DirectoryInItsPlace",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       fs::create_directory(copy.IniPath());
       support::WriteBytes(copy.IniPath() / "inside", "left alone\n");
       return std::nullopt;
     },
     nullptr},
    {"FolderTheGameMayNotWrite",
     [](const ProgramCopy& copy) -> std::optional<std::string> {
       const std::string bytes = "[Data]\r\nX=1500\r\nY=750\r\n";
       copy.WriteIni(bytes);
       return bytes;
     },
     nullptr, true},
};

// Everything in a folder, its files' bytes included, for a before-and-after
// comparison.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    all[name] = e.is_directory() ? std::string("<folder>") : support::ReadBytes(e.path());
  }
  return all;
}

class BadSettings : public GameTest, public ::testing::WithParamInterface<BadFile> {
 protected:
  void TearDown() override {
    if (game_ && game_->Running()) {
      ADD_FAILURE() << "the game is still running";
    }
    GameTest::TearDown();
  }

  // The capture of the window once the plate has gone, or a failure.
  ::testing::AssertionResult PlateGone(const Rect& at, Capture& c) {
    const bool gone = WaitUntil([&] {
      c = X().Grab(at);
      return FirstFrameMismatches(c, kUnderPlate).empty();
    });
    if (gone) return ::testing::AssertionSuccess();
    c.SaveArtefact("plate-still-up");
    return ::testing::AssertionFailure() << "the plate is still up:" << FirstFrameMismatches(c, kUnderPlate);
  }

  // Right button on a bare corridor, then the menu's last item ("終了") by
  // the keyboard: Up from a menu with no item chosen yet wraps to the last.
  void ExitThroughTheMenu(const Rect& at) {
    const Capture now = X().Grab(at);
    const auto spot = OpenCorridorPixel(now);
    ASSERT_TRUE(spot) << "no bare corridor to press on";
    ASSERT_TRUE(X().MouseMove(at.x + spot->first, at.y + spot->second));
    ASSERT_TRUE(X().Click(3));
    ASSERT_TRUE(WaitForPopupMenu()) << "no popup menu opened";
    ASSERT_TRUE(X().Key("Up"));
    ASSERT_TRUE(X().Key("Return"));
  }
};

TEST_P(BadSettings, StartsPlaysAndLeavesThroughTheMenu) {
  const BadFile& c = GetParam();
  std::vector<std::string> wrapper;
  std::map<std::string, std::string> env;
  std::optional<support::ScratchDir> config;
  if (c.foreignUser) {
    if (geteuid() != 0) GTEST_SKIP() << "running the game as another user needs root; the tests run as uid " << geteuid();
    if (!fs::exists("/usr/bin/setpriv") && !fs::exists("/bin/setpriv"))
      GTEST_SKIP() << "no setpriv (util-linux) to run the game as another user";
    // The program's folder: readable and searchable by everyone, writable by
    // its owner (root) alone. The game's user has a configuration folder of
    // its own.
    fs::permissions(copy_.Folder(), fs::perms(0755));
    config.emplace("quibbet-config");
    ASSERT_EQ(chown(config->path().c_str(), support::kNobody, support::kNobody), 0);
    env["XDG_CONFIG_HOME"] = config->path().string();
    env["HOME"] = config->path().string();
    wrapper = {"setpriv", "--reuid=" + std::to_string(support::kNobody), "--regid=" + std::to_string(support::kNobody),
               "--clear-groups", "--"};
  }
  const std::optional<std::string> before = c.make(copy_);
  if (c.foreignUser) fs::permissions(copy_.IniPath(), fs::perms(0644));
  // Logs go to a folder of their own so the program's folder holds nothing
  // but what the test laid out and what the game does to it.
  support::ScratchDir logs("quibbet-logs");
  if (c.foreignUser) {
    ASSERT_EQ(chown(logs.path().c_str(), support::kNobody, support::kNobody), 0);
  }
  const auto folderBefore = Snapshot(copy_.Folder());

  ASSERT_NO_FATAL_FAILURE(StartGame({.env = env, .logDir = logs.path(), .wrapper = wrapper}));
  const WindowInfo w = Settled(XSession::Still::Client);

  const auto place = PlaceFrom(before);
  if (place) {
    EXPECT_EQ(w.geometry.x, (*place)[0]) << w;
    EXPECT_EQ(w.geometry.y, (*place)[1]) << w;
  } else {
    EXPECT_EQ(w.geometry.x, CentredLeft(X().ScreenWidth())) << w;
    EXPECT_EQ(w.geometry.y, CentredTop(X().WorkArea().height)) << w;
  }

  // It plays: the first frame, then Enter takes the plate away.
  Capture frame;
  ASSERT_TRUE(WaitUntil([&] {
    frame = X().Grab(w.geometry);
    return FirstFrameMismatches(frame, {0, 0, kSize, kSize}, kPlate).empty();
  })) << "the first frame differs:" << FirstFrameMismatches(frame, {0, 0, kSize, kSize}, kPlate);
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(PlateGone(w.geometry, frame));

  ASSERT_NO_FATAL_FAILURE(ExitThroughTheMenu(w.geometry));
  const auto status = game_->WaitForExit();
  ASSERT_TRUE(status) << "the game did not end after 終了";
  EXPECT_TRUE(status->Ok()) << Describe(*status);

  const Written written{std::to_string(w.geometry.x * kTwipsPerPixel), std::to_string(w.geometry.y * kTwipsPerPixel)};
  auto folderAfter = Snapshot(copy_.Folder());
  const std::string ini = copy_.IniPath().filename().string();
  if (c.after && before) {
    ASSERT_TRUE(folderAfter.count(ini)) << "the INI file is gone";
    const std::optional<std::string> expected = c.after(*before, written);
    EXPECT_TRUE(folderAfter[ini] == *expected) << "the INI file is not what a write of X=" << written.x
                                               << " and Y=" << written.y << " makes of it ("
                                               << folderAfter[ini].size() << " bytes, " << expected->size()
                                               << " expected)";
    folderAfter[ini] = folderBefore.at(ini);
  }
  // Everything else in the program's folder is as it was, byte for byte: no
  // file the game could not write is damaged, and no temporary file is left.
  EXPECT_TRUE(folderAfter == folderBefore) << "the program's folder changed";
  for (const auto& [name, bytes] : folderAfter) {
    if (!folderBefore.count(name)) ADD_FAILURE() << "new in the program's folder: " << name;
  }

  if (config) {
    // The place went to the user's configuration folder instead.
    const fs::path kept = config->path() / "quibbet" / ini;
    ASSERT_TRUE(fs::exists(kept)) << "nothing was written to $XDG_CONFIG_HOME";
    EXPECT_EQ(support::ReadBytes(kept), StoredPlace(written.x, written.y));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadSettings, ::testing::ValuesIn(kCases), support::CaseName{});

}  // namespace
