#pragma once
// The interpreter's number fields: whole numbers (optionally negative) and unsigned decimal
// numbers, typed or pasted; refused input leaves the text unchanged and sounds the error
// beep. The decimal field is also the edit of the m/z and mass combo boxes, one of which
// keeps a history of values in the INI file.

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace brenzik {

// Sounds the error beep (the owner decides whether beeps are on); the default beeps.
void SetErrorBeep(std::function<void()> beep);
void ErrorBeep();

// "3.14" for 3.14159 at 2 decimals; "250.123" for a decimal field's 250.123 ("0" for 0, a
// negative value or not a number).
std::string FormatWholeFieldValue(double value, int decimals);
std::string FormatDecimalFieldValue(double value);

class NumEdit : public QLineEdit {
  Q_OBJECT
 public:
  NumEdit(bool allowNegative, bool clearOnDoubleClick, QWidget* parent = nullptr);
  // The program's m/z display decimals, with which values are written.
  void SetDisplayDecimals(int decimals) { displayDecimals_ = decimals; }
  // False for a negative value in a field without negatives, or a value that is no number.
  bool SetValue(double value);
  long GetIntValue() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool Acceptable(const QString& text) const;
  bool allowNegative_;
  bool clearOnDoubleClick_;
  int displayDecimals_ = 0;
};

class FloatEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit FloatEdit(QWidget* parent = nullptr);
  bool SetValue(double value);
  double GetValue() const;
  // Menu mode 1 shows the edit menu on the right button; with characteristic links it also
  // offers the characteristic ions of the value and the losses from `parentMass`.
  void SetMenuMode(int mode) { menuMode_ = mode; }
  void SetCharacteristicLinks(bool on) { characteristicLinks_ = on; }
  void SetParentMass(double mass) { parentMass_ = mass; }

 signals:
  // The help topics of the characteristic ions of a nominal mass and of a loss.
  void characteristicIonsRequested(int mass);
  void characteristicLossesRequested(int loss);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void PasteChecked();
  int menuMode_ = 0;
  bool characteristicLinks_ = false;
  double parentMass_ = 0;
};

// An editable combo box whose edit is a FloatEdit. After a pick from the list (or closing it
// without one) the text stands unselected with the caret at its end.
class FloatCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit FloatCombo(int menuMode, QWidget* parent = nullptr);
  FloatEdit* edit() const { return edit_; }
  void hidePopup() override;

 private:
  FloatEdit* edit_;
};

// A FloatCombo whose values persist in a section of the INI file: the history (most recent
// first), the selection and the value last confirmed. Values in the history are limits
// (percent, 0..99).
class PersistFltCombo : public FloatCombo {
  Q_OBJECT
 public:
  PersistFltCombo(int menuMode, std::string section, int historySize, QWidget* parent = nullptr);
  // The edit's text trimmed, one trailing point removed.
  std::string ValueText() const;
  void LoadHistory(const platform::Profile& ini);
  bool SaveHistory(platform::Profile& ini);
  const std::vector<std::string>& history() const { return history_; }

 private:
  std::string section_;
  int historySize_;
  std::vector<std::string> history_;
};

// The text a line edit would hold with `inserted` typed or pasted over its selection.
QString TextWithInsertion(const QLineEdit& edit, const QString& inserted);

// Sets the edit's text only when it differs, so an unchanged text keeps its selection.
void SetComboEditText(FloatCombo& combo, const QString& text);

}  // namespace brenzik
