/*
 * Shows a tree of items as a popup and runs the chosen one's Click. A handler, when set, picks the
 * item; otherwise Fill builds a toolkit menu and records which action stands for which item. Both
 * ways end in the same Click call.
 */
#include "platform/menu.h"

#include <map>

#include <QCursor>
#include <QMenu>

#include "platform/forms.h"

namespace platform {
namespace {

PopupHandler& Handler() {
  static PopupHandler handler;
  return handler;
}

void Fill(QMenu& menu, const MenuItem& parent, std::map<QAction*, MenuItem*>& items) {
  for (MenuItem* item : parent.Children) {
    if (!item->Visible) continue;
    if (item->Caption == "-") {
      menu.addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(item->Caption);
    if (!item->Children.empty()) {
      QMenu* sub = menu.addMenu(caption);
      sub->setEnabled(item->Enabled);
      Fill(*sub, *item, items);
      continue;
    }
    QAction* action = menu.addAction(caption);
    action->setEnabled(item->Enabled);
    // Only a checked item shows a mark; an unchecked one looks plain.
    action->setCheckable(item->Checked);
    action->setChecked(item->Checked);
    // Only leaves are recorded; an item with children just opens its submenu, so its own Click is
    // not run from here.
    items[action] = item;
  }
}

}  // namespace

void SetPopupHandler(PopupHandler handler) { Handler() = std::move(handler); }

void PopupMenu(Window& owner, MenuItem& root) {
  MenuItem* chosen = nullptr;
  if (Handler()) {
    chosen = Handler()(owner, root);
  } else {
    QMenu menu(owner.Widget());
    std::map<QAction*, MenuItem*> items;
    Fill(menu, root, items);
    QAction* picked = menu.exec(QCursor::pos());
    auto it = items.find(picked);
    if (it != items.end()) chosen = it->second;
  }
  // The toolkit menu is already destroyed here, so Click runs with no popup open. A dismissed menu
  // leaves chosen null.
  if (chosen && chosen->Click) chosen->Click();
}

}  // namespace platform
