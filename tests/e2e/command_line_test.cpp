// The program's command line, against the real binary: what it answers
// without a display, and where -geometry and the toolkit's -display put the
// window on a real X server.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"
#include "quibbet_version.h"
#include "support/files.h"

namespace {

using namespace e2e;
using namespace e2e::game;

// The newline that ends a line is dropped and makes no extra entry: "a\nb\n" gives two lines, and
// empty text gives none, so callers check the size before they index.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Searching backwards from position 0 leaves the start as the one place a match can be, so a later
// occurrence does not count.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// ------------------------------------------------------------ no display

struct Answer {
  const char* name;
  std::vector<std::string> args;
  // The expected exit status, which also picks the stream: for 0 standard error must be empty, for
  // 2 standard output must be.
  int code;
  // For 0: the whole of standard output, or with `usage` its help text.
  // For 2: the first line of standard error, which the usage follows.
  std::string said;
  // Defaulted so that a row can leave it off; where it is true, `said` is not compared.
  bool usage = false;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type. The
// quotes keep an empty argument visible: GeometryEmpty prints '-geometry' ''.
void PrintTo(const Answer& a, std::ostream* os) {
  *os << a.name << ":";
  for (const auto& arg : a.args) *os << " '" << arg << "'";
}

// The value is quoted back unchanged, so an empty one is expected as ''.
std::string BadGeometry(const std::string& g) {
  return "quibbet: Bad geometry '" + g + "': expected [WxH]{+-}X{+-}Y.";
}

// Each name becomes part of a test's name, so it must be unique and hold no spaces or punctuation.
// In GeometryBeyondX11, 32768 is one more than 32767, the largest value of X11's signed 16-bit
// coordinates.
const Answer kAnswers[] = {
    {"Help", {"--help"}, 0, "", true},
    {"ShortHelp", {"-h"}, 0, "", true},
    {"HelpBeforeAGeometry", {"-geometry", "+1+2", "--help"}, 0, "", true},
    {"Version", {"--version"}, 0, "quibbet " QUIBBET_VERSION "\n"},
    {"ShortVersion", {"-v"}, 0, "quibbet " QUIBBET_VERSION "\n"},
    {"UnknownOption", {"--frobnicate"}, 2, "quibbet: Unknown option 'frobnicate'."},
    {"UnknownSingleDash", {"-frobnicate"}, 2, "quibbet: Unknown option 'frobnicate'."},
    {"ShortOptionsDoNotCombine", {"-hv"}, 2, "quibbet: Unknown option 'hv'."},
    {"StrayArgument", {"maze"}, 2, "quibbet: Unexpected argument 'maze'."},
    {"GeometryWithoutValue", {"-geometry"}, 2, "quibbet: Missing value after '-geometry'."},
    {"GeometryOneOffset", {"-geometry", "+10"}, 2, BadGeometry("+10")},
    {"GeometryUnsigned", {"-geometry", "10+10"}, 2, BadGeometry("10+10")},
    {"GeometryNotNumbers", {"--geometry", "+x+y"}, 2, BadGeometry("+x+y")},
    {"GeometryTrailing", {"--geometry=+1+2px"}, 2, BadGeometry("+1+2px")},
    {"GeometryBeyondX11", {"-geometry", "+32768+0"}, 2, BadGeometry("+32768+0")},
    {"GeometryEmpty", {"-geometry", ""}, 2, BadGeometry("")},
    {"GeometryHalfASize", {"-geometry", "32x+1+2"}, 2, BadGeometry("32x+1+2")},
};

class Answers : public ::testing::TestWithParam<Answer> {};

// With no display at all: the answers come before the toolkit would need one.
TEST_P(Answers, ComeWithoutADisplay) {
  const Answer& a = GetParam();
  support::ScratchDir dir("quibbet-cli");
  LaunchOptions how;
  // The help is expected to repeat this same path in its usage line, so the check below reads it
  // back from argv[0].
  how.argv = {ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET).string()};
  how.argv.insert(how.argv.end(), a.args.begin(), a.args.end());
  how.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  // Each stream gets a file of its own, so that text on the wrong one is noticed.
  how.stdoutPath = dir.path() / "stdout";
  how.stderrPath = dir.path() / "stderr";
  how.workingDir = dir.path();
  Process p(how);
  const auto status = p.WaitForExit();
  ASSERT_TRUE(status) << "still running";
  // This comes before the code is compared, because a program ended by a signal has no exit status
  // to compare.
  ASSERT_TRUE(status->exited) << Describe(*status) << "\n" << p.Output();
  EXPECT_EQ(status->code, a.code) << p.Output();

