// The game window's mouse, its popup menu and the version dialog, on the real
// Form1 built offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "art/icon.h"
#include "core/menu.h"
#include "game/Form1.h"
#include "host/test/test_host.h"
#include "support/files.h"
#include "support/seams.h"
#include "ui/frmMenu.h"
#include "ui/frm_Version.h"

using core::MenuItem;
using core::Single;
using host::MenuEntry;
using host::test::TestWindow;

namespace {

using support::ReadBytes;
using support::WriteBytes;

// Gives each test a game of its own on the test host. The hooks in seams.host play the user: a
// test sets what the popup or the dialog answers, presses, then looks at the form and the settings
// file.
struct Ui : ::testing::Test {
  // Declared before form, so it is built first and destroyed last: the game's window goes while
  // the host and its folder are still there.
  TestSeams seams;
  // The game window and its menu form, connected as the program connects
  // them; used as a pointer to the window.
  struct GameWindow {
    std::unique_ptr<app::Game> game;
    Form1* operator->() const { return &game->form; }
    // Null after reset, while operator-> does not check: a test that resets the game has to build
    // another before it touches the form again.
    Form1* get() const { return game ? &game->form : nullptr; }
    explicit operator bool() const { return game != nullptr; }
    void reset() { game.reset(); }
  } form;

  // gtest calls this before each test; tests that end the game in a loop call it again by hand for
  // the next round, after form.reset().
  void SetUp() override {
    form.game = std::make_unique<app::Game>();
    form->Form_Load();
  }
  // The cast holds because the window comes from the test host; tests use it to press, to ask for
  // a close and to set the scale, geometry and placing state directly.
  TestWindow& Window() const { return *static_cast<TestWindow*>(form->HostWindow()); }
  std::filesystem::path Ini() const { return seams.folder / "quibbet.ini"; }
  frmMenu& Menu() { return form.game->menu; }

  // Right press on the form whose popup picks the item at `path` (empty to
  // dismiss); true when the press ended the program.
  bool Choose(const std::vector<std::string>& path) {
    // The path is made of captions, outermost first, and EntryId turns it into the id the host
    // would return; -1 stands for a popup closed without a choice.
    seams.host.choosePopup = [&](host::Window&, const std::vector<MenuEntry>& entries) {
      return path.empty() ? -1 : host::test::EntryId(entries, path);
    };
    bool ended = false;
    // The test host reports the program's end as an exception. Catching it here lets the test go
    // on to read the file and the forms the end left behind.
    try {
      form->Form_MouseDown(core::vbRightButton, 0, 0, 0);
    } catch (const host::test::ProgramEnded&) {
      ended = true;
    }
    // The hook holds a reference to `path`, which is gone after the return, so it must not stay
    // installed for a later press.
    seams.host.choosePopup = nullptr;
    return ended;
  }
};

// ---------------------------------------------------------------- presses

TEST_F(Ui, APressStopsTheTimerForItsWholeLengthAndRestartsItWhateverItWas) {
  struct Case {
    int button;
    bool enabledBefore;
  };
  // Both timer states for each button: with the timer off before, a press that merely restored the
  // old state would fail the check for a running timer.
  const Case cases[] = {{core::vbLeftButton, true},   {core::vbLeftButton, false},
                        {core::vbRightButton, true},  {core::vbRightButton, false},
                        {core::vbMiddleButton, true}, {core::vbMiddleButton, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << ", timer on before: " << c.enabledBefore);
    int popups = 0, drags = 0;
    // The timer is checked inside the hooks, as that is the one moment the menu is open or the
    // drag is going on; after the press it is running again.
    seams.host.choosePopup = [&](host::Window& owner, const std::vector<MenuEntry>&) {
      ++popups;
      EXPECT_EQ(&owner, form->HostWindow());
      EXPECT_FALSE(form->Timer1.Enabled()) << "the game runs while the menu is open";
      return -1;
    };
    seams.host.onDrag = [&](host::Window& w) {
      ++drags;
      EXPECT_EQ(&w, form->HostWindow());
      EXPECT_FALSE(form->Timer1.Enabled()) << "the game runs during the drag";
    };
    form->Timer1.SetEnabled(c.enabledBefore);
    form->Form_MouseDown(c.button, 0, 0, 0);
    // Right opens one popup and no drag, left starts one drag and no popup, and middle does
    // neither, yet still leaves the timer on.
    EXPECT_EQ(popups, c.button == core::vbRightButton ? 1 : 0);
    EXPECT_EQ(drags, c.button == core::vbLeftButton ? 1 : 0);
    EXPECT_TRUE(form->Timer1.Enabled());

    // The message label does the same as the form.
    popups = drags = 0;
    // Set again because the press on the form has just left the timer on, which would hide the
    // cases that start with it off.
    form->Timer1.SetEnabled(c.enabledBefore);
    form->Label1.onMouseDown(c.button, 0, 0, 0);
    EXPECT_EQ(popups, c.button == core::vbRightButton ? 1 : 0);
    EXPECT_EQ(drags, c.button == core::vbLeftButton ? 1 : 0);
    EXPECT_TRUE(form->Timer1.Enabled());
  }
}

// What each pixel of the window shows on top, from the shapes of the
// children in their stacking order.
struct HitMap : Ui {
  // kKinds is the count, not a kind: it sizes the samples and ends the loop over them. The names
  // in the test below follow this order.
  enum Kind { kLabel, kEnemy, kPlayer, kWall, kCorridor, kKinds };

