// Where the game keeps its place, seen from outside: a settings file the user
// protected is never replaced, whoever runs the game and whatever the folder
// allows; without /proc to tell the game its folder it uses the
// configuration folder; a home that is missing is never made; a program
// replaced while it runs keeps the file of the name it started with.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "e2e.h"
#include "game_test.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace {

using namespace e2e;
using namespace e2e::game;
namespace fs = std::filesystem;

const std::string kStored = "[Data]\r\nX=1500\r\nY=750\r\n";

std::string StoredPlace(const Rect& r) {
  return "[Data]\r\nX=" + std::to_string(r.x * kTwipsPerPixel) + "\r\nY=" + std::to_string(r.y * kTwipsPerPixel) +
         "\r\n";
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    all[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                : e.is_regular_file() ? support::ReadBytes(e.path())
                                      : "<other>";
  }
  return all;
}

class SettingsFolder : public GameTest {
 protected:
  // A folder of the user's own: its configuration home, its logs.
  fs::path OwnFolder(support::ScratchDir& dir, uid_t uid) {
    if (::chown(dir.path().c_str(), uid, uid) != 0) ADD_FAILURE() << "chown " << dir.path();
    return dir.path();
  }

  static std::vector<std::string> As(uid_t uid) {
    if (uid == 0) return {};
    return {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid), "--clear-groups", "--"};
  }

  // Moves the window away from where it started, ends the game as a session
  // end does, and returns the place it had.
  Rect MoveAndEnd() {
    Rect at{};
    [&] {
      ASSERT_TRUE(X().Xdotool({"windowmove", std::to_string(window_), "300", "200"}));
      ASSERT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry.x == 300; }));
      at = Settled().geometry;
      ASSERT_TRUE(X().Ping(window_));
      ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
      EXPECT_TRUE(EndsCleanly());
    }();
    return at;
  }
};

// ---------------------------------------------------------------- protected files

struct Guarded {
  const char* name;
  bool asRoot;
  enum { ReadOnly, LinkToReadOnly, LinkToRootsFile } kind;
};

class ProtectedSettings : public SettingsFolder, public ::testing::WithParamInterface<std::tuple<Guarded, mode_t>> {};

