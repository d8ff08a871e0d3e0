#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "quibbet_version.h"

namespace app {
namespace {

// The options are fixed, so their help is too: laid out as the toolkit lays
// out a parser's help, which the desktop's other programs show.
constexpr const char* kHelp =
    " [options]\n"
    "A tiny maze game in a 32 x 32-pixel window.\n"
    "\n"
    "Options:\n"
    "  -h, --help                    Show this help.\n"
    "  -v, --version                 Show the version.\n"
    "  --geometry <[WxH]{+-}X{+-}Y>  Place the window at X, Y pixels for this run,\n"
    "                                ahead of the stored place; -X or -Y counts from\n"
    "                                the right or bottom edge.\n"
    "  --display <name>              The X display to use.\n"
    "  --platform <name>             The toolkit's platform plugin (xcb, wayland).\n";

// The window system's options, taken with a value or alone; they are its to
// read from argv, and here only let through.
constexpr const char* kWithValue[] = {"display", "platform", "platformpluginpath", "platformtheme", "plugin", "style",
                                      "stylesheet", "session", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                                      "qmljsdebugger", "dialogs", "fontengine", "geometry"};
constexpr const char* kAlone[] = {"h", "help", "v", "version", "reverse", "widgetcount"};

bool OneOf(std::string_view name, const auto& names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

bool IsDigits(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "[=][WxH][{+-}X{+-}Y]": X11 geometry as xeyes and its kin take it. The
// window's size is fixed, so a size is accepted and left aside. Offsets
// beyond X11's 16-bit coordinates are refused rather than wrapped. Null when
// the text is none of these; an empty place when it gives no offsets.
std::optional<std::optional<Place>> ParseGeometry(std::string_view text) {
  if (text.empty() || text == "=") return std::nullopt;
  if (text.front() == '=') text.remove_prefix(1);
  const std::size_t sign = text.find_first_of("+-");
  const std::string_view size = text.substr(0, sign);
  if (!size.empty()) {
    const std::size_t x = size.find_first_of("xX");
    if (x == std::string_view::npos || !IsDigits(size.substr(0, x)) || !IsDigits(size.substr(x + 1))) return std::nullopt;
  }
  if (sign == std::string_view::npos) return std::optional<Place>();
  const std::string_view offsets = text.substr(sign);
  const std::size_t second = offsets.find_first_of("+-", 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view xs = offsets.substr(1, second - 1), ys = offsets.substr(second + 1);
  if (!IsDigits(xs) || !IsDigits(ys)) return std::nullopt;
  const int x = std::stoi(std::string(xs)), y = std::stoi(std::string(ys));
  if (x > 32767 || y > 32767) return std::nullopt;
  return Place{x, y, offsets[0] == '-', offsets[second] == '-'};
}

struct Parsed {
  std::string error;  // the first line of a mistake; empty when there is none
  bool help = false, version = false;
  std::optional<std::string> geometry;
};

// Options are words after one dash or two ("-geometry", "--geometry"),
// with their value in the next argument or after "=". "--" ends them.
Parsed Parse(int argc, char** argv) {
  Parsed p;
  std::vector<std::string> unknown;
  std::optional<std::string> stray;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options || arg.size() < 2 || arg[0] != '-') {
      if (!stray) stray = std::string(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    std::optional<std::string_view> value;
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (OneOf(name, kWithValue)) {
      if (!value) {
        if (i + 1 >= argc) {
          if (p.error.empty()) p.error = "Missing value after '" + std::string(arg) + "'.";
          continue;
        }
        value = argv[++i];
      }
      if (name == "geometry") p.geometry = std::string(*value);
    } else if (OneOf(name, kAlone) && !value) {
      p.help = p.help || name == "h" || name == "help";
      p.version = p.version || name == "v" || name == "version";
    } else {
      unknown.emplace_back(name);
    }
  }
  if (!p.error.empty()) return p;
  if (unknown.size() == 1) {
    p.error = "Unknown option '" + unknown[0] + "'.";
  } else if (!unknown.empty()) {
    p.error = "Unknown options: ";
    for (std::size_t i = 0; i < unknown.size(); ++i) p.error += (i ? ", " : "") + unknown[i];
    p.error += ".";
  } else if (stray) {
    p.error = "Unexpected argument '" + *stray + "'.";
  }
  return p;
}

}  // namespace

CommandLine ReadCommandLine(int& argc, char** argv) {
  const std::string usage = std::string("Usage: ") + (argc > 0 && argv[0] ? argv[0] : "quibbet") + kHelp;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "quibbet: %s\n%s", why.c_str(), usage.c_str());
    return CommandLine{host::kUsageExitCode, {}};
  };
  const Parsed p = Parse(argc, argv);
  if (!p.error.empty()) return fail(p.error);
  if (p.help) {
    std::fputs(usage.c_str(), stdout);
    return {0, {}};
  }
  if (p.version) {
    std::puts("quibbet " QUIBBET_VERSION);
    return {0, {}};
  }
  CommandLine line;
  if (p.geometry) {
    const auto parsed = ParseGeometry(*p.geometry);
    if (!parsed) return fail("Bad geometry '" + *p.geometry + "': expected [WxH]{+-}X{+-}Y.");
    line.place = *parsed;
  }

  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, "-geometry") == 0) {
      ++i;
      continue;
    }
    if (std::strncmp(a, "-geometry=", 10) == 0) continue;
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return line;
}

}  // namespace app
