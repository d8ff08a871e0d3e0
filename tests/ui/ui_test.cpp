// The game window's mouse, its popup menu and the version dialog, on the real
// Form1 built offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "art/icon.h"
#include "app/wiring.h"
#include "game/Form1.h"
#include "platform/desktop.h"
#include "platform/menu.h"
#include "support/files.h"
#include "support/seams.h"
#include "ui/frmMenu.h"
#include "ui/frm_Version.h"

using platform::MenuItem;
using platform::Single;

namespace {

using support::ReadBytes;
using support::WriteBytes;

// The item reached from `root` through the captions of `path`, or null.
MenuItem* Find(MenuItem& root, const std::vector<std::string>& path) {
  MenuItem* at = &root;
  for (const std::string& caption : path) {
    auto it = std::find_if(at->Children.begin(), at->Children.end(),
                           [&](MenuItem* m) { return m->Caption == caption; });
    if (it == at->Children.end()) return nullptr;
    at = *it;
  }
  return at;
}

// Works the menus and dialogs a press opens, as a user would: one step per
// turn of whatever event loop is running. A step returns false while what it
// waits for is not up yet. Steps left over after many turns mean something
// never opened; then everything open is closed so the test cannot hang.
class Script {
 public:
  using Step = std::function<bool()>;
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
    timer_.start(0);
  }
  bool Finished() const { return next_ == steps_.size(); }

  // What keys go to: the open popup, else the modal dialog.
  static QWidget* Target() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
  }
  static Step Key(Qt::Key key) {
    return [key] {
      QWidget* target = Target();
      if (!target) return false;
      QTest::keyClick(target, key);
      return true;
    };
  }
  static Step Look(std::function<void()> look) {
    return [look] {
      look();
      return true;
    };
  }
  static Step WhenDialogUp(std::function<void(QDialog&)> act) {
    return [act] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return false;
      act(*dialog);
      return true;
    };
  }

 private:
  void turn() {
    if (Finished()) {
      timer_.stop();
      return;
    }
    if (steps_[next_]()) {
      ++next_;
      turns_ = 0;
    } else if (++turns_ > 2000) {
      ADD_FAILURE() << "step " << next_ << " never found what it waits for";
      timer_.stop();
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }
  }
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int turns_ = 0;
  QTimer timer_;
};

struct Ui : ::testing::Test {
  TestSeams seams;
  // The game window and its menu form, connected as the program connects
  // them; used as a pointer to the window.
  struct GameWindow {
    std::unique_ptr<app::Game> game;
    Form1* operator->() const { return &game->form; }
    Form1* get() const { return game ? &game->form : nullptr; }
    explicit operator bool() const { return game != nullptr; }
    void reset() { game.reset(); }
  } form;

  void SetUp() override {
    form.game = std::make_unique<app::Game>();
    form->Form_Load();
  }
  void TearDown() override {
    platform::SetPopupHandler(nullptr);
    platform::SetDragHandler(nullptr);
  }
  std::filesystem::path Ini() const { return seams.folder / "quibbet.ini"; }
  frmMenu& Menu() { return form.game->menu; }

  // Right press on the form whose popup picks the item at `path` (empty to
  // dismiss); true when the press ended the program.
  bool Choose(const std::vector<std::string>& path) {
    platform::SetPopupHandler([&](platform::Window&, MenuItem& root) { return path.empty() ? nullptr : Find(root, path); });
    bool ended = false;
    try {
      form->Form_MouseDown(platform::vbRightButton, 0, 0, 0);
    } catch (const platform::ProgramEnded&) {
      ended = true;
    }
    platform::SetPopupHandler(nullptr);
    return ended;
  }
};

// ---------------------------------------------------------------- presses

