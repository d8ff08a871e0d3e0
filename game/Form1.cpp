#include "game/Form1.h"

#include <cmath>

#include "art/font.h"
#include "art/pictures.h"
#include "core/convert.h"
#include "core/keys.h"
#include "core/monitors.h"
#include "core/random.h"
#include "rgn/mod_RGN_UserFunction.h"

using core::Single;
using namespace game;

namespace {

constexpr core::Long kDarkGrey = art::kGround;
constexpr core::Long kWhite = core::White;

struct Offset {
  int dx, dy;
};

// The two side-test probes of each direction (0 down, 1 right, 2 up, 3 left):
// the row or column just beyond the body, beside its outer columns or rows.
constexpr Offset kSideProbes[4][2] = {
    {{3, 4}, {1, 4}},
    {{4, 1}, {4, 3}},
    {{3, 0}, {1, 0}},
    {{0, 1}, {0, 3}},
};

// The body's corners; the way ahead is these moved one step.
constexpr Offset kCorners[4] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}};

// The arrow codes of the keypad and the direction each asks for.
struct KeyWish {
  core::Long code;
  int dir;
};
constexpr KeyWish kKeyWishes[] = {{2, 0}, {8, 2}, {4, 3}, {6, 1}};

// An enemy's steering value 0..3 proposes these directions: 1 asks for up and
// 3 for right.
constexpr int kSteerDir[4] = {0, 2, 3, 1};

// The order in which the loss animation blanks the figure.
constexpr Offset kLossOrder[9] = {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 2}};

int DirIndex(Single d) { return static_cast<int>(std::nearbyint(d)) & 3; }

Single PxX(double n) { return static_cast<Single>(PixelsToTwipsX(n)); }
Single PxY(double n) { return static_cast<Single>(PixelsToTwipsY(n)); }

}  // namespace

Form1::Form1()
    : core::Window("Form1"),
      Picture1(this, "Picture1"),
      Picture2(this, "Picture2"),
      Picture3(this, "Picture3"),
      PicDummy(this, "PicDummy"),
      PicLabel(this, "PicLabel"),
      Label1(PicLabel, "Label1") {
  SetBorderless(true);
  SetShowInTaskbar(false);
  SetCaption("Form1");
  SetBackColor(kDarkGrey);
  Move(3780, 3660, 1155, 1395);

  PicLabel.Move(30, 120, 390, 150);
  PicLabel.SetBackColor(kDarkGrey);
  Label1.Move(0, 0, 390, 255);
  Label1.SetCaption("Label1");
  Label1.SetForeColor(kWhite);
  Label1.SetFont(&art::PlateFont());
  PicDummy.Move(840, 600, 255, 255);
  PicDummy.SetVisible(false);
  Picture3.Move(600, 960, 375, 255);
  Picture2.Move(0, 960, 375, 255);
  Picture1.Move(240, 0, 495, 495);

  Timer1.onTimer = [this] { Timer1_Timer(); };
  Timer1.SleepWhile([this] { return WaitingChangesNothing(); });

  onMouseDown = [this](int b, int s, Single x, Single y) { Form_MouseDown(b, s, x, y); };
  onDblClick = [this] { Form_DblClick(); };
  Label1.onMouseDown = [this](int b, int s, Single x, Single y) { Label1_MouseDown(b, s, x, y); };
  Label1.onDblClick = [this] { Label1_DblClick(); };
}

Form1::~Form1() = default;

// Closing the game window any other way than through the menu (the window
// manager's close, the end of the session) ends the program as the menu's exit
// does, place saved, instead of leaving it running with no window to reach it.
void Form1::QueryUnload() {
  if (menu_.Unload) menu_.Unload();
}

void Form1::SetSpeed(int mode) { Timer1.SetInterval(kSpeedIntervalMs[mode]); }

void Form1::Form_MouseDown(int button, int /*shift*/, Single /*x*/, Single /*y*/) {
  if (menu_.MouseDown) menu_.MouseDown(button);
}
void Form1::Label1_MouseDown(int button, int shift, Single x, Single y) { Form_MouseDown(button, shift, x, y); }
void Form1::Form_DblClick() {
  if (menu_.DblClick) menu_.DblClick();
}
void Form1::Label1_DblClick() { Form_DblClick(); }

