/*
 * Starts child processes, follows them to their end and reads back their output, and takes figures
 * on CPU time and memory from /proc. A Process forks in its constructor and sends the child's
 * output to files. Questions about its end go through reap, which stores the exit status once;
 * Running, WaitForExit, Kill and the destructor all work from that stored status. ProgramCopy puts
 * a program into a scratch folder and derives the INI path from the copy's name.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "fail.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset. With neither a variable nor a built-in path
// the result is an empty path, which ProgramCopy refuses.
fs::path ProgramPath(const std::string& envName, const char* builtIn) {
  if (const char* fromEnv = std::getenv(envName.c_str()); fromEnv && *fromEnv) return fromEnv;
  return builtIn ? fs::path(builtIn) : fs::path();
}

std::optional<Millis> CpuTime(pid_t pid) {
  const std::string stat = support::ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  // The command's name, in parentheses, may hold blanks and parentheses of
  // its own: the fields are counted from the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  long long utime = -1, stime = -1;
  // Field 3 (the state) follows the name; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  if (utime < 0 || stime < 0) return std::nullopt;
  const long hz = sysconf(_SC_CLK_TCK);
  // Multiplying before dividing keeps the part of a second: 7 ticks at 100 a second give 70 ms,
  // where 7 / 100 would give 0.
  return Millis((utime + stime) * 1000 / (hz > 0 ? hz : 100));
}

std::optional<long> PeakResidentKb(pid_t pid) {
  std::istringstream status(support::ReadBytes("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  // "VmHWM:" is six characters long; stol skips the blanks after it and stops at the unit, so
  // "VmHWM:   5120 kB" gives 5120.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return std::nullopt;
}

std::string Describe(const ExitStatus& status) {
  return status.exited ? "exit code " + std::to_string(status.code)
                       : std::string("signal ") + strsignal(status.code);
}

Process::Process(const LaunchOptions& options) : stdout_(options.stdoutPath), stderr_(options.stderrPath) {
  if (options.argv.empty()) Fail("no program to start");

  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::map<std::string, std::string> env;
  // Split at the first '=', since a value may hold more of them: "A=b=c" is A with the value
  // "b=c". The inherited variables come first, then the removals, then options.env, so a name in
  // both lists ends up set.
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& name : options.unsetEnv) env.erase(name);
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  // These pointers lead into the strings of envText and args, so both vectors must be complete
  // before the first pointer is taken and stay untouched until exec.
  std::vector<char*> envp, argv;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto openOut = [](const fs::path& p) {
    const int fd = open(p.empty() ? "/dev/null" : p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot open " + p.string() + ": " + std::strerror(errno));
    return fd;
  };
  const int outFd = openOut(options.stdoutPath);
  const int errFd = openOut(options.stderrPath);
  const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Tells the parent how exec went. A successful exec closes the write end by its close-on-exec
  // flag, and the parent reads end of file; a failed chdir or exec sends its errno instead.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) Fail("pipe2");
  const std::string dir = options.workingDir.string();
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    setpgid(0, 0);
    // The child must not outlive a test that crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; one that died before it shows
    // as a changed parent id.
    if (getppid() != parent) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // dup2 of 3 onto itself would do nothing and leave close-on-exec set, so in that case the flag
    // is cleared by hand.
    if (options.passFd == 3)
      fcntl(3, F_SETFD, 0);
    else if (options.passFd >= 0)
      dup2(options.passFd, 3);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      const int err = errno;
      (void)!write(report[1], &err, sizeof err);
      _exit(127);
    }
    // This comes after chdir, so a relative program path with a slash in it is resolved against
    // workingDir.
    execvpe(argv[0], argv.data(), envp.data());
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  // Both sides set the group, so a kill right after the start reaches it.
  setpgid(pid_, pid_);
  // While the parent held a write end of its own, the read below would not see end of file.
  close(report[1]);
  close(outFd);
  close(errFd);
  close(inFd);
  int err = 0;
  ssize_t got;
  do got = read(report[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == sizeof err) {
    reap(true);
    Fail("cannot start " + options.argv[0] + ": " + std::strerror(err));
  }
}

Process::~Process() {
  if (pid_ > 0 && !status_) Kill();
}

std::optional<ExitStatus> Process::reap(bool block) {
  if (status_) return status_;
  // Looked at without reaping first: while the leader is a zombie its id
  // cannot be reused, so whatever is left of its group can be killed safely.
  siginfo_t info{};
  int r;
  do r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  while (r < 0 && errno == EINTR);
  // With WNOHANG a child still running gives success and leaves si_pid at the 0 that info was
  // initialised with.
  if (r != 0 || info.si_pid != pid_) return std::nullopt;
  kill(-pid_, SIGKILL);
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  ExitStatus s;
  s.exited = WIFEXITED(raw);
  // exit(3) gives exited true and code 3; death by SIGKILL gives exited false and code 9.
  s.code = s.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  status_ = s;
  return status_;
}

bool Process::Running() { return !reap(false); }

std::optional<ExitStatus> Process::WaitForExit(Millis timeout) {
  WaitUntil([&] { return !Running(); }, timeout, 5ms);
  return status_;
}

ExitStatus Process::Kill() {
  // Once reaped, the id may belong to another process, so no signal is sent any more.
  if (status_) return *status_;
  kill(-pid_, SIGTERM);
  if (!WaitForExit(3s)) {
    kill(-pid_, SIGKILL);
    reap(true);
  }
  return *status_;
}

std::string Process::Stdout() const { return stdout_.empty() ? std::string() : support::ReadBytes(stdout_); }
std::string Process::Stderr() const { return stderr_.empty() ? std::string() : support::ReadBytes(stderr_); }
std::string Process::Output() const {
  return "--- stdout of pid " + std::to_string(pid_) + "\n" + Stdout() + "--- stderr\n" + Stderr() + "---\n";
}

ProgramCopy::ProgramCopy(const fs::path& built) : dir_("quibbet-run") {
  if (built.empty() || !fs::exists(built)) Fail("no program at '" + built.string() + "'");
  exe_ = dir_ / built.filename().string();
  fs::copy_file(built, exe_);
  fs::permissions(exe_, fs::perms::owner_all, fs::perm_options::add);
}

// Only the last extension is replaced: "game" gives "game.ini", and "game.bin" gives "game.ini"
// too.
fs::path ProgramCopy::IniPath() const { return dir_ / (exe_.stem().string() + ".ini"); }
bool ProgramCopy::IniExists() const { return fs::exists(IniPath()); }
std::string ProgramCopy::ReadIni() const { return support::ReadBytes(IniPath()); }
void ProgramCopy::WriteIni(const std::string& bytes) const { support::WriteBytes(IniPath(), bytes); }

}  // namespace e2e
