// The floor under every measurement of the game: the least a Qt program does
// to keep a frameless 32 x 32 window repainted every 80 ms. Whatever the game
// costs beyond this is the game's own.
//
// The picture is fixed so that a test can predict every pixel: the
// background at (x, y) is red x * 8, green y * 8, blue 0x40; tick n (from 0)
// paints a yellow 4 x 4 marker on cell n mod 64 of an 8 x 8 grid, cells
// counted row by row, and gives the previous cell its background back.
// SIGTERM ends it with "ticks N" on its standard output: the ticks it really
// made, for the measurement script. Started with two numbers X Y, it opens
// there (the measurement sets it beside the game, which is centred).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "floor_ticks.h"

namespace {

using floor_window::kCell;
using floor_window::kCells;
using floor_window::kSize;
using floor_window::ticks;
constexpr QRgb kMarker = 0xFFFFFF00;

QRgb Background(int x, int y) { return qRgb(x * 8, y * 8, 0x40); }

class Floor : public QWidget {
 public:
  Floor() : image_(kSize, kSize, QImage::Format_RGB32) {
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle("Floor");
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) image_.setPixel(x, y, Background(x, y));
    paintCell(0, true);
    connect(&timer_, &QTimer::timeout, this, &Floor::tick);
    timer_.start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }

 private:
  void paintCell(int tick, bool marker) {
    const int cell = tick % (kCells * kCells);
    const int left = cell % kCells * kCell, top = cell / kCells * kCell;
    for (int y = top; y < top + kCell; ++y)
      for (int x = left; x < left + kCell; ++x) image_.setPixel(x, y, marker ? kMarker : Background(x, y));
  }

  void tick() {
    paintCell(tick_, false);
    ++tick_;
    ticks.store(tick_);
    paintCell(tick_, true);
    update();
  }

  QImage image_;
  QTimer timer_;
  int tick_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  signal(SIGTERM, floor_window::ReportTicksAndEnd);
  Floor floor;
  if (argc == 3) floor.move(std::atoi(argv[1]), std::atoi(argv[2]));
  floor.show();
  return QApplication::exec();
}