  // Asks from the top of the stack down and the first hit wins, so a pixel where an enemy stands
  // over the player counts as enemy. What no child covers is corridor.
  Kind At(int x, int y) const {
    auto inShape = [&](const core::Surface& s) {
      if (!s.Visible() || !s.HasShape()) return false;
      // A shape is in its child's own pixels, so the child's corner is taken off first. Positions
      // are in twips, 15 to the pixel: a Left of 450 puts the corner at x = 30.
      const core::Point origin{static_cast<int>(s.Left() / 15), static_cast<int>(s.Top() / 15)};
      return s.Shape()->contains(core::Point{x, y} - origin);
    };
    // The plate is taken as its full rectangle, with no shape asked for, unlike the three
    // pictures.
    const core::Rect plate(static_cast<int>(form->PicLabel.Left() / 15), static_cast<int>(form->PicLabel.Top() / 15),
                      static_cast<int>(form->PicLabel.Width() / 15), static_cast<int>(form->PicLabel.Height() / 15));
    if (form->PicLabel.Visible() && plate.contains(core::Point{x, y})) return kLabel;
    if (inShape(form->Picture3)) return kEnemy;
    if (inShape(form->Picture2)) return kPlayer;
    if (inShape(form->Picture1)) return kWall;
    return kCorridor;
  }
  // One pixel of each kind.
  std::vector<core::Point> Samples() const {
    // An x of -1 marks a kind not met yet. The scan goes row by row and keeps the first pixel of
    // each kind; a kind that is nowhere keeps its -1 for the caller to notice.
    std::vector<core::Point> found(kKinds, core::Point{-1, -1});
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (found[At(x, y)].x < 0) found[At(x, y)] = core::Point{x, y};
    return found;
  }
};

TEST_F(HitMap, OnlyCorridorsAndTheMessageReachTheHandlers) {
  // The form's children are placed as start-up leaves them: the player and
  // the enemies on their start boxes, the "Start!" plate up.
  ASSERT_TRUE(form->PicLabel.Visible());
  const std::vector<core::Point> samples = Samples();
  const char* names[] = {"label", "enemy", "player", "wall", "corridor"};

  std::vector<std::string> reached;
  // The form's own handlers are kept and called from the recorders, so a press is both noted and
  // carried out; the popup count below depends on that.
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
  seams.host.choosePopup = [&](host::Window&, const std::vector<MenuEntry>&) {
    ++popups;
    return -1;
  };

  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(names[kind]);
    // Without a pixel of this kind the press would land at -1, -1 and prove nothing.
    ASSERT_GE(samples[kind].x, 0) << "no pixel of this kind on the start screen";
    reached.clear();
    popups = 0;
    // Pressed on the window by position, not by calling a handler, so that the way from a pixel to
    // its handler is what gets tested.
    Window().Press(host::kRightButton, samples[kind].x, samples[kind].y);
    const std::vector<std::string> expected =
        kind == kLabel ? std::vector<std::string>{"Label1"}
                       : kind == kCorridor ? std::vector<std::string>{"Form1"} : std::vector<std::string>{};
    EXPECT_EQ(reached, expected);
    // A press that reached a handler opens one popup, and one on a wall, the player or an enemy
    // opens none, so the count equals the length of `expected`.
    EXPECT_EQ(popups, static_cast<int>(expected.size()));
  }
}

