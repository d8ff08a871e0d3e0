#pragma once
// The program's command line, read before any window system starts, so that
// --help and --version answer without a display.
#include <optional>

namespace app {

// An X11 geometry's offsets; a minus sign counts from the screen's right or
// bottom edge to the window's.
struct Place {
  int x = 0, y = 0;
  bool fromRight = false, fromBottom = false;
};

struct CommandLine {
  std::optional<int> exitCode;  // set: the program has answered and ends with it
  std::optional<Place> place;   // -geometry's offsets, when it gave some
};

// Reads the options. --help and --version answer on standard output, a
// mistake on standard error with the usage after it. The window system's own
// options (-display, -platform and the rest) are only let through; -geometry
// is taken out of argv, so that the window system does not apply it to a
// window of its own choosing.
CommandLine ReadCommandLine(int& argc, char** argv);

}  // namespace app
