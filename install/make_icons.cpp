// Writes the program's icon where a desktop looks for it: PNG files at whole
// multiples of the 32 x 32 original, every pixel a square block, and a
// scalable SVG of the same pixels, so that it stays crisp at any size.
#include <cstdio>
#include <string>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "art/icon.h"
#include "core/surface.h"

namespace {

// One rectangle per run of same-coloured pixels along a row: the pixels
// exactly, in a few hundred rectangles.
QByteArray Svg(const QImage& icon) {
  QByteArray out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                        "shape-rendering=\"crispEdges\">\n")
             .arg(icon.width())
             .arg(icon.height())
             .toUtf8();
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width();) {
      const QRgb c = icon.pixel(x, y);
      int end = x + 1;
      while (end < icon.width() && icon.pixel(end, y) == c) ++end;
      out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"/>\n")
                 .arg(x)
                 .arg(y)
                 .arg(end - x)
                 .arg(QColor(c).name())
                 .toUtf8();
      x = end;
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const core::Picture picture(art::kIconSide, art::kIconSide, art::IconColors().data());
  const core::Image& pixels = picture.Image();
  const QImage icon = QImage(reinterpret_cast<const uchar*>(pixels.bits()), pixels.width(), pixels.height(),
                             pixels.bytesPerLine(), QImage::Format_RGB32)
                          .copy();
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Below the original size a pixel would be dropped (at 16 the border and
  // the figures broke), and between multiples the blocks come out uneven.
  for (int size : {32, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    if (!QDir().mkpath(dir)) return 1;
    const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(dir + QStringLiteral("/quibbet.png"))) return 1;
  }
  const QString scalable = out + QStringLiteral("/scalable/apps");
  if (!QDir().mkpath(scalable)) return 1;
  QFile svg(scalable + QStringLiteral("/quibbet.svg"));
  if (!svg.open(QIODevice::WriteOnly) || svg.write(Svg(icon)) < 0) return 1;
  return 0;
}