TEST_F(HitMap, ASecondQuickPressIsADoubleClickNotAnotherPress) {
  const std::vector<core::Point> samples = Samples();
  std::vector<std::string> events;
  // These recorders do not call the real handlers: a real double click ends the program, which
  // would cut the list short.
  form->onMouseDown = [&](int b, int, Single, Single) { events.push_back("Form1 down " + std::to_string(b)); };
  form->onDblClick = [&] { events.push_back("Form1 dblclick"); };
  form->Label1.onMouseDown = [&](int b, int, Single, Single) { events.push_back("Label1 down " + std::to_string(b)); };
  form->Label1.onDblClick = [&] { events.push_back("Label1 dblclick"); };

  for (int kind : {kCorridor, kLabel, kWall}) Window().DoubleClick(samples[kind].x, samples[kind].y);
  // Three double clicks give four events: a press and a double click each for the corridor and the
  // label, nothing for the wall. The second press of a pair does not show up as another "down 1".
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
  // The tree in the order the popup lists it. The two speed items share a name and are told apart
  // by index 0 and 1; the others have index -1.
  const std::vector<Node> expected{
      {"medit", "モード", -1, false, {{"h_c", "通常", 0, true, {}}, {"h_c", "上級", 1, false, {}}}},
      {"sep002", "-", -1, false, {}},
      {"mver", "バージョン情報", -1, false, {}},
      {"sep001", "-", -1, false, {}},
      {"mend", "終了", -1, false, {}},
  };
  std::vector<MenuEntry> shown;
  int popups = 0;
  seams.host.choosePopup = [&](host::Window&, const std::vector<MenuEntry>& entries) {
    ++popups;
    // Copied, so that the entries can be compared after the press is over.
    shown = entries;
    return -1;
  };
  form->Form_MouseDown(core::vbRightButton, 0, 0, 0);
  ASSERT_EQ(popups, 1);
  EXPECT_EQ(Menu().mpop.Name, "mpop");

  // A std::function, since the lambda calls itself for the children. It returns void because
  // ASSERT_EQ leaves the function it stands in, here just the current level; that also keeps the
  // loop from indexing past a shorter list.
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
  compare(Menu().mpop.Children, expected);

  // What the host shows: the same tree, separators as separators, only the
  // checked item marked, every item its own id.
  std::vector<int> ids;
  std::function<void(const std::vector<MenuEntry>&, const std::vector<Node>&)> shows =
      [&](const std::vector<MenuEntry>& got, const std::vector<Node>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
          SCOPED_TRACE(want[i].caption);
          EXPECT_EQ(got[i].separator, want[i].caption == "-");
          EXPECT_EQ(got[i].caption, got[i].separator ? "" : want[i].caption);
          EXPECT_EQ(got[i].checked, want[i].checked);
          EXPECT_TRUE(got[i].enabled);
          // Ids are gathered from the items that can be picked, four in this tree; separators and
          // the parent of the speed items are left out.
          if (!got[i].separator && want[i].children.empty()) ids.push_back(got[i].id);
          shows(got[i].children, want[i].children);
        }
      };
  shows(shown, expected);
  // Sorting puts equal ids side by side, where adjacent_find sees them, and the smallest in front.
  // That one must not be negative, as -1 means dismissed.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two items share an id";
  EXPECT_GE(ids.front(), 0);
  EXPECT_FALSE(Menu().Visible()) << "the menu form is never shown";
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
    // The cases share one form, so the first click sets the starting mode whatever the case before
    // left. For {0, 1} it gives 80, then the second click gives 60; for {1, 7} the second click
    // leaves the 60 alone.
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
  // False from Choose means the press came back without ending the program.
  EXPECT_FALSE(Choose({"モード", "上級"}));
  EXPECT_EQ(form->Timer1.Interval(), 60);
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_TRUE(Menu().h_c[1].Checked && !Menu().h_c[0].Checked);
  EXPECT_FALSE(Choose({"モード", "通常"}));
  EXPECT_EQ(form->Timer1.Interval(), 80);
  EXPECT_TRUE(Menu().h_c[0].Checked && !Menu().h_c[1].Checked);
}

