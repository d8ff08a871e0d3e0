// The copy `cmake --install` lays out, run by root: it keeps its place in the
// configuration folder and writes nothing beside itself, though root may
// write there; the same tree copied elsewhere is no installed copy and keeps
// its place beside itself, as a copy in a folder of its own does.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <signal.h>
#include <string>
#include <vector>

#include "e2e.h"
#include "game.h"
#include "support/cases.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using namespace e2e::game;

struct InstalledRun {
  const char* name;
  bool copied;  // the installed tree copied to a folder of its own first
};
void PrintTo(const InstalledRun& r, std::ostream* os) { *os << r.name; }

class InstalledAsRoot : public XSessionTest, public ::testing::WithParamInterface<InstalledRun> {};

TEST_P(InstalledAsRoot, KeepsThePlaceInTheConfigurationFolderAndACopyBesideItself) {
  const InstalledRun& r = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "the case is root's; the tests run as uid " << ::geteuid();
  support::ScratchDir copy("quibbet-copy"), config("quibbet-config"), logs("quibbet-logs");
  fs::path prefix = QUIBBET_INSTALLED;
  if (r.copied) {
    fs::copy(prefix, copy.path() / "tree", fs::copy_options::recursive);
    prefix = copy.path() / "tree";
  }
  const fs::path games = prefix / "games";
  const fs::path beside = games / "quibbet.ini", user = config.path() / "quibbet" / "quibbet.ini";
  fs::remove(beside);

  auto game = X().Launch(games / "quibbet", logs.path(), {{"XDG_CONFIG_HOME", config.path().string()}});
  const auto id = X().WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  ASSERT_TRUE(id) << "no window \"Form1\" appeared\n" << game->Output();
  ASSERT_TRUE(X().Xdotool({"windowmove", std::to_string(*id), "300", "200"}));
  ASSERT_TRUE(WaitUntil([&] { return X().WaitUntilStill(*id).geometry.x == 300; })) << X().Describe(*id);
  ASSERT_TRUE(X().Ping(*id)) << "the game did not answer";
  ASSERT_EQ(::kill(game->Pid(), SIGTERM), 0);
  const auto status = game->WaitForExit();
  ASSERT_TRUE(status && status->Ok()) << (status ? Describe(*status) : "still running") << game->Output();

  const std::string place = "[Data]\r\nX=" + std::to_string(300 * kTwipsPerPixel) + "\r\nY=" +
                            std::to_string(200 * kTwipsPerPixel) + "\r\n";
  EXPECT_EQ(fs::exists(beside), r.copied) << "beside the program: " << support::ReadBytes(beside);
  EXPECT_EQ(fs::exists(user), !r.copied);
  EXPECT_EQ(support::ReadBytes(r.copied ? beside : user), place);
  fs::remove(beside);
}

const InstalledRun kRuns[] = {{"WhereItWasInstalled", false}, {"CopiedElsewhere", true}};

INSTANTIATE_TEST_SUITE_P(Trees, InstalledAsRoot, ::testing::ValuesIn(kRuns), support::CaseName{});

}  // namespace
