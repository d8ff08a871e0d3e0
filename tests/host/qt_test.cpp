// The Linux host's menu, version dialog, window and focus keys as the toolkit
// shows and delivers them, headless: worked from the keyboard and the mouse
// as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/qt/dialog.h"
#include "host/qt/keys_focus.h"
#include "host/qt/menu.h"
#include "host/qt/window.h"
#include "ui/frm_Version.h"

namespace {

// Works the menus and dialogs a call opens, as a user would: one step per
// turn of whatever event loop is running. A step returns false while what it
// waits for is not up yet. Steps left over after many turns mean something
// never opened; then everything open is closed so the test cannot hang.
class Script {
 public:
  using Step = std::function<bool()>;
  // The zero interval makes the timer fire on each turn of whichever event loop runs, nested ones
  // included. A Script is therefore built before the call that blocks in a menu or dialog, and
  // does its work from inside that call.
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    // The lambda holds this. That stays valid because the timer is a member and dies with the
    // Script, and because a QTimer member makes the Script uncopyable.
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
    timer_.start(0);
  }
  bool Finished() const { return next_ == steps_.size(); }

  // What keys go to: the open popup, else the modal dialog.
  static QWidget* Target() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
  }
  // The target is looked up when the step runs, not when it is built, so a key goes to whatever is
  // open by then. After Right has opened a submenu, the next Down lands in the submenu.
  static Step Key(Qt::Key key) {
    return [key] {
      QWidget* target = Target();
      if (!target) return false;
      QTest::keyClick(target, key);
      return true;
    };
  }
  // Counts as done after one call, whatever look finds, so it cannot wait. An ASSERT failing
  // inside look leaves only look, and the script goes on to its next step.
  static Step Look(std::function<void()> look) {
    return [look] {
      look();
      return true;
    };
  }
  // Tries again until the modal widget is a dialog and is also visible, so act sees it laid out
  // and on screen. act runs inside the loop that keeps the dialog open and may close it.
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
    // Reached one turn after the last step. If the loop ends before that, Finished() is already
    // true and the timer simply dies with the Script.
    if (Finished()) {
      timer_.stop();
      return;
    }
    if (steps_[next_]()) {
      ++next_;
      // The patience is per step: a long script may take far more than 2000 turns as long as no
      // single step does.
      turns_ = 0;
    } else if (++turns_ > 2000) {
      // Reached at the 2001st failed try in a row of one step. next_ stays where it is, so
      // Finished() remains false and the caller's check fails as well.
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

// ---------------------------------------------------------------- the menu

// The game's menu as the menu form hands it over.
std::vector<host::MenuEntry> GameMenu() {
  host::MenuEntry speed{.caption = "モード"};
  // Ids 0 to 3 number the four items that can be chosen. The parent モード and the separators are
  // given none.
  speed.children = {{.caption = "通常", .checked = true, .id = 0}, {.caption = "上級", .id = 1}};
  return {speed,
          {.separator = true},
          {.caption = "バージョン情報", .id = 2},
          {.separator = true},
          {.caption = "終了", .id = 3}};
}

TEST(QtMenu, ShowsTheEntriesAndGivesTheChosenItemsId) {
  // Filled while the menu is open and compared after PopupMenu has returned.
  struct Seen {
    QStringList top, sub;
    QList<bool> subChecked, subCheckable;
  } seen;
  // Separators come out as "-", so comparing one list checks the captions, their order and where
  // the separators stand.
  auto texts = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  };
  Script script({
      Script::Look([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Look does not wait, so the popup has to be up by the script's first turn. If it is not,
        // seen stays empty and the comparisons below fail too.
        ASSERT_NE(menu, nullptr);
        seen.top = texts(menu);
        // value(0) gives null for an empty menu, where indexing would be out of range. The submenu
        // can be read before it has been opened.
        QMenu* sub = menu->actions().value(0) ? menu->actions()[0]->menu() : nullptr;
        ASSERT_NE(sub, nullptr);
        seen.sub = texts(sub);
        for (QAction* a : sub->actions()) {
          seen.subChecked << a->isChecked();
          seen.subCheckable << a->isCheckable();
        }
      }),
      Script::Key(Qt::Key_Down),   // モード
      Script::Key(Qt::Key_Right),  // opens it, on 通常
      Script::Key(Qt::Key_Down),   // 上級
      Script::Key(Qt::Key_Return),
  });
  EXPECT_EQ(host::qt::PopupMenu(nullptr, GameMenu()), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(seen.top, (QStringList{"モード", "-", "バージョン情報", "-", "終了"}));
  EXPECT_EQ(seen.sub, (QStringList{"通常", "上級"}));
  EXPECT_EQ(seen.subChecked, (QList<bool>{true, false}));
  EXPECT_EQ(seen.subCheckable, (QList<bool>{true, false})) << "only a checked item shows a mark";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// With nothing highlighted yet, Up wraps round to the bottom entry, 終了, whose id is 3.
TEST(QtMenu, ExitIsTheLastItemUpFromNothing) {
  Script script({Script::Key(Qt::Key_Up), Script::Key(Qt::Key_Return)});
  EXPECT_EQ(host::qt::PopupMenu(nullptr, GameMenu()), 3);
  EXPECT_TRUE(script.Finished());
}

// Nothing chosen is -1, since 0 is already the id of 通常.
TEST(QtMenu, ADismissedMenuChoosesNothing) {
  const Script::Step clickElsewhere = [] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return false;
    // The point is in the popup's own coordinates, so -20, -20 lies above and to the left of it.
    // The open popup still receives the click and takes it as a dismissal.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
    return true;
  };
  // In the second way the first Escape closes just the submenu, and another is needed for the menu
  // itself.
  const std::vector<std::vector<Script::Step>> ways{
      {Script::Key(Qt::Key_Escape)},
      {Script::Key(Qt::Key_Down), Script::Key(Qt::Key_Right), Script::Key(Qt::Key_Escape), Script::Key(Qt::Key_Escape)},
      {clickElsewhere},
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    Script script(ways[i]);
    EXPECT_EQ(host::qt::PopupMenu(nullptr, GameMenu()), -1);
    EXPECT_TRUE(script.Finished());
    // A popup left open here would take the keys meant for the next way.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

// ---------------------------------------------------------------- the dialog

// What the user did to the dialog; the close box and the OK button close it,
// as the form does.
struct DialogUser : host::DialogEvents {
  std::vector<std::string> clicked;
  int closeRequests = 0;
  // Outlives Run(), so a test can still examine the hidden dialog and its controls.
  std::unique_ptr<host::Dialog> dialog;
  bool open = false;
  void Clicked(const std::string& control) override {
    clicked.push_back(control);
    Close();
  }
  void CloseRequested() override {
    ++closeRequests;
    Close();
  }
  // Ends the loop in Run() and hides the dialog without destroying it: this is called from the
  // dialog's own notifications, and the tests look at it afterwards.
  void Close() {
    open = false;
    dialog->Hide();
  }
  // Shows the version dialog and runs the loop until it is closed.
  void Run() {
    dialog = host::qt::MakeDialog(frm_Version::Description(), *this, [] { QCoreApplication::processEvents(); });
    // Set before Show(): if events already run in there and a script closes the dialog, setting it
    // later would undo Close() and the loop below would wait for a close that has already
    // happened.
    open = true;
    dialog->Show();
    QEventLoop loop;
    while (open) loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
};

TEST(QtDialog, TheVersionDialogsLook) {
  DialogUser user;
  QImage shot;
  QRect frame, screen;
  bool modal = false;
  Script script({Script::WhenDialogUp([&](QDialog& d) {
    // The picture, frame and modality are taken while the dialog is up, before d.close() leads
    // through CloseRequested() to hiding it.
    shot = d.grab().toImage();
    frame = d.frameGeometry();
    screen = d.screen()->geometry();
    modal = d.isModal();
    d.close();
  })});
  user.Run();
  ASSERT_TRUE(script.Finished());
  // A cast across from the host's interface to the toolkit's class; it throws if the dialog is not
  // a QDialog.
  auto& d = dynamic_cast<QDialog&>(*user.dialog);

  EXPECT_TRUE(modal);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_EQ(d.size(), QSize(263, 75));
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "no way to resize it";
  const Qt::WindowFlags flags = d.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // The whole window in the middle of the screen, to the pixel that halving allows.
  EXPECT_LE(std::abs(frame.x() - (screen.x() + (screen.width() - frame.width()) / 2)), 1) << frame.x();
  // With a screen 600 high and a frame 75 high, the exact middle is 262.5; the division gives 262,
  // and 261 to 263 pass.
  EXPECT_LE(std::abs(frame.y() - (screen.y() + (screen.height() - frame.height()) / 2)), 1) << frame.y();

  // Each control where the description puts it.
  for (const host::DialogControl& c : frm_Version::Description().controls) {
    // Relies on each widget carrying its control's name as its object name.
    auto* w = d.findChild<QWidget*>(QString::fromStdString(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), QRect(c.box.x, c.box.y, c.box.width, c.box.height)) << c.name;
  }
  auto* ok = d.findChild<QPushButton*>("Command1");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->isDefault());

  // The Mincho, or its stand-in, found among the installed fonts.
  auto* label3 = d.findChild<QLabel*>("Label3");
  ASSERT_NE(label3, nullptr);
  EXPECT_EQ(label3->text(), "Quibbet");
  // QFontInfo reports the font actually matched, while font() reports the one asked for. Family
  // and weight are checked on the match, the exact point size on the request.
  const QFontInfo mincho(label3->font());
  EXPECT_TRUE(mincho.family() == "ＭＳ Ｐ明朝" || mincho.family() == "IPAPMincho") << mincho.family().toStdString();
  EXPECT_TRUE(mincho.bold());
  EXPECT_DOUBLE_EQ(label3->font().pointSizeF(), 11.25);
  auto* label2 = d.findChild<QLabel*>("Label2");
  ASSERT_NE(label2, nullptr);
  EXPECT_EQ(label2->text(), "Version 1.0.0");
  EXPECT_TRUE(QFontInfo(label2->font()).bold());
  EXPECT_DOUBLE_EQ(label2->font().pointSizeF(), 9.75);

  // The picture and the window's icon show the description's pixels.
  const host::Picture& icon = frm_Version::Description().icon;
  // RGB32 leaves transparency out, so only colours are compared. Images of different sizes are
  // unequal, so the 32 x 32 icon pixmap below also fixes the size.
  QImage want(icon.width, icon.height, QImage::Format_RGB32);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) want.setPixel(x, y, icon.pixels[static_cast<std::size_t>(y * icon.width + x)]);
  auto* image1 = d.findChild<QLabel*>("Image1");
  ASSERT_NE(image1, nullptr);
  EXPECT_EQ(image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), want);
  EXPECT_EQ(d.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32), want);

  // The rule: white on the row at 870 twips, the window-text colour on the
  // two rows from 885 twips, from the left edge to the right.
  ASSERT_EQ(shot.size(), QSize(263, 75));
  // At 15 twips to a pixel, 870 is row 58 and 885 is row 59. Rows 57 and 61 must differ from the
  // dark colour, which pins the dark part to exactly two rows.
  const QRgb dark = d.palette().color(QPalette::WindowText).rgb();
  for (int x : {0, 131, 262}) {
    EXPECT_EQ(shot.pixel(x, 58), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(shot.pixel(x, 59), dark) << x;
    EXPECT_EQ(shot.pixel(x, 60), dark) << x;
    EXPECT_NE(shot.pixel(x, 57), dark) << x;
    EXPECT_NE(shot.pixel(x, 61), dark) << x;
  }
}

TEST(QtDialog, OkEnterAndTheCloseBoxReachTheFormButEscapeDoesNot) {
  struct Case {
    const char* how;
    std::function<void(QDialog&)> close;
    std::vector<std::string> clicked;
    int closeRequests;
  };
  const Case cases[] = {
      {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, {"Command1"}, 0},
      {"the OK button", [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("Command1"), Qt::LeftButton); },
       {"Command1"}, 0},
      {"the close box", [](QDialog& d) { d.close(); }, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    DialogUser user;
    bool stayedAfterEscape = false;
    Script script({Script::WhenDialogUp([&](QDialog& d) {
      // Escape comes first in the same step, so its lack of effect is recorded before the case's
      // own way of closing.
      QTest::keyClick(&d, Qt::Key_Escape);
      stayedAfterEscape = d.isVisible() && user.clicked.empty() && user.closeRequests == 0;
      c.close(d);
    })});
    user.Run();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(stayedAfterEscape);
    // Both lists are compared whole: OK and Enter must not also count as a close request, nor the
    // close box as a click.
    EXPECT_EQ(user.clicked, c.clicked);
    EXPECT_EQ(user.closeRequests, c.closeRequests);
    EXPECT_FALSE(dynamic_cast<QDialog&>(*user.dialog).isVisible());
  }
}

// ---------------------------------------------------------------- the window

// What the window told the core.
struct WindowUser : host::WindowEvents {
  std::vector<std::string> events;
  void Pressed(int button, int shift, host::PointF at) override {
    events.push_back("press " + std::to_string(button) + " " + std::to_string(shift) + " at " +
                     std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y)));
  }
  void DoubleClicked(host::PointF at) override {
    events.push_back("double-click at " + std::to_string(static_cast<int>(at.x)) + "," +
                     std::to_string(static_cast<int>(at.y)));
  }
  void CloseRequested() override { events.push_back("close"); }
  void Exposed() override { events.push_back("exposed"); }
  host::FrameView Paint() override { return {pixels, 1, 1, 1}; }
  std::uint32_t pixels[1] = {0xFF404040u};
};

