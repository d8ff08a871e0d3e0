// Ends in the way its command line names, for tests/wine/exit-status.sh:
//   exit N         returns N from main
//   exitprocess N  ExitProcess(N)
//   crash          writes through a null pointer
//   abort          std::abort()
//   throw          lets an exception leave main
//   silent N FILE  adds a line to FILE, prints nothing and returns N
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* how = argv[1];
  const unsigned code = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0)) : 0;
  if (!std::strcmp(how, "silent")) {
    if (argc > 3) {
      if (std::FILE* ran = std::fopen(argv[3], "ab")) {
        std::fputs("ran\n", ran);
        std::fclose(ran);
      }
    }
    return static_cast<int>(code);
  }
  std::printf("ending by %s\n", how);
  std::fflush(stdout);
  if (!std::strcmp(how, "exit")) return static_cast<int>(code);
  if (!std::strcmp(how, "exitprocess")) ExitProcess(code);
  if (!std::strcmp(how, "crash")) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (!std::strcmp(how, "abort")) std::abort();
  if (!std::strcmp(how, "throw")) throw std::runtime_error("nobody catches this");
  return 2;
}