// The chosen item's Click has run before the press ends.
TEST_F(Ui, TheChosenItemRunsBeforeThePressEnds) {
  // Starts as true so that the test fails if the popup never opens.
  bool timerOn = true;
  seams.host.choosePopup = [&](host::Window&, const std::vector<MenuEntry>& entries) {
    timerOn = form->Timer1.Enabled();
    return host::test::EntryId(entries, {"モード", "上級"});
  };
  form->Form_MouseDown(core::vbRightButton, 0, 0, 0);
  EXPECT_FALSE(timerOn);
  EXPECT_EQ(form->Timer1.Interval(), 60);
  EXPECT_TRUE(Menu().h_c[1].Checked && !Menu().h_c[0].Checked);
  EXPECT_TRUE(form->Timer1.Enabled());
}

TEST_F(Ui, DismissingTheMenuChangesNothing) {
  // A file is there beforehand, so that a save during the press would show as changed text.
  WriteBytes(Ini(), "[Data]\r\nX=1\r\nY=2\r\n");
  // -1 is the host's answer for a dismissed popup; 99 is an answer that must have no effect
  // either.
  for (const int dismissed : {-1, 99}) {
    SCOPED_TRACE(dismissed);
    seams.host.choosePopup = [&](host::Window&, const std::vector<MenuEntry>&) { return dismissed; };
    // Off before each press, so the check for a running timer after the loop shows that a
    // dismissed menu restarts it too.
    form->Timer1.SetEnabled(false);
    form->Form_MouseDown(core::vbRightButton, 0, 0, 0);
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
    // Removed so that the text read below can come from this exit alone.
    std::filesystem::remove(Ini());
    // The first round uses the game the fixture built; later rounds need a new one, since the
    // round before ended and reset its own.
    if (!form) SetUp();
    form->Move(c.leftPx * 15, c.topPx * 15);
    ASSERT_TRUE(Choose({"終了"}));
    EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=" + c.x + "\r\nY=" + c.y + "\r\n");
    EXPECT_FALSE(form->Loaded());
    EXPECT_TRUE(Menu().Loaded());
    // The menu form is where the unloading starts and it stays in the list; the game window and
    // any other form must be gone from it.
    std::vector<std::string> loaded;
    for (core::Form* f : core::Forms()) loaded.push_back(f->FormName());
    EXPECT_EQ(loaded, std::vector<std::string>{"frmMenu"});
    form.reset();
  }
}

