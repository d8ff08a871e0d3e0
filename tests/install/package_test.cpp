// The Debian package as a user gets it: unpacked into a scratch root, its
// installed program started on a private X server, played, and left through
// its menu, which stores the place in the user's configuration folder since
// the installed program's folder is not the user's to write.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "game_frame.h"
#include "quibbet_version.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using namespace e2e::game;

// The package unpacked as dpkg would lay it out, minus its maintainer scripts
// (it has none).
class Unpacked {
 public:
  Unpacked() : root_("quibbet-root") {
    fs::permissions(root_.path(), fs::perms(0755));
    LaunchOptions how;
    how.argv = {"dpkg-deb", "-x", QUIBBET_DEB, root_.path().string()};
    how.stderrPath = root_.path() / ".unpack-errors";
    Process unpack(how);
    const auto status = unpack.WaitForExit(60s);
    ok_ = status && status->Ok();
    errors_ = unpack.Stderr();
    fs::remove(how.stderrPath);
  }
  bool Ok() const { return ok_; }
  const std::string& Errors() const { return errors_; }
  fs::path Program() const { return root_.path() / "usr/games/quibbet"; }
  const fs::path& Root() const { return root_.path(); }

 private:
  support::ScratchDir root_;
  bool ok_ = false;
  std::string errors_;
};

TEST(Package, TheInstalledProgramAnswersItsVersion) {
  Unpacked root;
  ASSERT_TRUE(root.Ok()) << root.Errors();
  support::ScratchDir logs("quibbet-logs");
  LaunchOptions how;
  how.argv = {root.Program().string(), "--version"};
  how.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  how.stdoutPath = logs.path() / "stdout";
  Process p(how);
  const auto status = p.WaitForExit();
  ASSERT_TRUE(status && status->Ok()) << p.Output();
  EXPECT_EQ(p.Stdout(), "quibbet " QUIBBET_VERSION "\n");
}

class InstalledGame : public XSessionTest {};

TEST_F(InstalledGame, StartsPlaysAndStoresItsPlaceInTheConfigurationFolder) {
  Unpacked root;
  ASSERT_TRUE(root.Ok()) << root.Errors();

  // The program's folder must not be the user's to write, as an installed
  // one is not: as root the game runs as nobody, otherwise the folder loses
  // its write bits.
  support::ScratchDir config("quibbet-config"), logs("quibbet-logs");
  std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (config.path() / "config").string()},
                                         {"HOME", config.path().string()}};
  std::vector<std::string> wrapper;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(config.path().c_str(), support::kNobody, support::kNobody), 0);
    ASSERT_EQ(chown(logs.path().c_str(), support::kNobody, support::kNobody), 0);
    wrapper = {"setpriv", "--reuid=" + std::to_string(support::kNobody), "--regid=" + std::to_string(support::kNobody),
               "--clear-groups", "--"};
  } else {
    fs::permissions(root.Program().parent_path(), fs::perms(0555));
  }

  auto game = X().Launch(root.Program(), logs.path(), env, {}, wrapper);
  const auto id = X().WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  ASSERT_TRUE(id) << "no window \"Form1\" appeared\n" << game->Output();
  WindowInfo w;
  ASSERT_TRUE(WaitUntil([&] {
    w = X().Describe(*id);
    return w.geometry.width == kSize && w.geometry.height == kSize;
  })) << w;
  w = X().WaitUntilStill(*id);
  EXPECT_EQ(w.geometry.x, CentredLeft(X().ScreenWidth())) << w;
  EXPECT_EQ(w.geometry.y, CentredTop(X().WorkArea().height)) << w;

  // It plays: the first frame under the plate, then Enter takes the plate away.
  Capture c;
  ASSERT_TRUE(WaitUntil([&] {
    c = X().Grab(w.geometry);
    return FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate).empty() &&
           !FirstFrameMismatches(c, kUnderPlate).empty();
  })) << "no first frame under the plate:" << FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate)
      << game->Output();
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_TRUE(WaitUntil([&] {
    c = X().Grab(w.geometry);
    return FirstFrameMismatches(c, kUnderPlate).empty();
  })) << "the plate is still up:" << FirstFrameMismatches(c, kUnderPlate);

  // Its menu's last item, 終了, by the keyboard.
  const auto spot = OpenCorridorPixel(X().Grab(w.geometry));
  ASSERT_TRUE(spot) << "no bare corridor to press on";
  ASSERT_TRUE(X().MouseMove(w.geometry.x + spot->first, w.geometry.y + spot->second));
  ASSERT_TRUE(X().Click(3));
  ASSERT_TRUE(WaitUntil([&] {
    for (WindowId m : X().FindWindows({.title = "quibbet", .pid = game->Pid()}))
      if (X().Describe(m).overrideRedirect) return true;
    return false;
  })) << "no popup menu opened";
  ASSERT_TRUE(X().Key("Up"));
  ASSERT_TRUE(X().Key("Return"));
  const auto status = game->WaitForExit();
  ASSERT_TRUE(status) << "the game did not end after 終了";
  EXPECT_TRUE(status->Ok()) << Describe(*status) << game->Output();

  const fs::path kept = config.path() / "config/quibbet/quibbet.ini";
  ASSERT_TRUE(fs::exists(kept)) << "nothing was stored in $XDG_CONFIG_HOME";
  EXPECT_EQ(support::ReadBytes(kept), "[Data]\r\nX=" + std::to_string(w.geometry.x * kTwipsPerPixel) + "\r\nY=" +
                                std::to_string(w.geometry.y * kTwipsPerPixel) + "\r\n");
  EXPECT_FALSE(fs::exists(root.Program().parent_path() / "quibbet.ini")) << "written beside the installed program";
  if (geteuid() != 0) fs::permissions(root.Program().parent_path(), fs::perms(0755));
}

}  // namespace
