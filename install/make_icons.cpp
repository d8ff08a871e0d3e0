// Writes the program's icon as PNG files in the sizes a desktop looks for,
// enlarged from the 32 x 32 original by whole pixels so it stays crisp.
#include <cstdio>
#include <string>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include "art/icon.h"
#include "platform/surface.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QImage icon = platform::Picture(art::kIconSide, art::kIconSide, art::IconColors().data()).Image();
  const QString out = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    if (!QDir().mkpath(dir)) return 1;
    // 16 pixels cannot hold the 32-pixel scene whole; below the original size
    // it is sampled, above it every pixel becomes a square block.
    const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(dir + QStringLiteral("/quibbet.png"))) return 1;
  }
  return 0;
}
