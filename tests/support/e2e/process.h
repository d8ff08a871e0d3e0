#pragma once
// Child processes for the end-to-end tests: started in a process group of
// their own, watched from /proc, ended with whatever they left running.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "wait.h"

namespace e2e {

// A built program's path, from the compile definition E2E_PATH_<NAME> that
// tests/e2e/CMakeLists.txt writes for every program a test names; an
// environment variable of the same name wins.
std::filesystem::path ProgramPath(const std::string& envName, const char* builtIn);

// How a child process ended.
struct ExitStatus {
  bool exited = false;  // by exit(); otherwise by a signal
  int code = 0;         // the exit code, or the signal number
  bool Ok() const { return exited && code == 0; }
};
std::string Describe(const ExitStatus& status);

// What a process has used so far, from /proc: its CPU time (user and system,
// in the kernel's clock ticks turned into milliseconds) and its peak resident
// memory (VmHWM). Nothing once the process is gone for good; a process that
// has ended but is not yet reaped still answers for its CPU time.
std::optional<Millis> CpuTime(pid_t pid);
std::optional<long> PeakResidentKb(pid_t pid);

struct LaunchOptions {
  std::vector<std::string> argv;                  // argv[0] is the program's path
  std::map<std::string, std::string> env;         // set over the test's own environment
  std::vector<std::string> unsetEnv;              // removed from it
  std::filesystem::path workingDir;               // empty: the test's own
  std::filesystem::path stdoutPath, stderrPath;   // empty: /dev/null
  int passFd = -1;                                // handed to the child as fd 3
};

// A child process in a process group of its own, which dies with the test;
// when the process ends, whatever it left running in its group is killed.
class Process {
 public:
  explicit Process(const LaunchOptions& options);
  ~Process();  // kills the group if still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the process has ended, or nothing at the deadline.
  std::optional<ExitStatus> WaitForExit(Millis timeout = kWaitTimeout);
  // SIGTERM to the group, then SIGKILL when it does not end soon.
  ExitStatus Kill();
  std::string Stdout() const;
  std::string Stderr() const;
  // Both outputs, labelled, for a failure message.
  std::string Output() const;

 private:
  std::optional<ExitStatus> reap(bool block);
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::filesystem::path stdout_, stderr_;
};

// A program copied into a folder of its own, so that the INI file beside it
// (folder + name + ".ini") belongs to one test only.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::filesystem::path& built);
  const std::filesystem::path& Executable() const { return exe_; }
  const std::filesystem::path& Folder() const { return dir_.path(); }
  std::filesystem::path IniPath() const;
  bool IniExists() const;
  std::string ReadIni() const;
  void WriteIni(const std::string& bytes) const;
  // Where a launched copy's stdout and stderr go.
  std::filesystem::path LogPath(const std::string& name) const { return dir_ / name; }
  void Keep() { dir_.Keep(); }

 private:
  support::ScratchDir dir_;
  std::filesystem::path exe_;
};

}  // namespace e2e
