// quibbet_picture OUT.png [SCALE]: the picture of the game that the README
// opens with, taken from the real program. It starts the game built beside
// it (E2E_PATH_QUIBBET in the environment names another) on an X server of
// its own, starts play, steers the figure down the left corridor
// and along the bottom until it has eaten some dots, reads the window's
// pixels back from the server and writes them to OUT.png, each window pixel
// a square of SCALE x SCALE (8 unless told).
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <QImage>

#include "e2e.h"
#include "game_frame.h"
#include "game_test.h"

namespace {

using namespace e2e;
using namespace e2e::game;
namespace fs = std::filesystem;

// Stage 1's 36 dots that the capture shows still uneaten.
int DotsLeft(const Capture& c) {
  int left = 0;
  for (int y = 3; y <= 28; y += 5)
    for (int x = 3; x <= 28; x += 5) left += c.At(x, y) == kWhite;
  return left;
}

// Whether the plate shows "Start!": start-up is over, and keys count.
bool StartIsUp(const Capture& c) {
  int text = 0;
  for (int y = kPlate.y; y < kPlate.y + kPlate.height; ++y)
    for (int x = kPlate.x; x < kPlate.x + kPlate.width; ++x) {
      if (c.At(x, y) != kGrey && c.At(x, y) != kWhite) return false;
      text += c.At(x, y) == kWhite;
    }
  return text == PlateTextPixels(U"Start!");
}

// Holds `key` until the figure stands whole at a place that `arrived` accepts.
bool Steer(XSession& x, const Rect& at, const std::string& key, auto arrived) {
  if (!x.KeyDown(key)) return false;
  const bool ok = WaitUntil([&] {
    const auto body = PlayerBody(x.Grab(at));
    return body && arrived(*body);
  });
  return x.KeyUp(key) && ok;
}

int Take(const fs::path& gamePath, const fs::path& out, int scale) {
  XSession x({.width = 320, .height = 240, .windowManager = false});
  const ProgramCopy copy(gamePath);
  auto game = x.Launch(copy.Executable(), copy.Folder());
  const auto id = x.WaitForWindow({.title = "Form1", .pid = game->Pid()}, kStartTimeout);
  if (!id) {
    std::cerr << "quibbet_picture: no window \"Form1\" came up\n" << game->Output();
    return 1;
  }
  const Rect at = x.Describe(*id).geometry;
  // Start-up drops the keys pressed until "Start!" is up on the plate.
  if (!WaitUntil([&] { return StartIsUp(x.Grab(at)); }, kStartTimeout) ||
      !x.Key("Return") || !WaitUntil([&] { return FirstFrameMismatches(x.Grab(at), kUnderPlate).empty(); })) {
    std::cerr << "quibbet_picture: the play did not start\n" << game->Output();
    return 1;
  }
  // Down the left corridor, then right along the bottom one.
  const bool steered = Steer(x, at, "Down", [](auto p) { return p.second >= 26; }) &&
                       Steer(x, at, "Right", [](auto p) { return p.first >= 11; });
  std::optional<Capture> shot;
  if (steered) shot = x.GrabSettled(at);
  ::kill(game->Pid(), SIGTERM);
  game->WaitForExit();
  if (!shot || DotsLeft(*shot) >= 36) {
    std::cerr << "quibbet_picture: the figure did not get along its way\n" << game->Output();
    return 1;
  }
  const QImage big = shot->ToImage().scaled(at.width * scale, at.height * scale, Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
  if (!big.save(QString::fromStdString(out.string()), "PNG")) {
    std::cerr << "quibbet_picture: cannot write " << out << "\n";
    return 1;
  }
  std::cout << out.string() << ": " << big.width() << " x " << big.height() << ", " << DotsLeft(*shot)
            << " dots left\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: quibbet_picture OUT.png [SCALE]\n";
    return 2;
  }
  const int scale = argc == 3 ? std::atoi(argv[2]) : 8;
  if (scale < 1) {
    std::cerr << "quibbet_picture: the scale is a whole number from 1 up\n";
    return 2;
  }
  try {
    return Take(ProgramPath("E2E_PATH_QUIBBET", E2E_PATH_QUIBBET), argv[1], scale);
  } catch (const std::exception& e) {
    std::cerr << "quibbet_picture: " << e.what() << "\n";
    return 1;
  }
}
