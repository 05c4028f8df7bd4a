#pragma once
// A right click on a view of the real program, for road tests: the context menu opens, its
// entries are noted with their states and one of them is chosen.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QString>
#include <QTimer>

#include <utility>
#include <vector>

namespace tolvan {

using MenuEntries = std::vector<std::pair<QString, bool>>;

// Opens the context menu of `view` at `at` as a right click does, notes its entries with
// their states and chooses `choose` (nothing when it is empty or off).
inline MenuEntries ContextMenu(QAbstractScrollArea* view, QPoint at, const QString& choose = {}) {
  MenuEntries seen;
  QTimer::singleShot(0, view, [&seen, choose] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      seen.emplace_back(action->text(), action->isEnabled());
      if (action->text() == choose && action->isEnabled()) chosen = action;
    }
    menu->close();
    if (chosen != nullptr) chosen->trigger();
  });
  if (view->contextMenuPolicy() == Qt::CustomContextMenu) {
    emit view->customContextMenuRequested(at);
  } else {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
  }
  QCoreApplication::processEvents();
  return seen;
}

}  // namespace tolvan
