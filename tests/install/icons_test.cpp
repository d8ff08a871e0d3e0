// The installed icons against the 32 x 32 original: every PNG shows each of
// its pixels as a square block of the original's, and the SVG is those
// pixels as one rectangle per run of a colour along a row.
#include <map>
#include <string>
#include <vector>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "art/icon.h"
#include "support/colours.h"

namespace {

const std::string kHicolor = QUIBBET_INSTALLED "/share/icons/hicolor";

// The original's pixel as 0x00RRGGBB.
unsigned Original(int x, int y) {
  return support::Rgb(art::IconColors()[static_cast<std::size_t>(y * art::kIconSide + x)]);
}

class Png : public ::testing::TestWithParam<int> {};

TEST_P(Png, EveryPixelIsABlockOfTheOriginal) {
  const int size = GetParam();
  const QImage png(QString::fromStdString(kHicolor + "/" + std::to_string(size) + "x" + std::to_string(size) +
                                          "/apps/quibbet.png"));
  ASSERT_FALSE(png.isNull());
  ASSERT_EQ(png.width(), size);
  ASSERT_EQ(png.height(), size);
  const int block = size / art::kIconSide;
  int wrong = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const unsigned seen = png.pixel(x, y) & 0xFFFFFF, want = Original(x / block, y / block);
      if (seen != want && wrong++ < 5) ADD_FAILURE() << "(" << x << "," << y << ") is " << std::hex << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Png, ::testing::Values(32, 64, 128, 256));

struct Rect {
  int x, y, width, height;
  unsigned fill;
};

TEST(Svg, IsThePixelsAsOneRectanglePerRun) {
  QFile file(QString::fromStdString(kHicolor + "/scalable/apps/quibbet.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::vector<Rect> rects;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto a = xml.attributes();
    if (xml.name() == QStringLiteral("svg")) {
      EXPECT_EQ(a.value("viewBox").toString(), "0 0 32 32");
      EXPECT_EQ(a.value("width").toInt(), art::kIconSide);
      EXPECT_EQ(a.value("height").toInt(), art::kIconSide);
      EXPECT_EQ(a.value("shape-rendering").toString(), "crispEdges");
    } else if (xml.name() == QStringLiteral("rect")) {
      const QColor fill(a.value("fill").toString());
      ASSERT_TRUE(fill.isValid()) << a.value("fill").toString().toStdString();
      rects.push_back({a.value("x").toInt(), a.value("y").toInt(), a.value("width").toInt(), a.value("height").toInt(),
                       static_cast<unsigned>(fill.rgb()) & 0xFFFFFF});
    } else {
      ADD_FAILURE() << "unexpected element " << xml.name().toString().toStdString();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

  // Painted in order, the rectangles cover each pixel once, in its colour.
  std::map<std::pair<int, int>, unsigned> painted;
  for (const Rect& r : rects) {
    ASSERT_EQ(r.height, 1) << "a rectangle spans rows at y " << r.y;
    ASSERT_GE(r.width, 1);
    for (int x = r.x; x < r.x + r.width; ++x) {
      ASSERT_TRUE(x >= 0 && x < art::kIconSide && r.y >= 0 && r.y < art::kIconSide) << x << "," << r.y;
      ASSERT_TRUE(painted.emplace(std::pair{x, r.y}, r.fill).second) << "(" << x << "," << r.y << ") twice";
    }
  }
  ASSERT_EQ(painted.size(), static_cast<std::size_t>(art::kIconSide * art::kIconSide));
  for (const auto& [at, fill] : painted)
    EXPECT_EQ(fill, Original(at.first, at.second)) << "(" << at.first << "," << at.second << ")";

  // Each run is whole: a neighbour on the same row is another colour.
  for (const Rect& r : rects) {
    if (r.x > 0) {
      EXPECT_NE(Original(r.x - 1, r.y), r.fill) << "a run split at (" << r.x << "," << r.y << ")";
    }
  }
}

}  // namespace
