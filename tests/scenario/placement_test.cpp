// Where start-up puts the window: at the place stored in the settings file
// where it shows on the screen, or centred on the screen's width and the work
// area's height.
#include <gtest/gtest.h>

#include <optional>

#include "game/Form1.h"
#include "core/runtime.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/seams.h"

namespace {

struct Place {
  const char* name;
  std::optional<std::string> file;  // the settings file's text, or no file at all
  bool centred;
  core::Single left, top;  // twips, when not centred
};

void PrintTo(const Place& p, std::ostream* os) {
  *os << p.name << ": " << (p.file ? "\"" + support::Escaped(*p.file) + "\"" : std::string("no file")) << ", ";
  if (p.centred) {
    *os << "centred";
  } else {
    *os << "at " << p.left << ", " << p.top;
  }
}

class Placement : public ::testing::TestWithParam<Place> {};

TEST_P(Placement, FromTheSettingsFileOrCentred) {
  const Place& p = GetParam();
  TestSeams seams;
  if (p.file) support::WriteBytes(seams.folder / "quibbet.ini", *p.file);
  Form1 form;
  form.Form_Load();
  core::Single left = p.left, top = p.top;
  if (p.centred) {
    // Centred in twips, then cut to whole pixels as any place is.
    const double w = core::Screen::WidthPixels() * 15.0, h = core::Screen::WorkAreaHeightPixels() * 15.0;
    left = static_cast<core::Single>(static_cast<int>(std::nearbyint((w - 480) / 2) / 15) * 15);
    top = static_cast<core::Single>(static_cast<int>(std::nearbyint((h - 480) / 2) / 15) * 15);
  }
  EXPECT_EQ(form.Left(), left);
  EXPECT_EQ(form.Top(), top);
  EXPECT_EQ(form.Width(), 480);
  EXPECT_EQ(form.Height(), 480);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, Placement,
    ::testing::Values(Place{"no file", std::nullopt, true, 0, 0},
                      Place{"stored", "[Data]\r\nX=1500\r\nY=750\r\n", false, 1500, 750},
                      Place{"negative and partly off the screen", "[Data]\r\nX=-150\r\nY=-150\r\n", false, -150, -150},
                      Place{"wholly off the screen", "[Data]\r\nX=-150\r\nY=99990\r\n", true, 0, 0},
                      Place{"not on a pixel", "[Data]\r\nX=451\r\nY=14\r\n", false, 450, 0},
                      Place{"non-numeric", "[Data]\r\nX=left\r\nY=top\r\n", false, 0, 0},
                      Place{"a number at the start", "[Data]\r\nX=300px\r\nY= 45 \r\n", false, 300, 45},
                      Place{"X without Y", "[Data]\r\nX=600\r\n", false, 600, 0},
                      Place{"empty X", "[Data]\r\nX=\r\nY=750\r\n", true, 0, 0},
                      Place{"blank X", "[Data]\r\nX=   \r\nY=750\r\n", true, 0, 0},
                      Place{"no Data section", "[Other]\r\nX=1500\r\nY=750\r\n", true, 0, 0},
                      Place{"names in other case", "[data]\r\nx=1500\r\ny=750\r\n", false, 1500, 750},
                      // A number too large for any place is no place, however
                      // far beyond the largest number it goes.
                      Place{"X of 1e308", "[Data]\r\nX=1e308\r\nY=750\r\n", true, 0, 0},
                      Place{"X of 1e309", "[Data]\r\nX=1e309\r\nY=750\r\n", true, 0, 0},
                      Place{"X of -1e309", "[Data]\r\nX=-1e309\r\nY=750\r\n", true, 0, 0},
                      Place{"Y of 1e309", "[Data]\r\nX=1500\r\nY=1e309\r\n", true, 0, 0},
                      Place{"X of 400 digits", "[Data]\r\nX=" + std::string(400, '9') + "\r\nY=750\r\n", true, 0, 0},
                      Place{"X of 400 digits and a fraction",
                            "[Data]\r\nX=1" + std::string(399, '0') + ".5\r\nY=750\r\n", true, 0, 0},
                      Place{"a tiny X is 0", "[Data]\r\nX=1e-400\r\nY=750\r\n", false, 0, 750}),
    support::CaseName{});

}  // namespace