void Form1::Form_Load() {
  for (int d = 0; d < 4; ++d) {
    static constexpr int kStepX[4] = {0, 1, 0, -1};
    static constexpr int kStepY[4] = {1, 0, -1, 0};
    StepX[d] = PixelsToTwipsX(kStepX[d]);
    StepY[d] = PixelsToTwipsY(kStepY[d]);
  }
  NewGame();

  SetWidth(PxX(art::kMazeSide));
  SetHeight(PxY(art::kMazeSide));
  Picture1.Move(0, 0);

  // A place given on the command line comes first: the user asked for it.
  // A window without a title bar or a taskbar entry that shows on no monitor
  // could never be reached with the mouse: such a stored place counts as
  // none. The file keeps it until the next exit writes the real place.
  bool placed = false;
  Single left = 0, top = 0;
  if (placeForThisRun_) {
    left = PxX(placeForThisRun_->first);
    top = PxY(placeForThisRun_->second);
    placed = true;
  } else if (const std::string x = RGN_ReadIni("Data", "X"); !x.empty()) {
    left = static_cast<Single>(core::Val(x));
    top = static_cast<Single>(core::Val(RGN_ReadIni("Data", "Y")));
    placed = core::Screen::ShowsOnAMonitor(left, top, Width(), Height());
  }
  if (!placed) {
    // Centred on the primary monitor, wherever it stands on the desktop.
    left = core::Screen::LeftTwips() + (static_cast<Single>(core::Screen::WidthTwips()) - Width()) / 2;
    top = core::Screen::TopTwips() + (static_cast<Single>(ScreenWorkHeight()) - Height()) / 2;
  }
  SetLeft(left);
  SetTop(top);

  SetSpeed(kNormalSpeed);
  if (menu_.MarkSpeed) menu_.MarkSpeed(kNormalSpeed);

  RGN_ShowPicture(StageMaze(), Picture1, true);
  RGN_ShowPicture(art::kPlayerPicture, Picture2, true);
  RGN_InitCanvas(Picture3, RGN_CanvasPaint, PxX(art::kMazeSide), PxY(art::kMazeSide));
  // One enemy just beyond the right edge: the canvas starts with a shape that
  // shows nothing.
  Single hiddenX = PxX(art::kMazeSide), hiddenY = 0;
  RGN_DrawSprite(art::kEnemyPicture, Picture3, hiddenX, hiddenY);
  RGN_ApplyCanvas(Picture3);

  SetTopMost(*this);
  SetVisible(true);

  DrawDots();
  UpdateFrame();

  KeyDirection();
  KeySpace();
  KeyEnter();
  KeyEscape();

  ShowPlate("Start!");
  Phase = "wait";
  Timer1.SetEnabled(true);
}

void Form1::Timer1_Timer() {
  Timer1.SetEnabled(false);
  const std::string phase = Phase;
  if (phase == "wait") {
    WaitForStart();
  } else {
    MovePlayer();
    MoveEnemies();
    UpdateFrame();
  }
  Timer1.SetEnabled(true);
}

// A waiting tick reads Enter, Space and Escape and nothing else, and takes
// their presses: once one has run with none of them held, the next can change
// nothing until a key goes down, and the timer need not wake for it.
bool Form1::WaitingChangesNothing() const {
  if (Phase != "wait") return false;
  for (int vk : {core::VK_RETURN, core::VK_SPACE, core::VK_ESCAPE})
    if (core::KeyIsDown(vk)) return false;
  return true;
}

void Form1::WaitForStart() {
  const bool enter = KeyEnter();
  const bool space = KeySpace();
  if (enter || space) {
    Phase.clear();
    Label1.SetVisible(false);
    PicLabel.SetVisible(false);
  }
  if (KeyEscape()) Lives = kEscapeLives;
}

bool Form1::SideOpen(Single x0, Single y0, int dir) {
  const Offset& a = kSideProbes[dir][0];
  const Offset& b = kSideProbes[dir][1];
  // Both probes are always read.
  const bool first = Picture1.Point(x0 + PxX(a.dx), y0 + PxY(a.dy)) == kWhite;
  const bool second = Picture1.Point(x0 + PxX(b.dx), y0 + PxY(b.dy)) == kWhite;
  return first && second;
}

bool Form1::BodyCornersOpen(Single x0, Single y0, int dir) {
  bool open = true;
  for (const Offset& c : kCorners) {
    const Single x = x0 + PxX(c.dx) + static_cast<Single>(StepX[dir]);
    const Single y = y0 + PxY(c.dy) + static_cast<Single>(StepY[dir]);
    open = (Picture1.Point(x, y) == kWhite) && open;  // all four are read
  }
  return open;
}

int Form1::WayAhead(Single x0, Single y0, int dir) {
  if (BodyCornersOpen(x0, y0, dir)) return dir;
  dir = (dir + 1) % 4;
  if (BodyCornersOpen(x0, y0, dir)) return dir;
  dir = (dir + 2) % 4;
  if (BodyCornersOpen(x0, y0, dir)) return dir;
  return (dir + 3) % 4;  // the reverse of where it was going: always open, never read
}

void Form1::MovePlayer() {
  const Single x0 = PlayerX, y0 = PlayerY;
  const Long code = KeyDirection();
  for (const KeyWish& w : kKeyWishes) {
    if (w.code == code && SideOpen(x0, y0, w.dir)) PlayerDir = static_cast<Single>(w.dir);
  }
  const int d = WayAhead(x0, y0, DirIndex(PlayerDir));
  PlayerDir = static_cast<Single>(d);
  PlayerX += static_cast<Single>(StepX[d]);
  PlayerY += static_cast<Single>(StepY[d]);

  AteDot = false;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      if (Point(PlayerX + PxX(i), PlayerY + PxY(j)) == kWhite) AteDot = true;
    }
  }
}

