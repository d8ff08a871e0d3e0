#pragma once
// The end-to-end harness for Windows programs: they run under Wine in the
// test run's prefix (tests/wine/wine-env.sh), on the run's X display, and the
// tests look at them from the X side with the Linux harness
// (tests/support/e2e): windows found by title, their state as the window
// manager keeps it, their pixels read back from the server.
//
// The run is told by the environment CTest gives the tests:
//   QUIBBET_WINE_DIR   the run's folder (BUILD/wine), whose session file
//                      names the display
//   QUIBBET_WINE_RUN   tests/wine/wine-run, which starts a program there
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace e2e {

class WineRun {
 public:
  // Attaches to the run's display; fails the test when no run is on.
  WineRun();
  WineRun(const WineRun&) = delete;
  WineRun& operator=(const WineRun&) = delete;

  XSession& X() { return *x_; }
  const std::filesystem::path& Dir() const { return dir_; }

  // Starts a Windows program in the run's prefix, in `logDir` (its working
  // folder, where <name>.stdout and <name>.stderr go). The process is the
  // Wine process itself, whose id the program's windows carry
  // (_NET_WM_PID).
  std::unique_ptr<Process> Start(const std::filesystem::path& exe, const std::filesystem::path& logDir,
                                 const std::vector<std::string>& args = {},
                                 const std::map<std::string, std::string>& extraEnv = {});

  // The first viewable window with this title that the process shows,
  // waiting for it to appear and then to stand still.
  std::optional<WindowInfo> WaitForWindow(const Process& program, const std::string& title,
                                          Millis timeout = kStartTimeout);

  // A Unix path as Windows programs in the prefix name it (drive Z is the
  // whole file system).
  static std::string WindowsPath(const std::filesystem::path& unixPath);

 private:
  std::filesystem::path dir_;
  std::filesystem::path wineRun_;
  std::unique_ptr<XSession> x_;
};

// A program that the build made, from the environment variable `name`
// (CTest sets one for each program a test names).
std::filesystem::path BuiltProgram(const std::string& name);

}  // namespace e2e