  if (a.code == 0) {
    EXPECT_EQ(p.Stderr(), "");
    if (!a.usage) {
      EXPECT_EQ(p.Stdout(), a.said);
      return;
    }
    const auto lines = Lines(p.Stdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Usage: " + how.argv[0] + " [options]");
    // The trailing " <" asks for a value's placeholder after the option, so a help text that lists
    // --geometry without one fails.
    for (const char* option : {"-h, --help", "-v, --version", "--geometry <", "--display <", "--platform <"})
      EXPECT_NE(p.Stdout().find(option), std::string::npos) << "the help lacks " << option << ":\n" << p.Stdout();
    return;
  }
  EXPECT_EQ(p.Stdout(), "");
  const auto lines = Lines(p.Stderr());
  // Fatal, because both lines[0] and lines[1] are read next.
  ASSERT_GE(lines.size(), 2u) << p.Stderr();
  EXPECT_EQ(lines[0], a.said);
  EXPECT_TRUE(StartsWith(lines[1], "Usage: ")) << p.Stderr();
  EXPECT_NE(p.Stderr().find("--geometry <"), std::string::npos) << p.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Lines, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ on a display

// A stored place, so that a place given for the run is seen to win over it.
constexpr int kStoredX = 300, kStoredY = 200;
// The settings file holds twips and has CRLF line ends. The test compares it byte for byte, so the
// text must be just what the game is given.
const std::string kStoredIni = "[Data]\r\nX=" + std::to_string(kStoredX * kTwipsPerPixel) + "\r\nY=" +
                               std::to_string(kStoredY * kTwipsPerPixel) + "\r\n";

// The expected place is a pair of functions because the screen's size is known only once the
// session runs. Lambdas without captures convert to these plain pointers.
struct Geometry {
  const char* name;
  std::vector<std::string> args;
  // The expected left and top from the screen's width and height.
  int (*x)(int w);
  int (*y)(int h);
};

void PrintTo(const Geometry& g, std::ostream* os) {
  *os << g.name << ":";
  for (const auto& arg : g.args) *os << " '" << arg << "'";
}

const Geometry kGeometries[] = {
    {"Offsets", {"-geometry", "+100+50"}, [](int) { return 100; }, [](int) { return 50; }},
    {"DoubleDashJoined", {"--geometry=+7+9"}, [](int) { return 7; }, [](int) { return 9; }},
    {"Joined", {"-geometry=+11+13"}, [](int) { return 11; }, [](int) { return 13; }},
    {"DoubleDash", {"--geometry", "+15+17"}, [](int) { return 15; }, [](int) { return 17; }},
    {"SizeIsLeftAside", {"-geometry", "64x48+20+30"}, [](int) { return 20; }, [](int) { return 30; }},
    {"FromTheBottomRight", {"-geometry", "-0-0"}, [](int w) { return w - kSize; }, [](int h) { return h - kSize; }},
    {"FromTheRight", {"-geometry", "-10+5"}, [](int w) { return w - kSize - 10; }, [](int) { return 5; }},
    {"SizeAloneKeepsTheStoredPlace", {"-geometry", "=32x32"}, [](int) { return kStoredX; },
     [](int) { return kStoredY; }},
};

// GameTest already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class Placed : public GameTest, public ::testing::WithParamInterface<Geometry> {};

TEST_P(Placed, TheWindowStandsWhereTheCommandLineSays) {
  // Written before the start, so that the game has a stored place to read.
  copy_.WriteIni(kStoredIni);
  // A fatal failure inside a helper only returns from the helper; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(StartGame({.args = GetParam().args}));
  const WindowInfo w = Settled();
  EXPECT_EQ(w.geometry.x, GetParam().x(X().ScreenWidth())) << w;
  EXPECT_EQ(w.geometry.y, GetParam().y(X().ScreenHeight())) << w;
  EXPECT_EQ(copy_.ReadIni(), kStoredIni) << "start-up changed the stored place";
}

INSTANTIATE_TEST_SUITE_P(Geometries, Placed, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return std::string(info.param.name); });

// The toolkit's own options pick the server and the platform; the game's
// window and its global keys both follow them, not $DISPLAY. Each option the
// help lists works in every spelling: one dash or two, the value after a
// space or after "=".
struct ToolkitCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> args;  // "DISPLAY" in one stands for the session's display
};

const ToolkitCase kToolkitCases[] = {
    {"Display", {{"DISPLAY", ""}}, {"-display", "DISPLAY"}},
    {"DoubleDashDisplay", {{"DISPLAY", ""}}, {"--display", "DISPLAY"}},
    {"DisplayJoined", {{"DISPLAY", ""}}, {"-display=DISPLAY"}},
    {"DoubleDashDisplayJoined", {{"DISPLAY", ""}}, {"--display=DISPLAY"}},
    // The command line's display wins over the environment's.
    {"DisplayOverTheEnvironment", {{"DISPLAY", ":99"}}, {"--display=DISPLAY"}},
    {"PlatformOverTheEnvironment", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}},
    {"DoubleDashPlatform", {{"QT_QPA_PLATFORM", "offscreen"}}, {"--platform", "xcb"}},
    {"PlatformJoined", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform=xcb"}},
    {"DoubleDashPlatformJoined", {{"QT_QPA_PLATFORM", "offscreen"}}, {"--platform=xcb"}},
};

void PrintTo(const ToolkitCase& c, std::ostream* os) {
  *os << c.name << ":";
  for (const auto& arg : c.args) *os << " '" << arg << "'";
}

class ToolkitOptions : public GameTest, public ::testing::WithParamInterface<ToolkitCase> {};

TEST_P(ToolkitOptions, ChooseWhereTheWindowAndTheKeysAre) {
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args)
    if (const auto at = a.find("DISPLAY"); at != std::string::npos) a.replace(at, 7, X().DisplayName());
  ASSERT_NO_FATAL_FAILURE(StartGame({.env = GetParam().env, .args = args}));
  const WindowInfo w = Settled();
  Capture c;
  ASSERT_TRUE(WaitUntil([&] {
    c = X().Grab(w.geometry);
    return FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate).empty();
  })) << "the first frame differs:" << FirstFrameMismatches(c, {0, 0, kSize, kSize}, kPlate);

  FocusWindow elsewhere(X(), {X().ScreenWidth() - 320, X().ScreenHeight() - 220, 300, 200});
  ASSERT_TRUE(elsewhere.TakeFocus());
  ASSERT_TRUE(X().Key("Return"));
  EXPECT_TRUE(elsewhere.WaitForKey("Return", true));
  const bool gone = WaitUntil([&] {
    c = X().Grab(w.geometry);
    return FirstFrameMismatches(c, kUnderPlate).empty();
  });
  EXPECT_TRUE(gone) << "Enter with the focus elsewhere did not start the play:" << FirstFrameMismatches(c, kUnderPlate);
}

