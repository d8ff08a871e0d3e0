/*
 * Turns pixels read from the screen into PNG files a person can look at after a test. SaveArtefact
 * names the file after the running test, converts through ToImage, enlarges the result and writes
 * it into ArtefactsDir, which is created on demand.
 */
#include "capture.h"

#include <cctype>

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include "fail.h"
#include "process.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string Sanitized(std::string s) {
  // Parameterized test names hold '/', which would otherwise name subfolders: "Table/Suite.Case/0"
  // becomes "Table_Suite.Case_0".
  for (char& c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
  return s;
}

}  // namespace

QImage Capture::ToImage() const {
  QImage image(area.width, area.height, QImage::Format_RGB32);
  // The stored pixels have a zero top byte, while Format_RGB32 wants 0xFF there.
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) image.setPixel(x, y, 0xFF000000u | At(x, y));
  return image;
}

fs::path ArtefactsDir() {
#ifdef QUIBBET_E2E_ARTIFACTS
  fs::path dir = ProgramPath("QUIBBET_E2E_ARTIFACTS", QUIBBET_E2E_ARTIFACTS);
#else
  fs::path dir = ProgramPath("QUIBBET_E2E_ARTIFACTS", nullptr);
#endif
  if (dir.empty()) dir = fs::temp_directory_path() / "quibbet-e2e-artifacts";
  fs::create_directories(dir);
  return dir;
}

fs::path Capture::SaveArtefact(const std::string& label, int scale) const {
  std::string name = "capture";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name = std::string(info->test_suite_name()) + "." + info->name();
  const fs::path path = ArtefactsDir() / (Sanitized(name + "-" + label) + ".png");
  const QImage big =
      ToImage().scaled(area.width * scale, area.height * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // QImage reports a failed write only through its result, so it is turned into an exception here.
  if (!big.save(QString::fromStdString(path.string()), "PNG")) Fail("cannot save " + path.string());
  return path;
}

}  // namespace e2e