// What the window system made of the window, where it could not have had
// the place it reports: the exit stores nothing, and the file keeps the last
// real place.
TEST_F(Ui, ExitStoresNoPlaceTheWindowCouldNotHaveHad) {
  struct Case {
    const char* what;
    std::function<void(TestWindow&)> made;
  };
  const Case cases[] = {
      {"no scale", [](TestWindow& w) { w.scale = 0; }},
      {"a scale that is not a number", [](TestWindow& w) { w.scale = std::nan(""); }},
      {"an infinite scale", [](TestWindow& w) { w.scale = INFINITY; }},
      {"a negative scale", [](TestWindow& w) { w.scale = -1; }},
      {"less than a device pixel to a pixel", [](TestWindow& w) { w.scale = 0.5; }},
      {"another size than the form's", [](TestWindow& w) { w.geometry.width = 1000; }},
      {"a place beyond the window system's coordinates", [](TestWindow& w) { w.geometry.x = 40000; }},
      {"a place beyond them at its scale", [](TestWindow& w) {
         // The scale counts device pixels to a pixel, so -900 at a scale of 1000 lies at -900,000
         // device pixels.
         w.scale = 1000;
         w.geometry.x = -900;
       }},
  };
  // Differs from the 450, -150 the form is moved to, so that a stored place could not be mistaken
  // for the kept one.
  const std::string before = "[Data]\r\nX=1500\r\nY=750\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Ini(), before);
    if (!form) SetUp();
    // An ordinary place first and the change to the window after it: what `made` sets is then the
    // one reason for storing nothing.
    form->Move(450, -150);
    c.made(Window());
    ASSERT_TRUE(Choose({"終了"}));
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_FALSE(form->Loaded());
    form.reset();
  }
}

TEST_F(Ui, ExitKeepsTheOtherLinesOfTheFile) {
  // X stands in two sections, and in [Data] Y comes before X with another key between them. The
  // new values must go into the lines of [Data] where they stand: Y=7 becomes Y=-150, X=9 becomes
  // X=450, and X=1 under [Other] stays.
  WriteBytes(Ini(), "; kept\r\n[Other]\r\nX=1\r\n[Data]\r\nY=7\r\nZ=keep\r\nX=9\r\n");
  form->Move(450, -150);
  ASSERT_TRUE(Choose({"終了"}));
  EXPECT_EQ(ReadBytes(Ini()), "; kept\r\n[Other]\r\nX=1\r\n[Data]\r\nY=-150\r\nZ=keep\r\nX=450\r\n");
}

// Unloads the menu form directly, with no popup or click, to show that saving and ending hang on
// the unload itself and not on the exit item.
TEST_F(Ui, AnyUnloadOfTheMenuFormSavesAndEnds) {
  form->Move(450, -150);
  EXPECT_THROW(core::Unload(Menu()), host::test::ProgramEnded);
  EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=450\r\nY=-150\r\n");
  EXPECT_FALSE(form->Loaded());
}

// However the end comes, a window the window system has not yet put in its
// place (shown, its manager still placing it; or not shown yet) has no place
// of the game's to save: the stored one stays as it was.
TEST_F(Ui, AnEndBeforeTheWindowIsPlacedLeavesTheStoredPlaceAsItWas) {
  // `end` takes the fixture as an argument, so the lambdas in the table need no capture.
  struct Ending {
    const char* name;
    std::function<void(Ui&)> end;
  };
  const Ending endings[] = {
      {"the menu's exit", [](Ui& t) { t.Choose({"終了"}); }},
      {"the window manager's close", [](Ui& t) { t.Window().RequestClose(); }},
      {"the end of the session", [](Ui&) { core::EndSession(); }},
      // What the program does when the display goes away.
      {"the display lost", [](Ui& t) { t.Menu().SavePlace(); }},
  };
  struct State {
    const char* name;
    bool visible, placing, saved;
  };
  // The place is saved in just one state: the window is visible and no longer being placed.
  const State states[] = {
      {"placed", true, false, true},
      {"still being placed", true, true, false},
      {"not shown", false, false, false},
  };
  const std::string stored = "[Data]\r\nX=1500\r\nY=3000\r\n";
  // Four endings by three states make twelve rounds, each with its own game and a freshly written
  // file, so no round can pass on what another saved.
  for (const Ending& e : endings) {
    for (const State& w : states) {
      SCOPED_TRACE(std::string(e.name) + ", the window " + w.name);
      if (!form) SetUp();
      WriteBytes(Ini(), stored);
      form->Move(450, -150);
      Window().visible = w.visible;
      Window().placing = w.placing;
      // Choose catches the end itself, while the other endings call straight in and may let it
      // through. Thrown or not, the file is what decides.
      try {
        e.end(*this);
      } catch (const host::test::ProgramEnded&) {
      }
      EXPECT_EQ(ReadBytes(Ini()), w.saved ? "[Data]\r\nX=450\r\nY=-150\r\n" : stored);
      form.reset();
    }
  }
}

