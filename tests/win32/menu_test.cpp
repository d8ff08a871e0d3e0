// The popup menu: built from the entries with its captions, separators,
// submenu and the radio mark of the checked item; the chosen item's id comes
// back, -1 when the menu is dismissed. A timer, firing inside the menu's own
// loop, looks at the open menu and works it with the keyboard.
#include <functional>

#include "support.h"
#include "host/win32/text.h"

namespace win32_test {
namespace {

host::MenuEntry Item(const char* caption, int id, bool checked = false) {
  host::MenuEntry e;
  e.caption = caption;
  e.id = id;
  e.checked = checked;
  return e;
}

host::MenuEntry Separator() {
  host::MenuEntry e;
  e.separator = true;
  return e;
}

// The game's menu.
std::vector<host::MenuEntry> GameMenu() {
  host::MenuEntry mode = Item("モード", -1);
  mode.children = {Item("通常", 10, true), Item("上級", 11)};
  return {mode, Separator(), Item("バージョン情報", 20), Separator(), Item("終了", 30)};
}

struct Entry {
  std::string caption;
  UINT type = 0, state = 0;
  HMENU sub = nullptr;
};

Entry Read(HMENU menu, int i) {
  wchar_t text[64] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
  info.dwTypeData = text;
  info.cch = 64;
  GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
  return {host::win32::Utf8(text), info.fType, info.fState, info.hSubMenu};
}

class MenuTest : public HostTest {
 protected:
  // Opens the game's menu over the game's window; `open` runs once, from the
  // menu's loop, when the menu shows.
  int Open(const std::function<void(HWND menuWindow)>& open) {
    RecordingWindow events;
    auto w = GameWindow(events, 300, 300, "menu");
    PumpUntil([&] { return events.exposes > 0; });
    CountingTimer watch;
    bool done = false;
    watch.onFire = [&] {
      HWND m = FindWindowW(L"#32768", nullptr);
      if (done || !m || !IsWindowVisible(m)) return;
      done = true;
      open(m);
    };
    auto timer = host_->MakeTimer(watch);
    timer->Start(20);
    const int k = static_cast<int>(w->Scale());
    MovePointer(310 * k, 310 * k);
    const int chosen = host_->PopupMenu(*w, GameMenu());
    EXPECT_TRUE(done) << "the menu's loop ran no timer";
    return chosen;
  }
};

TEST_F(MenuTest, ShowsTheEntriesAsGiven) {
  int chosen = Open([](HWND m) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(m, MN_GETHMENU, 0, 0));
    ASSERT_TRUE(menu);
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    const Entry mode = Read(menu, 0);
    EXPECT_EQ(mode.caption, "モード");
    ASSERT_TRUE(mode.sub);
    EXPECT_TRUE(Read(menu, 1).type & MFT_SEPARATOR);
    EXPECT_EQ(Read(menu, 2).caption, "バージョン情報");
    EXPECT_TRUE(Read(menu, 3).type & MFT_SEPARATOR);
    EXPECT_EQ(Read(menu, 4).caption, "終了");
    EXPECT_FALSE(Read(menu, 4).state & MFS_CHECKED);
    ASSERT_EQ(GetMenuItemCount(mode.sub), 2);
    const Entry normal = Read(mode.sub, 0), fast = Read(mode.sub, 1);
    EXPECT_EQ(normal.caption, "通常");
    EXPECT_TRUE(normal.type & MFT_RADIOCHECK);
    EXPECT_TRUE(normal.state & MFS_CHECKED);
    EXPECT_EQ(fast.caption, "上級");
    EXPECT_FALSE(fast.type & MFT_RADIOCHECK);
    EXPECT_FALSE(fast.state & MFS_CHECKED);
    EndMenu();
  });
  EXPECT_EQ(chosen, -1);
}

TEST_F(MenuTest, TheChosenItemOfASubmenuGivesItsId) {
  const int chosen = Open([](HWND) {
    for (WORD vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}) {
      Key(vk, true);
      Key(vk, false);
    }
  });
  EXPECT_EQ(chosen, 11);
}

TEST_F(MenuTest, AnItemOfTheMenuItselfGivesItsId) {
  const int chosen = Open([](HWND) {
    for (WORD vk : {VK_UP, VK_RETURN}) {
      Key(vk, true);
      Key(vk, false);
    }
  });
  EXPECT_EQ(chosen, 30);
}

TEST_F(MenuTest, EscapeDismissesIt) {
  const int chosen = Open([](HWND) {
    Key(VK_ESCAPE, true);
    Key(VK_ESCAPE, false);
  });
  EXPECT_EQ(chosen, -1);
}

}  // namespace
}  // namespace win32_test
