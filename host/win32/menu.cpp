#include "host/win32/menu.h"

#include "host/win32/text.h"
#include "host/win32/timer.h"

namespace host::win32 {
namespace {

// The command numbers given to the items: 1 upward, so that 0 can mean that
// nothing was chosen; each stands for the core's id at its place.
void Fill(HMENU menu, const std::vector<MenuEntry>& entries, std::vector<int>& ids) {
  for (const MenuEntry& e : entries) {
    if (e.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring caption = Wide(e.caption);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_STATE;
    item.dwTypeData = caption.data();
    item.fState = e.enabled ? MFS_ENABLED : MFS_DISABLED;
    if (!e.children.empty()) {
      HMENU sub = CreatePopupMenu();
      Fill(sub, e.children, ids);
      item.fMask |= MIIM_SUBMENU;
      item.hSubMenu = sub;
    } else {
      ids.push_back(e.id);
      item.fMask |= MIIM_ID;
      item.wID = static_cast<UINT>(ids.size());
      // Only a checked item shows a mark, the round one of a choice among
      // several; an unchecked one looks plain.
      if (e.checked) {
        item.fType |= MFT_RADIOCHECK;
        item.fState |= MFS_CHECKED;
      }
    }
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item);
  }
}

}  // namespace

int PopupMenu(HWND owner, const std::vector<MenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  std::vector<int> ids;
  Fill(menu, entries, ids);
  POINT at{};
  GetCursorPos(&at);
  // Without the owner in the foreground, a click elsewhere would not close
  // the menu; the message after it lets the menu's loop end cleanly.
  if (owner) SetForegroundWindow(owner);
  UINT chosen = 0;
  {
    SystemLoop menuLoop;
    chosen = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, owner, nullptr));
  }
  if (owner) PostMessageW(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);  // with its submenus
  return chosen >= 1 && chosen <= ids.size() ? ids[chosen - 1] : -1;
}

}  // namespace host::win32
