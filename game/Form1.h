#pragma once
// The game window: the owner of every piece of game state, its start-up,
// its tick and every rule of play.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/numbers.h"
#include "platform/forms.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "platform/types.h"

class frmMenu;

class Form1 : public platform::Window {
 public:
  using Single = platform::Single;
  using Long = platform::Long;

  Form1();
  ~Form1() override;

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
  platform::Surface Picture1;
  platform::Surface Picture2;
  platform::Surface Picture3;
  platform::Surface PicDummy;  // hidden, with no part in play; it keeps its place in the stack
  platform::Surface PicLabel;
  platform::Label Label1;
  platform::Timer Timer1;

  // The hidden menu form; loaded when start-up marks its speed items.
  frmMenu& Menu();
  bool MenuLoaded() const { return menu_ != nullptr; }

 protected:
  void QueryUnload() override;

 private:
  void StageClear();
  void Hit();
  void NewGame();
  void ResetPositions();
  void SetSpeed(int mode);
  void ShowPlate(const std::string& caption);
  bool WaitingChangesNothing() const;
  Long StageMaze() const;
  bool BodyCornersOpen(Single x0, Single y0, int dir);
  int WayAhead(Single x0, Single y0, int dir);
  bool SideOpen(Single x0, Single y0, int dir);

  std::unique_ptr<frmMenu> menu_;
  std::optional<std::pair<Long, Long>> placeForThisRun_;
};
