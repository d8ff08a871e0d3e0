#pragma once
// The game window: the owner of every piece of game state, its start-up,
// its tick and every rule of play.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "game/numbers.h"
#include "core/forms.h"
#include "core/runtime.h"
#include "core/timer.h"
#include "core/surface.h"
#include "core/types.h"

class Form1 : public core::Window {
 public:
  using Single = core::Single;
  using Long = core::Long;

  Form1();
  ~Form1() override;

  // What the game asks of its menu form and of the window's mouse handling
  // (ui/), which app/ connects: the game includes neither. A game without
  // them (a test's) has no menu, and its presses do nothing.
  struct MenuForm {
    std::function<void(int mode)> MarkSpeed;  // the check mark on speed item `mode` alone
    std::function<void(int button)> MouseDown;  // a press on the form or its label
    std::function<void()> DblClick;
    std::function<void()> Unload;  // unloads the menu form when it is loaded
  };
  void SetMenuForm(MenuForm menu) { menu_ = std::move(menu); }

  // The tick interval of speed mode `mode`: the menu's call.
  void SetSpeed(int mode);

  // A place asked for when the program was started, in pixels: start-up puts
  // the window there, ahead of the stored or centred place.
  void PlaceForThisRun(Long leftPx, Long topPx) { placeForThisRun_ = {leftPx, topPx}; }

  // Events.
  void Form_Load();
  void Timer1_Timer();
  void Form_MouseDown(int button, int shift, Single x, Single y);
  void Label1_MouseDown(int button, int shift, Single x, Single y);
  void Form_DblClick();
  void Label1_DblClick();

  // Rules of play.
  void WaitForStart();
  void MovePlayer();
  void MoveEnemies();
  void UpdateFrame();
  void DrawDots();
  void AnimatePlayerLoss();

  // The state record.
  Single PlayerX = 0;
  Single PlayerY = 0;
  Single PlayerDir = 0;
  Single EnemyX[game::kEnemySlots] = {};
  Single EnemyY[game::kEnemySlots] = {};
  Single EnemyDir[game::kEnemySlots] = {};
  Single EnemyCount = 0;
  Long StepX[4] = {};
  Long StepY[4] = {};
  Single DotsEaten = 0;
  std::optional<bool> AteDot;  // unset until the player first moves
  Single Lives = 0;
  Single Stage = 0;
  std::string Phase;

  // Children, from the bottom of the stacking order up.
  core::Surface Picture1;
  core::Surface Picture2;
  core::Surface Picture3;
  core::Surface PicDummy;  // hidden, with no part in play; it keeps its place in the stack
  core::Surface PicLabel;
  core::Label Label1;
  core::Timer Timer1;

 protected:
  void QueryUnload() override;

 private:
  void StageClear();
  void Hit();
  void NewGame();
  void ResetPositions();
  void ShowPlate(const std::string& caption);
  bool WaitingChangesNothing() const;
  Long StageMaze() const;
  bool BodyCornersOpen(Single x0, Single y0, int dir);
  int WayAhead(Single x0, Single y0, int dir);
  bool SideOpen(Single x0, Single y0, int dir);

  MenuForm menu_;
  std::optional<std::pair<Long, Long>> placeForThisRun_;
};
