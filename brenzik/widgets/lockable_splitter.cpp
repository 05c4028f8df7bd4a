#include "brenzik/widgets/lockable_splitter.h"

#include <QLineEdit>

namespace brenzik {

void LockableSplitter::SetLocked(bool locked) {
  locked_ = locked;
  for (int i = 0; i < count(); ++i)
    if (QSplitterHandle* h = handle(i)) ApplyLock(h);
}

QSplitterHandle* LockableSplitter::createHandle() {
  QSplitterHandle* h = QSplitter::createHandle();
  ApplyLock(h);
  return h;
}

void LockableSplitter::ApplyLock(QSplitterHandle* handle) const {
  // A disabled handle takes no drag; the arrow tells the user the bar is fixed.
  handle->setEnabled(!locked_);
  if (locked_)
    handle->setCursor(Qt::ArrowCursor);
  else
    handle->setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
}

bool IsEditControl(const QWidget* widget) { return qobject_cast<const QLineEdit*>(widget) != nullptr; }

}  // namespace brenzik
