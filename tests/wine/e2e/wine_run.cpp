/*
 * Starts Windows programs through wine-run and finds their windows on the X display of a Wine run
 * that is already on. The constructor reads the display from the run's session file and attaches
 * an XSession to it, which then does the launching, the window search and the waiting.
 */
#include "wine_run.h"

#include <cstdlib>
#include <sstream>

#include "fail.h"
#include "support/files.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string Required(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset, so it never becomes an empty path.
  if (!value || !*value) Fail(std::string(name) + " is not set: run the test through CTest in the Windows build");
  return value;
}

// QUIBBET_WINE_DISPLAY from the session file wine-env.sh writes.
std::string SessionDisplay(const fs::path& dir) {
  std::istringstream session(support::ReadBytes(dir / "session"));
  std::string line;
  const std::string key = "QUIBBET_WINE_DISPLAY=";
  // The first line that starts with the key wins: "QUIBBET_WINE_DISPLAY=:7" gives ":7".
  while (std::getline(session, line))
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  Fail("no Wine run is on in " + dir.string() + " (tests/wine/wine-env.sh start)");
}

}  // namespace

fs::path BuiltProgram(const std::string& name) {
  const fs::path path = Required(name.c_str());
  if (!fs::exists(path)) Fail(name + " names " + path.string() + ", which is not there: build it first");
  return path;
}

WineRun::WineRun() : dir_(Required("QUIBBET_WINE_DIR")), wineRun_(Required("QUIBBET_WINE_RUN")) {
  XSession::Options options;
  options.attach = SessionDisplay(dir_);
  x_ = std::make_unique<XSession>(options);
}

std::unique_ptr<Process> WineRun::Start(const fs::path& exe, const fs::path& logDir,
                                        const std::vector<std::string>& args,
                                        const std::map<std::string, std::string>& extraEnv) {
  // wine-run replaces itself by Wine, so the child is the program's process.
  return x_->Launch(exe, logDir, extraEnv, args, {wineRun_.string(), "--dir", dir_.string()});
}

std::optional<WindowInfo> WineRun::WaitForWindow(const Process& program, const std::string& title, Millis timeout) {
  WindowQuery query;
  query.title = title;
  // Title and process must both match, so another program's window with the same title is not
  // taken.
  query.pid = program.Pid();
  const auto id = x_->WaitForWindow(query, timeout);
  if (!id) return std::nullopt;
  // `timeout` covers only the window's appearing; the wait for stillness comes on top.
  return x_->WaitUntilStill(*id);
}

std::string WineRun::WindowsPath(const fs::path& unixPath) {
  // A relative path is first resolved against the current folder; "/tmp/a" becomes "Z:\tmp\a".
  std::string path = "Z:" + fs::absolute(unixPath).string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace e2e