TEST_F(Ui, APressStopsTheTimerForItsWholeLengthAndRestartsItWhateverItWas) {
  struct Case {
    int button;
    bool enabledBefore;
  };
  const Case cases[] = {{platform::vbLeftButton, true},   {platform::vbLeftButton, false},
                        {platform::vbRightButton, true},  {platform::vbRightButton, false},
                        {platform::vbMiddleButton, true}, {platform::vbMiddleButton, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << ", timer on before: " << c.enabledBefore);
    int popups = 0, drags = 0;
    platform::SetPopupHandler([&](platform::Window& owner, MenuItem&) -> MenuItem* {
      ++popups;
      EXPECT_EQ(&owner, form.get());
      EXPECT_FALSE(form->Timer1.Enabled()) << "the game runs while the menu is open";
      return nullptr;
    });
    platform::SetDragHandler([&](platform::Window& w) {
      ++drags;
      EXPECT_EQ(&w, form.get());
      EXPECT_FALSE(form->Timer1.Enabled()) << "the game runs during the drag";
    });
    form->Timer1.SetEnabled(c.enabledBefore);
    form->Form_MouseDown(c.button, 0, 0, 0);
    EXPECT_EQ(popups, c.button == platform::vbRightButton ? 1 : 0);
    EXPECT_EQ(drags, c.button == platform::vbLeftButton ? 1 : 0);
    EXPECT_TRUE(form->Timer1.Enabled());

    // The message label does the same as the form.
    popups = drags = 0;
    form->Timer1.SetEnabled(c.enabledBefore);
    form->Label1.onMouseDown(c.button, 0, 0, 0);
    EXPECT_EQ(popups, c.button == platform::vbRightButton ? 1 : 0);
    EXPECT_EQ(drags, c.button == platform::vbLeftButton ? 1 : 0);
    EXPECT_TRUE(form->Timer1.Enabled());
  }
}

// What each pixel of the window shows on top, from the shapes of the
// children in their stacking order.
struct HitMap : Ui {
  enum Kind { kLabel, kEnemy, kPlayer, kWall, kCorridor, kKinds };

  Kind At(int x, int y) const {
    auto inShape = [&](const platform::Surface& s) {
      if (!s.Visible() || !s.HasShape()) return false;
      const QPoint origin(static_cast<int>(s.Left() / 15), static_cast<int>(s.Top() / 15));
      return s.Shape()->contains(QPoint(x, y) - origin);
    };
    const QRect plate(static_cast<int>(form->PicLabel.Left() / 15), static_cast<int>(form->PicLabel.Top() / 15),
                      static_cast<int>(form->PicLabel.Width() / 15), static_cast<int>(form->PicLabel.Height() / 15));
    if (form->PicLabel.Visible() && plate.contains(x, y)) return kLabel;
    if (inShape(form->Picture3)) return kEnemy;
    if (inShape(form->Picture2)) return kPlayer;
    if (inShape(form->Picture1)) return kWall;
    return kCorridor;
  }
  // One pixel of each kind; never (0, 0), which the test library takes for
  // "the window's centre".
  std::vector<QPoint> Samples() const {
    std::vector<QPoint> found(kKinds, QPoint(-1, -1));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (found[At(x, y)].x() < 0 && (x || y)) found[At(x, y)] = QPoint(x, y);
    return found;
  }
};

TEST_F(HitMap, OnlyCorridorsAndTheMessageReachTheHandlers) {
  // The form's children are placed as start-up leaves them: the player and
  // the enemies on their start boxes, the "Start!" plate up.
  ASSERT_TRUE(form->PicLabel.Visible());
  QWindow* window = form->Widget()->windowHandle();
  ASSERT_NE(window, nullptr);
  const std::vector<QPoint> samples = Samples();
  const char* names[] = {"label", "enemy", "player", "wall", "corridor"};

  std::vector<std::string> reached;
  const auto formDown = form->onMouseDown;
  const auto labelDown = form->Label1.onMouseDown;
  form->onMouseDown = [&](int b, int s, Single x, Single y) {
    reached.push_back("Form1");
    formDown(b, s, x, y);
  };
  form->Label1.onMouseDown = [&](int b, int s, Single x, Single y) {
    reached.push_back("Label1");
    labelDown(b, s, x, y);
  };
  int popups = 0;
  platform::SetPopupHandler([&](platform::Window&, MenuItem&) -> MenuItem* {
    ++popups;
    return nullptr;
  });

  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(names[kind]);
    ASSERT_GE(samples[kind].x(), 0) << "no pixel of this kind on the start screen";
    reached.clear();
    popups = 0;
    QTest::mousePress(window, Qt::RightButton, {}, samples[kind]);
    QTest::mouseRelease(window, Qt::RightButton, {}, samples[kind]);
    const std::vector<std::string> expected =
        kind == kLabel ? std::vector<std::string>{"Label1"}
                       : kind == kCorridor ? std::vector<std::string>{"Form1"} : std::vector<std::string>{};
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(popups, static_cast<int>(expected.size()));
  }
}

