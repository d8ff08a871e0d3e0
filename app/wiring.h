#pragma once
// The game window and its menu form, connected: what the program runs, and
// what the tests that need both build.
#include "game/Form1.h"
#include "ui/frmMenu.h"

namespace app {

class Game {
 public:
  Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Form1 form;
  frmMenu menu;  // hidden; made after the game window, so unloaded after it
};

}  // namespace app