TEST_F(Ui, ClosingTheGameWindowSavesAndEndsAsTheMenusExitDoes) {
  // The window manager's close (Alt+F4, the end of the session) must not leave
  // a running game with no window.
  form->Move(450, -150);
  // The window system's close request reaches the window's handler...
  auto handler = form->onCloseRequest;
  // The handler is first swapped for a counter, which separates the two halves: that the request
  // arrives, and what the form's own handler then does with it.
  int requests = 0;
  form->onCloseRequest = [&] { ++requests; };
  Window().RequestClose();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(std::filesystem::exists(Ini())) << "the recording handler saves nothing";
  // ...and the form's own handler unloads it, which saves and ends.
  form->onCloseRequest = handler;
  EXPECT_THROW(Window().RequestClose(), host::test::ProgramEnded);
  EXPECT_EQ(ReadBytes(Ini()), "[Data]\r\nX=450\r\nY=-150\r\n");
}

TEST_F(Ui, ADoubleClickEndsAtOnceAndWritesNothing) {
  const std::string before = "[Data]\r\nX=1\r\nY=2\r\n";
  // Both handlers run on the same game: as a double click unloads nothing, the form is still there
  // for the second round.
  for (auto dblClick : {&Form1::Form_DblClick, &Form1::Label1_DblClick}) {
    WriteBytes(Ini(), before);
    form->Move(450, -150);
    // GameWindow offers -> but not ->*, so the member pointer needs the plain pointer from get().
    EXPECT_THROW((form.get()->*dblClick)(), host::test::ProgramEnded);
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_TRUE(form->Loaded()) << "nothing is unloaded";
  }
  // The events reach those handlers.
  std::filesystem::remove(Ini());
  // With the file removed first, a write of any kind would show as a file that exists.
  EXPECT_THROW(form->onDblClick(), host::test::ProgramEnded);
  EXPECT_THROW(form->Label1.onDblClick(), host::test::ProgramEnded);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// ---------------------------------------------------------------- the dialog

TEST_F(Ui, TheVersionDialogFromTheMenuPausesTheGameUntilItCloses) {
  // The starting values are the opposite of what is expected, so a dialog that never came up fails
  // the checks.
  struct Seen {
    bool up = false, timerOn = true, modal = false;
    int forms = 0;
  } seen;
  seams.host.onDialog = [&](host::test::TestDialog& d) {
    seen.up = d.visible;
    seen.timerOn = form->Timer1.Enabled();
    seen.modal = d.modal;
    seen.forms = static_cast<int>(core::Forms().size());
    // Pressing OK from inside the hook closes the dialog, so that the press on the game window can
    // come to its end.
    d.Click("Command1");
  };
  // Counted beforehand because the program's own forms are in the list as well; the dialog must
  // add one while it is up and take it away again.
  const int formsBefore = static_cast<int>(core::Forms().size());
  EXPECT_FALSE(Choose({"バージョン情報"}));
  EXPECT_TRUE(seen.up);
  EXPECT_FALSE(seen.timerOn);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.forms, formsBefore + 1) << "the dialog is loaded while it is up";
  EXPECT_EQ(static_cast<int>(core::Forms().size()), formsBefore) << "and unloaded when it closes";
  EXPECT_TRUE(form->Timer1.Enabled());
}