TEST_P(ProtectedSettings, AreLeftAsTheyWere) {
  const auto& [c, folderMode] = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "a second user and files of root's need root to lay out";
  const uid_t uid = c.asRoot ? 0 : support::kNobody;
  // The real file, beside the program or in a folder of its own behind a link;
  // both folders are root's, with the mode of the case.
  support::ScratchDir elsewhere("quibbet-elsewhere");
  const fs::path real = c.kind == Guarded::ReadOnly ? copy_.IniPath() : elsewhere.path() / "settings.ini";
  support::WriteBytes(real, kStored);
  const uid_t owner = c.kind == Guarded::LinkToRootsFile ? 0 : uid;
  ASSERT_EQ(::chown(real.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(real.c_str(), c.kind == Guarded::LinkToRootsFile ? 0644 : 0444), 0);
  if (c.kind != Guarded::ReadOnly) fs::create_symlink(real, copy_.IniPath());
  for (const fs::path& folder : {copy_.Folder(), elsewhere.path()}) ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
  struct stat was;
  ASSERT_EQ(::stat(real.c_str(), &was), 0);
  const auto before = Snapshot(copy_.Folder());
  const auto beforeElsewhere = Snapshot(elsewhere.path());

  support::ScratchDir home("quibbet-home"), logs("quibbet-logs");
  const std::map<std::string, std::string> env{{"HOME", OwnFolder(home, uid).string()},
                                               {"XDG_CONFIG_HOME", (home.path() / ".config").string()}};
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = env, .logDir = OwnFolder(logs, uid), .wrapper = As(uid)}));
  EXPECT_EQ(Settled().geometry.x, 100) << "the stored place was not read";
  const Rect at = MoveAndEnd();

  struct stat is;
  ASSERT_EQ(::stat(real.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
  EXPECT_EQ(is.st_uid, was.st_uid);
  EXPECT_EQ(is.st_mode, was.st_mode);
  EXPECT_EQ(support::ReadBytes(real), kStored);
  EXPECT_TRUE(Snapshot(copy_.Folder()) == before) << "the program's folder changed";
  EXPECT_TRUE(Snapshot(elsewhere.path()) == beforeElsewhere) << "the linked file's folder changed";
  // A folder the user may write holds the settings, and the write there
  // fails; an installed copy's settings live in the user's own folder.
  const fs::path own = home.path() / ".config" / "quibbet" / "quibbet.ini";
  const bool installed = !c.asRoot && !(folderMode & 02);
  EXPECT_EQ(fs::exists(own), installed);
  if (installed) {
    EXPECT_EQ(support::ReadBytes(own), StoredPlace(at));
  }
}

const Guarded kGuarded[] = {
    {"RootsReadOnlyFile", true, Guarded::ReadOnly},
    {"RootsLinkToAReadOnlyFile", true, Guarded::LinkToReadOnly},
    {"UsersReadOnlyFile", false, Guarded::ReadOnly},
    {"UsersLinkToAReadOnlyFile", false, Guarded::LinkToReadOnly},
    {"UsersLinkToRootsFile", false, Guarded::LinkToRootsFile},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ProtectedSettings,
                         ::testing::Combine(::testing::ValuesIn(kGuarded), ::testing::Values(0755, 0777, 01777)),
                         [](const auto& info) {
                           return support::InFolderName(std::get<0>(info.param).name,
                                                        static_cast<unsigned>(std::get<1>(info.param)));
                         });

// ---------------------------------------------------------------- a place that cannot be saved

// A place the exit cannot save is lost, but not without a word: one line on
// standard error names the file and says why.
struct Unsaved {
  const char* name;
  enum { LinkIntoAFolderItMayNotWrite, LockHeldByAnother } kind;
  const char* why;  // what the line says of the reason
};
void PrintTo(const Unsaved& c, std::ostream* os) { *os << c.name; }

class UnsavedPlace : public SettingsFolder, public ::testing::WithParamInterface<Unsaved> {};

TEST_P(UnsavedPlace, IsToldOnOneLineOfStandardError) {
  const Unsaved& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "a folder the game may not write needs root to lay out";
  support::ScratchDir elsewhere("quibbet-elsewhere"), logs("quibbet-logs");
  std::vector<std::string> wrapper;
  if (c.kind == Unsaved::LinkIntoAFolderItMayNotWrite) {
    // The game's own folder is the user's; its file, the user's to write
    // too, lies in a folder of root's, behind a link.
    const fs::path real = elsewhere.path() / "settings.ini";
    support::WriteBytes(real, kStored);
    ASSERT_EQ(::chown(real.c_str(), support::kNobody, support::kNobody), 0);
    ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
    fs::create_symlink(real, copy_.IniPath());
    ASSERT_EQ(::chown(copy_.Folder().c_str(), support::kNobody, support::kNobody), 0);
    wrapper = As(support::kNobody);
  } else {
    copy_.WriteIni(kStored);
  }
  ASSERT_NO_FATAL_FAILURE(StartGame({.logDir = OwnFolder(logs, wrapper.empty() ? 0 : support::kNobody),
                                     .wrapper = wrapper}));
  ASSERT_TRUE(X().Xdotool({"windowmove", std::to_string(window_), "300", "200"}));
  ASSERT_TRUE(WaitUntil([&] { return X().Describe(window_).geometry.x == 300; }));
  ASSERT_TRUE(X().Ping(window_));
  // Another process holds the file's lock, and keeps it past the game's
  // patience.
  const int held = c.kind == Unsaved::LockHeldByAnother ? ::open(copy_.IniPath().c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (c.kind == Unsaved::LockHeldByAnother) {
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
  }
  ASSERT_EQ(::kill(game_->Pid(), SIGTERM), 0);
  const auto status = game_->WaitForExit(30s);
  if (held >= 0) ::close(held);
  ASSERT_TRUE(status) << "the game did not end";
  EXPECT_TRUE(status->Ok()) << Describe(*status);

  EXPECT_EQ(support::ReadBytes(copy_.IniPath()), kStored);
  const std::string said = game_->Stderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("quibbet: ", 0), 0u) << said;
  EXPECT_NE(said.find(copy_.IniPath().string()), std::string::npos) << said;
  EXPECT_NE(said.find(c.why), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, UnsavedPlace,
    ::testing::Values(Unsaved{"LinkIntoAFolderItMayNotWrite", Unsaved::LinkIntoAFolderItMayNotWrite, "Permission denied"},
                      Unsaved{"LockHeldByAnother", Unsaved::LockHeldByAnother, "lock"}),
    support::CaseName{});

// ---------------------------------------------------------------- where the file goes

// The program replaced while it runs, as an upgrade does, or removed: the
// settings file keeps the name the program had when it started. Started
// with -geometry, the game reads no file at the start, so the exit is the
// first to ask for the name.
struct Replaced {
  const char* name;
  const char* shell;  // run in the program's folder
};
void PrintTo(const Replaced& c, std::ostream* os) { *os << c.name; }

class ReplacedProgram : public SettingsFolder, public ::testing::WithParamInterface<Replaced> {};

TEST_P(ReplacedProgram, KeepsTheSettingsFileItsNameWhenItStarted) {
  ASSERT_NO_FATAL_FAILURE(StartGame({.args = {"-geometry", "+100+50"}}));
  EXPECT_EQ(Settled().geometry.x, 100);
  LaunchOptions how;
  how.argv = {"sh", "-c", GetParam().shell};
  how.workingDir = copy_.Folder();
  Process replace(how);
  const auto done = replace.WaitForExit();
  ASSERT_TRUE(done && done->Ok()) << replace.Output();
  const Rect at = MoveAndEnd();
  const auto names = support::Names(copy_.Folder());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "quibbet (deleted).ini") == names.end());
  EXPECT_EQ(copy_.ReadIni(), StoredPlace(at));
}