TEST(QtWindow, OnlyTheLeftButtonDoubleClicksAndTheCloseIsTheCoresToDecide) {
  WindowUser user;
  host::qt::QtWindow window(user, "Form1", false);
  window.SetGeometry({0, 0, 32, 32});
  window.SetVisible(true);
  // The native window exists only once the widget has been shown. Sending the mouse to it takes
  // the clicks through the toolkit's own delivery.
  QWindow* handle = window.windowHandle();
  ASSERT_NE(handle, nullptr);
  QTest::mouseDClick(handle, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 4));
  QTest::mouseDClick(handle, Qt::RightButton, {}, QPoint(5, 6));
  // This is the toolkit's close, which merely reports the request; Close() further down is the
  // host's and does hide the window.
  window.close();
  EXPECT_TRUE(window.Visible()) << "the toolkit's close does not hide the window";
  // A double click is two presses. The left button's second becomes a double-click, the right
  // button's stays a press. The whole list must match, so an "exposed" would fail it too.
  const std::vector<std::string> expected{"press 1 1 at 3,4", "double-click at 3,4", "press 2 0 at 5,6",
                                          "press 2 0 at 5,6", "close"};
  EXPECT_EQ(user.events, expected);
  window.Close();
  EXPECT_FALSE(window.Visible());
}

