/*
 * Shows a menu at the pointer, waits until it closes and returns the picked entry's id, or -1 for
 * none. Fill builds it recursively, noting each leaf's action and id for PopupMenu to look up.
 */
#include "host/qt/menu.h"

#include <map>

#include <QCursor>
#include <QMenu>

namespace host::qt {
namespace {

void Fill(QMenu& menu, const std::vector<MenuEntry>& entries, std::map<QAction*, int>& ids) {
  for (const MenuEntry& e : entries) {
    if (e.separator) {
      menu.addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(e.caption);
    // A submenu's own id is not recorded, and its checked flag is ignored.
    if (!e.children.empty()) {
      QMenu* sub = menu.addMenu(caption);
      sub->setEnabled(e.enabled);
      Fill(*sub, e.children, ids);
      continue;
    }
    QAction* action = menu.addAction(caption);
    action->setEnabled(e.enabled);
    // Only a checked item shows a mark; an unchecked one looks plain.
    action->setCheckable(e.checked);
    action->setChecked(e.checked);
    ids[action] = e.id;
  }
}

}  // namespace

int PopupMenu(QWidget* owner, const std::vector<MenuEntry>& entries) {
  QMenu menu(owner);
  std::map<QAction*, int> ids;
  Fill(menu, entries, ids);
  QAction* picked = menu.exec(QCursor::pos());
  // A dismissed menu gives a null action, which Fill never stores, so the lookup ends in -1.
  const auto it = ids.find(picked);
  return it == ids.end() ? -1 : it->second;
}

}  // namespace host::qt
