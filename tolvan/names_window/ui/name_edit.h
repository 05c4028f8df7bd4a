#pragma once
// The name edit of the Names window: up to 18 capitals, letters only in alpha mode, letters
// and digits otherwise; other characters (and control characters but backspace) are
// dropped. Page Up, Page Down, Up and Down go on to the names list, the wheel to the list
// shown; a paste keeps only the characters the mode allows.

#include <QLineEdit>
#include <functional>

namespace tolvan {

class CIncrEdit : public QLineEdit {
 public:
  explicit CIncrEdit(QWidget* parent = nullptr);

  bool Alpha() const { return alpha_; }
  void SetAlpha(bool alpha) { alpha_ = alpha; }
  // Whether a typed character passes in the current mode.
  bool AcceptsCharacter(QChar c) const;
  // The clipboard's text through the paste filter, in place of the selection.
  void PasteFiltered();

  // A list key went down (true: handled) or up.
  std::function<bool(int key)> listKeyPressed;
  std::function<void(int key)> listKeyReleased;
  std::function<void(int delta)> wheelTurned;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool alpha_ = false;
};

}  // namespace tolvan
