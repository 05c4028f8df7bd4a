#pragma once
// The splitter of Brenzik's main window, which the user can fix against dragging: a locked
// splitter shows no sizing cursor over its bars and does not move them.

#include <QSplitter>

class QWidget;

namespace brenzik {

class LockableSplitter : public QSplitter {
  Q_OBJECT
 public:
  using QSplitter::QSplitter;
  bool locked() const { return locked_; }
  void SetLocked(bool locked);

 protected:
  QSplitterHandle* createHandle() override;

 private:
  void ApplyLock(QSplitterHandle* handle) const;
  bool locked_ = false;
};

// Whether a widget is a plain text entry field (not a rich text editor or a label).
bool IsEditControl(const QWidget* widget);

}  // namespace brenzik
