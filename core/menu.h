#pragma once
// Menus of a form: a tree of items; a popup shows an item's children.
#include <functional>
#include <string>
#include <vector>

namespace core {

class Window;

struct MenuItem {
  std::string Name;
  std::string Caption;  // "-" is a separator
  int Index = -1;       // the index within a control array, -1 when none
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  std::vector<MenuItem*> Children;
  std::function<void()> Click;
};

// Shows `root`'s children at the mouse pointer. The chosen item's Click runs
// before this returns; a dismissed menu returns without any action.
void PopupMenu(Window& owner, MenuItem& root);

}  // namespace core