void Form1::MoveEnemies() {
  for (int i = 0; i < kEnemySlots; ++i) {
    const Single ex = EnemyX[i], ey = EnemyY[i];
    int d = DirIndex(EnemyDir[i]);
    int r = static_cast<int>(std::floor(core::Rnd() * static_cast<Single>(kEnemyDraws)));
    if (ex == PlayerX) r = PlayerY > ey ? 0 : 1;
    if (ey == PlayerY) r = PlayerX > ex ? 3 : 2;  // the row test comes second and wins
    if (r >= 0 && r <= 3 && SideOpen(ex, ey, kSteerDir[r])) d = kSteerDir[r];
    d = WayAhead(ex, ey, d);
    EnemyX[i] += static_cast<Single>(StepX[d]);
    EnemyY[i] += static_cast<Single>(StepY[d]);
    EnemyDir[i] = static_cast<Single>(d);
  }
}

// A dot on each cell's dot spot, the same places the mazes keep open.
void Form1::DrawDots() {
  for (int i = 0; i < art::kCellsPerSide; ++i)
    for (int j = 0; j < art::kCellsPerSide; ++j) PSet(PxX(art::DotSpotX(i)), PxY(art::DotSpotY(j)), kWhite);
}

// The mazes in turn, from the first again after the last.
Form1::Long Form1::StageMaze() const {
  return static_cast<Long>(std::fmod(Stage - 1, static_cast<Single>(kMazes))) + art::kFirstStagePicture;
}

void Form1::ShowPlate(const std::string& caption) {
  Label1.SetCaption(caption);
  Label1.SetVisible(true);
  PicLabel.SetVisible(true);
}

void Form1::ResetPositions() {
  PlayerX = PxX(kPlayerHomePx);
  PlayerY = PxY(kPlayerHomePx);
  for (int i = 0; i < kEnemySlots; ++i) {
    EnemyX[i] = PxX(kEnemyHomePx);
    EnemyY[i] = PxY(kEnemyHomePx);
  }
}

// Start-up and a game over begin the same game; the directions stay as they were.
void Form1::NewGame() {
  ResetPositions();
  EnemyCount = kStartEnemies;
  Stage = kStartStage;
  Lives = kStartLives;
  DotsEaten = 0;
}

void Form1::UpdateFrame() {
  Picture2.Move(PlayerX, PlayerY);
  if (AteDot.value_or(false)) {
    DotsEaten += 1;
    LineBoxFilled(PlayerX, PlayerY, PxX(art::kFigureSide), PxY(art::kFigureSide), BackColor());
    if (DotsEaten == kDots) StageClear();
  }
  const int enemies = static_cast<int>(EnemyCount);
  for (int i = 0; i < enemies; ++i) RGN_DrawSprite(art::kEnemyPicture, Picture3, EnemyX[i], EnemyY[i]);
  RGN_ApplyCanvas(Picture3);

  bool hit = false;
  for (const Offset& c : kCorners) {
    // All four are read, in the order of the corners.
    if (Picture3.Point(PlayerX + PxX(c.dx), PlayerY + PxY(c.dy)) != kWhite) hit = true;
  }
  if (hit) Hit();
}

void Form1::StageClear() {
  ShowPlate("Clear!");
  RGN_Wait(kPlateMs);
  Stage += 1;
  Label1.SetCaption("St." + core::SingleText(Stage));
  ResetPositions();
  DotsEaten = 0;
  if (Stage == kThirdEnemyStage) EnemyCount = kEnemySlots;
  RGN_ShowPicture(StageMaze(), Picture1, true);
  DrawDots();
  UpdateFrame();
  Phase = "wait";
  KeySpace();
  KeyEnter();
}

void Form1::Hit() {
  AnimatePlayerLoss();
  Lives -= 1;
  if (Lives >= 0) {
    ShowPlate("Left." + core::SingleText(Lives));
    RGN_Wait(kPlateMs);
    PicLabel.SetVisible(false);
    ResetPositions();
    Picture2.Move(PlayerX, PlayerY);
    RGN_ShowPicture(art::kPlayerPicture, Picture2, true);
    return;
  }
  ShowPlate("Over!");
  NewGame();
  RGN_ShowPicture(art::kPlayerPicture, Picture2, true);
  RGN_ShowPicture(StageMaze(), Picture1, true);
  DrawDots();
  UpdateFrame();
  KeySpace();
  KeyEnter();
  Phase = "wait";
}

void Form1::AnimatePlayerLoss() {
  for (const Offset& p : kLossOrder) {
    Picture2.PSet(PxX(p.dx), PxY(p.dy), BackColor());
    RGN_Wait(kLossStepMs);
  }
}