INSTANTIATE_TEST_SUITE_P(
    Upgrades, ReplacedProgram,
    ::testing::Values(Replaced{"MovedOver", "cp quibbet .new && mv -f .new quibbet"},
                      Replaced{"Removed", "rm quibbet"}),
    support::CaseName{});


// A mount namespace of the game's own, with an empty /proc over the real one:
// the game cannot find its executable. The namespace keeps the propagation
// it was made with, since a chroot's / is no mount point whose propagation
// could be changed; the /proc mount is made private first, so the empty one
// never shows outside. As a user, a user namespace comes with it (and its
// copies of the mounts can pass nothing back).
std::vector<std::string> WithoutProc() {
  std::vector<std::string> wrapper = {"unshare", "--mount", "--propagation", "unchanged"};
  if (::geteuid() != 0) wrapper.insert(wrapper.begin() + 1, {"--user", "--map-root-user"});
  wrapper.insert(wrapper.end(), {"--", "sh", "-c",
                                 "mount --make-rprivate /proc && mount -t tmpfs quibbet-no-proc /proc && "
                                 "exec \"$0\" \"$@\""});
  return wrapper;
}

TEST_F(SettingsFolder, WithoutProcTheConfigFolderHoldsThePlace) {
  // Whether this machine lets the test have the namespace at all.
  {
    LaunchOptions probe;
    probe.argv = WithoutProc();
    probe.argv.push_back("true");
    probe.stderrPath = copy_.LogPath("probe.stderr");
    Process p(probe);
    const auto status = p.WaitForExit();
    if (!status || !status->Ok())
      GTEST_SKIP() << "no mount namespace with an empty /proc here: " << p.Stderr();
  }
  support::ScratchDir config("quibbet-config");
  const bool rootHadOne = fs::exists("/quibbet.ini");
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = {{"XDG_CONFIG_HOME", config.path().string()}}, .wrapper = WithoutProc()}));
  const Rect at = MoveAndEnd();
  EXPECT_EQ(support::ReadBytes(config.path() / "quibbet" / "quibbet.ini"), StoredPlace(at));
  EXPECT_FALSE(copy_.IniExists()) << "a file beside a program that cannot know its folder";
  EXPECT_EQ(fs::exists("/quibbet.ini"), rootHadOne) << "a file at the root of the file system";
}

TEST_F(SettingsFolder, AMissingHomeIsNeverMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the game as another user needs root";
  // An installed copy: a folder its user may not write.
  ASSERT_EQ(::chmod(copy_.Folder().c_str(), 0755), 0);
  support::ScratchDir base("quibbet-base"), logs("quibbet-logs");
  ASSERT_EQ(::chmod(base.path().c_str(), 0777), 0);
  const fs::path home = base.path() / "gone";
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}},
                                     .logDir = OwnFolder(logs, support::kNobody),
                                     .wrapper = As(support::kNobody)}));
  MoveAndEnd();
  EXPECT_FALSE(fs::exists(home)) << "the game made the missing home";
  EXPECT_FALSE(copy_.IniExists());
}

}  // namespace
