#pragma once
// A one-line edit whose Enter key goes to its page or dialog (onEnter) instead of pressing
// the dialog's default button: the key is always taken.

#include <QLineEdit>
#include <functional>

namespace tolvan {

class CEditCR : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onEnter;
  std::function<void()> onFocus;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace tolvan