// ---------------------------------------------------------------- the keys

TEST(QtFocusKeys, TheWindowsOwnKeyEventsPlayTheKeyboard) {
  int told = 0;
  std::unique_ptr<host::KeyFeed> keys = host::qt::MakeFocusKeys([&] { ++told; });
  // The feed is given no window, so it has to notice events sent to this unrelated, unshown
  // widget.
  QWidget window;
  auto key = [&](QEvent::Type type, int qtKey, bool repeat = false) {
    QKeyEvent e(type, qtKey, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(&window, &e);
  };
  // One feed serves all the steps in order, so state carries over. A press is reported by one
  // Query: the repeat reads held but not pressed, as the step before used the press up. One
  // release ends the hold although both Return and Enter went down.
  const struct {
    const char* what;
    std::function<void()> act;
    int vk;
    bool held, pressed;
    bool told;
  } steps[] = {
      {"Return goes down", [&] { key(QEvent::KeyPress, Qt::Key_Return); }, 13, true, true, true},
      {"the keypad's Enter is Return too", [&] { key(QEvent::KeyPress, Qt::Key_Enter); }, 13, true, true, true},
      {"a repeat is no new press", [&] { key(QEvent::KeyPress, Qt::Key_Return, true); }, 13, true, false, false},
      {"Return comes up", [&] { key(QEvent::KeyRelease, Qt::Key_Enter); }, 13, false, false, true},
      {"a key the game does not read", [&] { key(QEvent::KeyPress, Qt::Key_A); }, 13, false, false, false},
      {"Left goes down", [&] { key(QEvent::KeyPress, Qt::Key_Left); }, 37, true, true, true},
      {"the program loses the focus",
       [&] {
         // No release for Left is ever sent; losing the focus alone must let it go.
         QEvent e(QEvent::ApplicationDeactivate);
         QCoreApplication::sendEvent(QCoreApplication::instance(), &e);
       },
       37, false, false, true},
  };
  for (const auto& step : steps) {
    const int before = told;
    step.act();
    const host::KeyState k = keys->Query(step.vk);
    EXPECT_EQ(k.held, step.held) << step.what;
    EXPECT_EQ(k.pressed, step.pressed) << step.what;
    // Asks whether the callback ran at least once during the step, not how often.
    EXPECT_EQ(told > before, step.told) << step.what;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Headless always, also when CTest lists the cases outside the test
  // environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // One application object serves all the tests, since widgets need it. It comes after the
  // platform is set, which it reads on construction.
  QApplication app(argc, argv);
  // Otherwise closing the last window in one test would ask the application to quit, which could
  // cut short an event loop the tests still need.
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
