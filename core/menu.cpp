/*
 * Flattens a tree of menu items into host entries, shows them, and maps the number the host
 * returns back to the item whose Click then runs.
 */
#include "core/menu.h"

#include "core/forms.h"
#include "core/current.h"

namespace core {
namespace {

// The visible items as the host shows them; each item's id is its place in
// `items`.
std::vector<host::MenuEntry> Entries(const MenuItem& parent, std::vector<MenuItem*>& items) {
  std::vector<host::MenuEntry> entries;
  for (MenuItem* item : parent.Children) {
    if (!item->Visible) continue;
    host::MenuEntry e;
    if (item->Caption == "-") {
      e.separator = true;
    } else {
      e.caption = item->Caption;
      e.enabled = item->Enabled;
      e.checked = item->Checked;
      if (!item->Children.empty()) {
        e.children = Entries(*item, items);
      } else {
        // Ids run on through submenus because the recursion shares `items`: a submenu with two
        // plain items followed by one top-level item gives 0, 1 and 2.
        e.id = static_cast<int>(items.size());
        items.push_back(item);
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

void PopupMenu(Window& owner, MenuItem& root) {
  std::vector<MenuItem*> items;
  const std::vector<host::MenuEntry> entries = Entries(root, items);
  const int chosen = Host().PopupMenu(*owner.HostWindow(), entries);
  if (chosen < 0 || chosen >= static_cast<int>(items.size())) return;
  // Calling an empty std::function would throw, so an item without a Click does nothing.
  if (MenuItem* item = items[static_cast<std::size_t>(chosen)]; item->Click) item->Click();
}

}  // namespace core