TEST_F(HitMap, ASecondQuickPressIsADoubleClickNotAnotherPress) {
  QWindow* window = form->Widget()->windowHandle();
  const std::vector<QPoint> samples = Samples();
  std::vector<std::string> events;
  form->onMouseDown = [&](int b, int, Single, Single) { events.push_back("Form1 down " + std::to_string(b)); };
  form->onDblClick = [&] { events.push_back("Form1 dblclick"); };
  form->Label1.onMouseDown = [&](int b, int, Single, Single) { events.push_back("Label1 down " + std::to_string(b)); };
  form->Label1.onDblClick = [&] { events.push_back("Label1 dblclick"); };

  QTest::mouseDClick(window, Qt::LeftButton, {}, samples[kCorridor]);
  QTest::mouseDClick(window, Qt::LeftButton, {}, samples[kLabel]);
  QTest::mouseDClick(window, Qt::LeftButton, {}, samples[kWall]);
  const std::vector<std::string> expected{"Form1 down 1", "Form1 dblclick", "Label1 down 1", "Label1 dblclick"};
  EXPECT_EQ(events, expected);
}

// ---------------------------------------------------------------- the menu

TEST_F(Ui, ThePopupShowsTheMenuFormsTree) {
  struct Node {
    std::string name, caption;
    int index;
    bool checked;
    std::vector<Node> children;
  };
  const std::vector<Node> expected{
      {"medit", "モード", -1, false, {{"h_c", "通常", 0, true, {}}, {"h_c", "上級", 1, false, {}}}},
      {"sep002", "-", -1, false, {}},
      {"mver", "バージョン情報", -1, false, {}},
      {"sep001", "-", -1, false, {}},
      {"mend", "終了", -1, false, {}},
  };
  MenuItem* shown = nullptr;
  platform::SetPopupHandler([&](platform::Window&, MenuItem& root) -> MenuItem* {
    shown = &root;
    return nullptr;
  });
  form->Form_MouseDown(platform::vbRightButton, 0, 0, 0);
  ASSERT_EQ(shown, &Menu().mpop);
  EXPECT_EQ(shown->Name, "mpop");

  std::function<void(const std::vector<MenuItem*>&, const std::vector<Node>&)> compare =
      [&](const std::vector<MenuItem*>& got, const std::vector<Node>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
          SCOPED_TRACE(want[i].caption);
          EXPECT_EQ(got[i]->Name, want[i].name);
          EXPECT_EQ(got[i]->Caption, want[i].caption);
          EXPECT_EQ(got[i]->Index, want[i].index);
          EXPECT_EQ(got[i]->Checked, want[i].checked);
          EXPECT_TRUE(got[i]->Visible && got[i]->Enabled);
          compare(got[i]->Children, want[i].children);
        }
      };
  compare(shown->Children, expected);
  EXPECT_FALSE(Menu().Widget()->isVisible()) << "the menu form is never shown";
}

TEST_F(Ui, TheSpeedSwitch) {
  struct Case {
    int before;  // the mode chosen first
    int index;
    bool checked0, checked1;
    int interval;
  };
  const Case cases[] = {
      {0, 1, false, true, 60},  {1, 0, true, false, 80},  // a change
      {0, 0, true, false, 80},  {1, 1, false, true, 60},  // the mode already set
      {0, 2, true, false, 80},  {1, -1, false, true, 60}, {1, 7, false, true, 60},  // no such item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.before << ", index " << c.index);
    Menu().h_c_Click(c.before);
    Menu().h_c_Click(c.index);
    EXPECT_EQ(Menu().h_c[0].Checked, c.checked0);
    EXPECT_EQ(Menu().h_c[1].Checked, c.checked1);
    EXPECT_EQ(form->Timer1.Interval(), c.interval);
  }
}