INSTANTIATE_TEST_SUITE_P(Options, ToolkitOptions, ::testing::ValuesIn(kToolkitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A platform the toolkit does not have is a bad value like any other: one
// line that names it and where it was named, status 2, and no abort with the
// toolkit's advice to reinstall. The display is there, so that only the
// platform can be wrong. Named by the environment, it is no mistake on the
// command line: the same line, and the status of a failed start.
struct PlatformCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  const char* namedBy;
  int code;
};

void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

const PlatformCase kUnknownPlatforms[] = {
    {"Separate", {"-platform", "nosuch"}, {}, "(-platform)", 2},
    {"DoubleDash", {"--platform", "nosuch"}, {}, "(--platform)", 2},
    {"Joined", {"-platform=nosuch"}, {}, "(-platform)", 2},
    {"DoubleDashJoined", {"--platform=nosuch"}, {}, "(--platform)", 2},
    {"OverAKnownOneInTheEnvironment", {"--platform=nosuch"}, {{"QT_QPA_PLATFORM", "xcb"}}, "(--platform)", 2},
    {"InTheEnvironment", {}, {{"QT_QPA_PLATFORM", "nosuch"}}, "(QT_QPA_PLATFORM)", 1},
};

class UnknownPlatform : public XSessionTest, public ::testing::WithParamInterface<PlatformCase> {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = false}; }
};

TEST_P(UnknownPlatform, IsOneLine) {
  const PlatformCase& c = GetParam();
  support::ScratchDir dir("quibbet-cli");
  LaunchOptions how;
  how.argv = {ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET).string()};
  how.argv.insert(how.argv.end(), c.args.begin(), c.args.end());
  how.env = X().Env();
  how.env["XDG_RUNTIME_DIR"] = dir.path().string();
  how.unsetEnv = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  for (const auto& [name, value] : c.env) how.env[name] = value;
  how.stdoutPath = dir.path() / "stdout";
  how.stderrPath = dir.path() / "stderr";
  how.workingDir = dir.path();
  Process p(how);
  const auto status = p.WaitForExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(status->exited && status->code == c.code) << Describe(*status) << "\n" << p.Output();
  EXPECT_EQ(p.Stdout(), "");
  const auto lines = Lines(p.Stderr());
  ASSERT_EQ(lines.size(), 1u) << p.Stderr();
  EXPECT_TRUE(StartsWith(lines[0], "quibbet: unknown platform 'nosuch' ")) << lines[0];
  EXPECT_NE(lines[0].find(c.namedBy), std::string::npos) << lines[0];
  // What there is to choose from instead.
  EXPECT_NE(lines[0].find("xcb"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Spellings, UnknownPlatform, ::testing::ValuesIn(kUnknownPlatforms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
