// Linked into every test program of the Windows build: standard output and
// error in binary mode, so that lines end as on the build machine. CTest
// lists a program's tests from its output, and reads a suite's name up to the
// end of the line: a carriage return left there names tests that never match.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool kBinaryOutput = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace
