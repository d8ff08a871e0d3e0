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
//
// Built with QUIBBET_FLOOR_PUTS_STRAIGHT (quibbet_floor_direct), it shows its
// frame through the game's own platform calls: the choices the game makes
// before the toolkit starts (its plain event loop, no input method, no
// session bus), no backing store, and the image put straight into the X
// window on the toolkit's connection at every tick and Expose. What is left
// is the toolkit's loop itself: the floor under the game's own way.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#ifdef QUIBBET_FLOOR_PUTS_STRAIGHT
#include "host/qt/choose.h"
#include "host/qt/toolkit_x11.h"
#include "host/x11/frame_put.h"
#endif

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
#ifdef QUIBBET_FLOOR_PUTS_STRAIGHT
    setAttribute(Qt::WA_PaintOnScreen);
#endif
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) image_.setPixel(x, y, Background(x, y));
    paintCell(0, true);
    connect(&timer_, &QTimer::timeout, this, &Floor::tick);
    timer_.start(80);
  }

 protected:
#ifdef QUIBBET_FLOOR_PUTS_STRAIGHT
  QPaintEngine* paintEngine() const override { return nullptr; }
  void paintEvent(QPaintEvent*) override { putFrame(); }
#else
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }
#endif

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
#ifdef QUIBBET_FLOOR_PUTS_STRAIGHT
    putFrame();
#else
    update();
#endif
  }

#ifdef QUIBBET_FLOOR_PUTS_STRAIGHT
  void putFrame() {
    const host::FrameView frame{reinterpret_cast<const std::uint32_t*>(image_.constBits()), image_.width(),
                                image_.height(), image_.bytesPerLine() / 4};
    host::x11::PutFrame(host::qt::ToolkitConnection(), static_cast<std::uint32_t>(internalWinId()), frame,
                        {0, 0, image_.width(), image_.height()}, 1);
  }
#endif

  QImage image_;
  QTimer timer_;
  int tick_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef QUIBBET_FLOOR_PUTS_STRAIGHT
  host::qt::ChooseEventLoop();
  host::qt::LoadNoInputMethod();
  host::qt::StartNoSessionBus();
#endif
  QApplication app(argc, argv);
  signal(SIGTERM, floor_window::ReportTicksAndEnd);
  Floor floor;
  if (argc == 3) floor.move(std::atoi(argv[1]), std::atoi(argv[2]));
  floor.show();
  return QApplication::exec();
}
