// Linked into every test program of the Windows build: standard output and
// error in binary mode, so that lines end as on the build machine. CTest
// lists a program's tests from its output, and reads a suite's name up to the
// end of the line: a carriage return left there names tests that never match.
//
// It also tells tests/wine/wine-run --check-start that Wine reached the
// program: Wine can end a start before that with no output and a status of
// its own, which the runner must not take for the program's.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace {

const bool kBinaryOutput = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

const bool kStartTold = [] {
  const char* path = std::getenv("QUIBBET_WINE_STARTED");
  if (!path || !*path) return false;
  std::FILE* file = std::fopen(path, "ab");
  if (!file) return false;
  std::fputs("started\n", file);
  return std::fclose(file) == 0;
}();

}  // namespace