TEST_F(Ui, TheVersionDialogsLook) {
  const host::DialogDescription d = frm_Version::Description();
  EXPECT_EQ(d.title, "バージョン情報");
  // 3945 x 1125 twips at 15 twips to the pixel.
  EXPECT_EQ(d.size, (host::Size{263, 75}));
  struct Control {
    const char* name;
    host::DialogControl::Kind kind;
    host::Rect twips;
  };
  using Kind = host::DialogControl::Kind;
  // The controls are compared by position, so their order is fixed here as well; the indexes 0, 1,
  // 2 and 4 used further down rely on it.
  const Control controls[] = {{"Image1", Kind::kPicture, {180, 210, 480, 480}},
                              {"Label3", Kind::kLabel, {840, 180, 2055, 285}},
                              {"Label2", Kind::kLabel, {1515, 525, 1515, 285}},
                              {"Line1", Kind::kRule, {0, 870, 3945, 45}},
                              {"Command1", Kind::kButton, {3075, 120, 795, 345}}};
  ASSERT_EQ(d.controls.size(), std::size(controls));
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    const Control& c = controls[i];
    const host::DialogControl& got = d.controls[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.kind, c.kind);
    const host::Rect& t = c.twips;
    // The table is in twips, the description in whole pixels. Label3's {840, 180, 2055, 285}
    // becomes {56, 12, 137, 19}; the numbers in the table all divide by 15 without a remainder.
    EXPECT_EQ(got.box, (host::Rect{t.x / 15, t.y / 15, t.width / 15, t.height / 15}));
  }
  const host::DialogControl& label3 = d.controls[1];
  EXPECT_EQ(label3.text, "Quibbet");
  EXPECT_EQ(label3.font.families, (std::vector<std::string>{"ＭＳ Ｐ明朝", "IPAPMincho", "IPA P明朝", "IPAMincho"}));
  EXPECT_TRUE(label3.font.bold);
  EXPECT_DOUBLE_EQ(label3.font.points, 11.25);
  const host::DialogControl& label2 = d.controls[2];
  EXPECT_EQ(label2.text, "Version 1.0.0");
  EXPECT_TRUE(label2.font.bold);
  EXPECT_DOUBLE_EQ(label2.font.points, 9.75);
  EXPECT_EQ(d.controls[4].text, "OK");
  EXPECT_TRUE(d.controls[4].isDefault);

  // The picture and the dialog's icon are the program's icon, from the rules.
  host::Picture icon{art::kIconSide, art::kIconSide, {}};
  for (const core::Long bgr : art::IconColors()) {
    const auto c = static_cast<std::uint32_t>(bgr);
    // The colour has red in its lowest byte, the picture wants it above green and blue, under a
    // full alpha. Red moves up 16 bits, green stays and blue moves down: 0x112233 becomes
    // 0xFF332211.
    icon.pixels.push_back(0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
  }
  EXPECT_EQ(d.controls[0].picture.pixels, icon.pixels);
  EXPECT_EQ(d.icon.pixels, icon.pixels);
  EXPECT_EQ(d.icon.width, art::kIconSide);
}

TEST_F(Ui, TheVersionDialogClosesWithOkOrTheCloseBox) {
  const std::function<void(host::test::TestDialog&)> ways[] = {
      [](host::test::TestDialog& d) { d.Click("Command1"); },
      [](host::test::TestDialog& d) { d.RequestClose(); },
  };
  for (const auto& close : ways) {
    // A new dialog for each way of closing, destroyed at the end of the round.
    frm_Version version;
    bool stayedAfterOtherClicks = false;
    seams.host.onDialog = [&](host::test::TestDialog& d) {
      // A click on a label must not close the dialog. The result is kept in a variable because by
      // the time ShowModal returns the dialog is closed.
      d.Click("Label3");
      stayedAfterOtherClicks = d.visible && version.Loaded();
      close(d);
    };
    version.ShowModal();  // returns only once the dialog is unloaded
    EXPECT_TRUE(stayedAfterOtherClicks);
    EXPECT_FALSE(version.Loaded());
    // One in the second round too, so the first round's dialog must have left the host's list by
    // then.
    ASSERT_EQ(seams.host.dialogs.size(), 1u);
    EXPECT_FALSE(seams.host.dialogs[0]->visible);
  }
}

}  // namespace
