#pragma once
// The context menu a view shows on a right click, as the user meets it: its items with their
// state while it is open, and the choice of one of them.

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace tolvan {

// An item of an open menu: its text, the command its data() carries, and its state.
struct ContextMenuItem {
  std::string text;
  unsigned id = 0;
  bool enabled = false;
  bool checked = false;
  bool operator==(const ContextMenuItem&) const = default;
};

// Right-clicks `view` at `at` (in its viewport for a scroll area, which hears the mouse's
// requests there); `open` sees the menu's items (separators left out) and gives the one to
// trigger, or -1 for none; the menu is closed first. False when no menu opened.
inline bool RightClickMenu(QWidget* view, QPoint at, const std::function<int(const std::vector<ContextMenuItem>&)>& open) {
  bool opened = false;
  QTimer::singleShot(0, view, [&opened, &open] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    opened = true;
    std::vector<ContextMenuItem> items;
    std::vector<QAction*> actions;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      items.push_back({action->text().toStdString(), action->data().toUInt(), action->isEnabled(), action->isChecked()});
      actions.push_back(action);
    }
    const int chosen = open(items);
    menu->close();
    if (chosen >= 0 && chosen < static_cast<int>(actions.size())) actions[static_cast<size_t>(chosen)]->trigger();
  });
  auto* area = qobject_cast<QAbstractScrollArea*>(view);
  QWidget* target = area != nullptr ? area->viewport() : view;
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  QCoreApplication::processEvents();
  return opened;
}

// The items of the menu `view` shows at `at`; none when no menu opened.
inline std::vector<ContextMenuItem> ContextMenuItems(QWidget* view, QPoint at) {
  std::vector<ContextMenuItem> seen;
  RightClickMenu(view, at, [&seen](const std::vector<ContextMenuItem>& items) {
    seen = items;
    return -1;
  });
  return seen;
}

// Chooses the item `text` of the menu `view` shows at `at`; false when the menu lacks it.
inline bool ChooseFromContextMenu(QWidget* view, QPoint at, const std::string& text) {
  bool found = false;
  RightClickMenu(view, at, [&found, &text](const std::vector<ContextMenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].text == text) {
        found = true;
        return static_cast<int>(i);
      }
    }
    return -1;
  });
  return found;
}

}  // namespace tolvan
