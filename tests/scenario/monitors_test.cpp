// Where start-up puts the window on a desktop of three monitors whose primary
// stands neither first nor at (0, 0), with gaps between them: centred on the
// primary, or at a stored place that shows on a monitor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "game/Form1.h"
#include "core/surface.h"
#include "support/files.h"
#include "support/seams.h"

namespace {

// The desktop, the primary first:
//   primary (1024, 200)  1280 x 800   the gap above it is on no monitor
//   left   (0, 0)        1024 x 768
//   high   (2304, 0)     800 x 600
const std::vector<host::Monitor> kLayout = {
    {{1024, 200, 1280, 800}, 800}, {{0, 0, 1024, 768}, 768}, {{2304, 0, 800, 600}, 600}};

// The primary's left + (its width - 32) / 2, its top + (its height - 32) / 2.
constexpr int kCentredX = 1024 + (1280 - 32) / 2, kCentredY = 200 + (800 - 32) / 2;

struct Stored {
  const char* what;
  std::optional<std::string> x, y;  // the stored texts, or no file
  int px, py;                       // where the window stands, in pixels
};

void PrintTo(const Stored& s, std::ostream* os) { *os << s.what; }

class OnMonitors : public ::testing::TestWithParam<Stored> {};

TEST_P(OnMonitors, StoredPlacesThatShowOnAMonitorAreKeptAndTheRestCentredOnThePrimary) {
  const Stored& s = GetParam();
  TestSeams seams;
  seams.host.monitors = kLayout;
  const std::filesystem::path ini = seams.folder / "quibbet.ini";
  std::string text;
  if (s.x) {
    text = "[Data]\r\nX=" + *s.x + "\r\nY=" + *s.y + "\r\n";
    support::WriteBytes(ini, text);
  }
  Form1 form;
  form.Form_Load();
  EXPECT_EQ(form.Left(), s.px * 15.0f);
  EXPECT_EQ(form.Top(), s.py * 15.0f);
  if (s.x) {
    EXPECT_EQ(support::ReadBytes(ini), text) << "start-up changed the file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, OnMonitors,
    ::testing::Values(
        Stored{"no file", std::nullopt, std::nullopt, kCentredX, kCentredY},
        Stored{"on a monitor that is not the primary", "1500", "750", 100, 50},
        Stored{"partly above the left monitor", "450", "-150", 30, -10},
        Stored{"one column on the left monitor", "-465", "0", -31, 0},
        Stored{"no column on the left monitor", "-480", "0", kCentredX, kCentredY},
        Stored{"the last row in the gap on the primary", "16500", "2535", 1100, 169},
        Stored{"in the gap between monitors", "16500", "2520", kCentredX, kCentredY},
        Stored{"one column on the rightmost monitor", "46545", "0", 3103, 0},
        Stored{"right of every monitor", "46560", "0", kCentredX, kCentredY},
        Stored{"below every monitor", "16500", "15000", kCentredX, kCentredY},
        Stored{"far right and down", "600000", "600000", kCentredX, kCentredY},
        Stored{"far left and up", "-600000", "-600000", kCentredX, kCentredY},
        Stored{"beyond any integer pixel", "1e9", "-1000000000", kCentredX, kCentredY}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(WindowPlace, NeverLeavesTheRangeTheWindowSystemCanHold) {
  // X11 holds a window's place in 16 bits; past them it wraps round.
  struct Case {
    float left, top;  // twips
    int px, py;
  };
  const Case cases[] = {
      {600000, -600000, 32767 - 32, -32768},
      {-1e9f, 1e9f, -32768, 32767 - 32},
      {491025, -491520, 32735, -32768},  // at the limits themselves
  };
  for (const Case& c : cases) {
    core::Surface window(nullptr, "Window");
    window.Move(0, 0, 480, 480);
    window.Move(c.left, c.top);
    EXPECT_EQ(window.Left(), c.px * 15.0f) << c.left;
    EXPECT_EQ(window.Top(), c.py * 15.0f) << c.top;
  }
}

}  // namespace