TEST_F(Ui, StartUpIsAtNormalSpeedAndTheMenuItemsSwitchIt) {
  EXPECT_TRUE(Menu().h_c[0].Checked);
  EXPECT_FALSE(Menu().h_c[1].Checked);
  EXPECT_EQ(form->Timer1.Interval(), 80);
  EXPECT_FALSE(Choose({"モード", "上級"}));
  EXPECT_EQ(form->Timer1.Interval(), 60);
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_TRUE(Menu().h_c[1].Checked && !Menu().h_c[0].Checked);
  EXPECT_FALSE(Choose({"モード", "通常"}));
  EXPECT_EQ(form->Timer1.Interval(), 80);
  EXPECT_TRUE(Menu().h_c[0].Checked && !Menu().h_c[1].Checked);
}

// The toolkit's own menu, worked from the keyboard.
TEST_F(Ui, TheRealMenuShowsTheTreeAndRunsTheChosenItemBeforeTheCallReturns) {
  struct Seen {
    QStringList top, sub;
    QList<bool> subChecked;
    bool timerOn = true;
  } seen;
  auto texts = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  };
  Script script({
      Script::Look([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        seen.top = texts(menu);
        seen.timerOn = form->Timer1.Enabled();
        QMenu* sub = menu->actions().value(0) ? menu->actions()[0]->menu() : nullptr;
        ASSERT_NE(sub, nullptr);
        seen.sub = texts(sub);
        for (QAction* a : sub->actions()) seen.subChecked << a->isChecked();
      }),
      Script::Key(Qt::Key_Down),   // モード
      Script::Key(Qt::Key_Right),  // opens it, on 通常
      Script::Key(Qt::Key_Down),   // 上級
      Script::Key(Qt::Key_Return),
  });
  form->Form_MouseDown(platform::vbRightButton, 0, 0, 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(seen.top, (QStringList{"モード", "-", "バージョン情報", "-", "終了"}));
  EXPECT_EQ(seen.sub, (QStringList{"通常", "上級"}));
  EXPECT_EQ(seen.subChecked, (QList<bool>{true, false}));
  EXPECT_FALSE(seen.timerOn);
  // The choice took effect before the press ended.
  EXPECT_EQ(form->Timer1.Interval(), 60);
  EXPECT_TRUE(Menu().h_c[1].Checked && !Menu().h_c[0].Checked);
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Ui, DismissingTheRealMenuChangesNothing) {
  WriteBytes(Ini(), "[Data]\r\nX=1\r\nY=2\r\n");
  const Script::Step clickElsewhere = [] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return false;
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
    return true;
  };
  const std::vector<std::vector<Script::Step>> ways{
      {Script::Key(Qt::Key_Escape)},
      {Script::Key(Qt::Key_Down), Script::Key(Qt::Key_Right), Script::Key(Qt::Key_Escape), Script::Key(Qt::Key_Escape)},
      {clickElsewhere},
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    Script script(ways[i]);
    form->Timer1.SetEnabled(false);
    form->Form_MouseDown(platform::vbRightButton, 0, 0, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  EXPECT_EQ(form->Timer1.Interval(), 80);
  EXPECT_TRUE(Menu().h_c[0].Checked && !Menu().h_c[1].Checked);
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_TRUE(form->Loaded());
  EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=1\r\nY=2\r\n");
}

// ---------------------------------------------------------------- the end

TEST_F(Ui, ExitWritesThePlaceAndUnloadsEveryOtherForm) {
  struct Case {
    int leftPx, topPx;
    std::string x, y;
  };
  // Left and Top are whole pixels of 15 twips each; their text is that of a
  // whole Single: no blank, no decimal point.
  const Case cases[] = {{30, -10, "450", "-150"}, {0, 0, "0", "0"}, {-7, 500, "-105", "7500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x + ", " + c.y);
    std::filesystem::remove(Ini());
    if (!form) SetUp();
    form->Move(c.leftPx * 15, c.topPx * 15);
    ASSERT_TRUE(Choose({"終了"}));
    EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=" + c.x + "\r\nY=" + c.y + "\r\n");
    EXPECT_FALSE(form->Loaded());
    EXPECT_TRUE(Menu().Loaded());
    std::vector<std::string> loaded;
    for (platform::Form* f : platform::Forms()) loaded.push_back(f->FormName());
    EXPECT_EQ(loaded, std::vector<std::string>{"frmMenu"});
    form.reset();
  }
}

TEST_F(Ui, ExitKeepsTheOtherLinesOfTheFile) {
  WriteBytes(Ini(), "; kept\r\n[Other]\r\nX=1\r\n[Data]\r\nY=7\r\nZ=keep\r\nX=9\r\n");
  form->Move(450, -150);
  ASSERT_TRUE(Choose({"終了"}));
  EXPECT_EQ(ReadBytes(Ini()), "; kept\r\n[Other]\r\nX=1\r\n[Data]\r\nY=-150\r\nZ=keep\r\nX=450\r\n");
}

TEST_F(Ui, AnyUnloadOfTheMenuFormSavesAndEnds) {
  form->Move(450, -150);
  EXPECT_THROW(platform::Unload(Menu()), platform::ProgramEnded);
  EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=450\r\nY=-150\r\n");
  EXPECT_FALSE(form->Loaded());
}

TEST_F(Ui, ClosingTheGameWindowSavesAndEndsAsTheMenusExitDoes) {
  // The window manager's close (Alt+F4, the end of the session) must not leave
  // a running game with no window.
  form->Move(450, -150);
  // The toolkit's close request reaches the window's handler...
  auto handler = form->onCloseRequest;
  int requests = 0;
  form->onCloseRequest = [&] { ++requests; };
  form->Widget()->close();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(std::filesystem::exists(Ini())) << "the recording handler saves nothing";
  // ...and the form's own handler unloads it, which saves and ends. (Called
  // here directly: the test's end unwinds, which must not cross the toolkit.)
  form->onCloseRequest = handler;
  EXPECT_THROW(form->onCloseRequest(), platform::ProgramEnded);
  EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=450\r\nY=-150\r\n");
}

TEST_F(Ui, ExitFromTheRealMenuByKeyboard) {
  form->Move(450, -150);
  Script script({Script::Key(Qt::Key_Up), Script::Key(Qt::Key_Return)});  // up from nothing: 終了
  EXPECT_THROW(form->Form_MouseDown(platform::vbRightButton, 0, 0, 0), platform::ProgramEnded);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=450\r\nY=-150\r\n");
}

TEST_F(Ui, ADoubleClickEndsAtOnceAndWritesNothing) {
  const std::string before = "[Data]\r\nX=1\r\nY=2\r\n";
  for (auto dblClick : {&Form1::Form_DblClick, &Form1::Label1_DblClick}) {
    WriteBytes(Ini(), before);
    form->Move(450, -150);
    EXPECT_THROW((form.get()->*dblClick)(), platform::ProgramEnded);
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_TRUE(form->Loaded()) << "nothing is unloaded";
  }
  // The events reach those handlers.
  std::filesystem::remove(Ini());
  EXPECT_THROW(form->onDblClick(), platform::ProgramEnded);
  EXPECT_THROW(form->Label1.onDblClick(), platform::ProgramEnded);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// ---------------------------------------------------------------- the dialog

QImage IconFromRules() {
  QImage image(art::kIconSide, art::kIconSide, QImage::Format_RGB32);
  const auto& colors = art::IconColors();
  for (int y = 0; y < art::kIconSide; ++y)
    for (int x = 0; x < art::kIconSide; ++x) {
      const std::uint32_t bgr = static_cast<std::uint32_t>(colors[y * art::kIconSide + x]);
      image.setPixel(x, y, qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    }
  return image;
}

TEST_F(Ui, TheVersionDialogFromTheMenuPausesTheGameUntilItCloses) {
  struct Seen {
    bool up = false, timerOn = true, modal = false;
    int forms = 0;
  } seen;
  Script script({
      Script::Key(Qt::Key_Up), Script::Key(Qt::Key_Up), Script::Key(Qt::Key_Return),  // バージョン情報
      Script::WhenDialogUp([&](QDialog& d) {
        seen.up = true;
        seen.timerOn = form->Timer1.Enabled();
        seen.modal = d.isModal();
        seen.forms = static_cast<int>(platform::Forms().size());
      }),
      Script::Key(Qt::Key_Return),
  });
  const int formsBefore = static_cast<int>(platform::Forms().size());
  form->Form_MouseDown(platform::vbRightButton, 0, 0, 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(seen.up);
  EXPECT_FALSE(seen.timerOn);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.forms, formsBefore + 1) << "the dialog is loaded while it is up";
  EXPECT_EQ(static_cast<int>(platform::Forms().size()), formsBefore) << "and unloaded when it closes";
  EXPECT_TRUE(form->Timer1.Enabled());
}

TEST_F(Ui, TheVersionDialogsLook) {
  frm_Version version;
  QImage shot;
  QRect frame, screen;
  Script script({Script::WhenDialogUp([&](QDialog& d) {
    shot = d.grab().toImage();
    frame = d.frameGeometry();
    screen = d.screen()->geometry();
    d.close();
  })});
  version.ShowModal();
  ASSERT_TRUE(script.Finished());
  QDialog& d = *version.Dialog();

  EXPECT_EQ(d.windowTitle(), QStringLiteral("バージョン情報"));
  // 3945 x 1125 twips at 15 twips to the pixel, and no way to resize it.
  EXPECT_EQ(d.size(), QSize(263, 75));
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  const Qt::WindowFlags flags = d.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // The whole window in the middle of the screen, to the pixel that halving allows.
  EXPECT_LE(std::abs(frame.x() - (screen.x() + (screen.width() - frame.width()) / 2)), 1) << frame.x();
  EXPECT_LE(std::abs(frame.y() - (screen.y() + (screen.height() - frame.height()) / 2)), 1) << frame.y();

  struct Control {
    const char* name;
    QRect twips;
  };
  const Control controls[] = {{"Command1", {3075, 120, 795, 345}},
                              {"Label3", {840, 180, 2055, 285}},
                              {"Label2", {1515, 525, 1515, 285}},
                              {"Image1", {180, 210, 480, 480}}};
  for (const Control& c : controls) {
    auto* w = d.findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    const QRect& t = c.twips;
    EXPECT_EQ(w->geometry(), QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15)) << c.name;
  }
  auto* ok = d.findChild<QPushButton*>("Command1");
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->isDefault());

  auto* label3 = d.findChild<QLabel*>("Label3");
  EXPECT_EQ(label3->text(), "Quibbet");
  const QFontInfo mincho(label3->font());
  EXPECT_TRUE(mincho.family() == "ＭＳ Ｐ明朝" || mincho.family() == "IPAPMincho") << mincho.family().toStdString();
  EXPECT_TRUE(mincho.bold());
  EXPECT_DOUBLE_EQ(label3->font().pointSizeF(), 11.25);
  auto* label2 = d.findChild<QLabel*>("Label2");
  EXPECT_EQ(label2->text(), "Version 1.0.0");
  EXPECT_TRUE(QFontInfo(label2->font()).bold());
  EXPECT_DOUBLE_EQ(label2->font().pointSizeF(), 9.75);

  auto* image1 = d.findChild<QLabel*>("Image1");
  const QImage icon = IconFromRules();
  EXPECT_EQ(image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), icon);
  EXPECT_EQ(d.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32), icon);

  // The rule: white on the row at 870 twips, the window-text colour on the
  // two rows from 885 twips, from the left edge to the right.
  ASSERT_EQ(shot.size(), QSize(263, 75));
  const QRgb dark = d.palette().color(QPalette::WindowText).rgb();
  for (int x : {0, 131, 262}) {
    EXPECT_EQ(shot.pixel(x, 58), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(shot.pixel(x, 59), dark) << x;
    EXPECT_EQ(shot.pixel(x, 60), dark) << x;
    EXPECT_NE(shot.pixel(x, 57), dark) << x;
    EXPECT_NE(shot.pixel(x, 61), dark) << x;
  }
}

TEST_F(Ui, TheVersionDialogClosesWithOkEnterOrTheCloseBoxButNotEscape) {
  struct Case {
    const char* how;
    std::function<void(QDialog&)> close;
  };
  const Case cases[] = {
      {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }},
      {"the OK button", [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("Command1"), Qt::LeftButton); }},
      {"the close box", [](QDialog& d) { d.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    frm_Version version;
    bool stayedAfterEscape = false;
    Script script({Script::WhenDialogUp([&](QDialog& d) {
      QTest::keyClick(&d, Qt::Key_Escape);
      stayedAfterEscape = d.isVisible() && version.Loaded();
      c.close(d);
    })});
    version.ShowModal();  // returns only once the dialog is unloaded
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(stayedAfterEscape);
    EXPECT_FALSE(version.Loaded());
    EXPECT_FALSE(version.Dialog()->isVisible());
  }
}

}  // namespace
