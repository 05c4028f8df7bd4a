#pragma once
// The font dialog of the panes, with its own title and, for screen fonts, a box "Apply to
// all views" below the standard controls; and the combo box whose entries stand for
// numbered actions and whose list is always as high as its entries.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontDialog>

namespace brenzik {

class ChooseFontDlg : public QDialog {
  Q_OBJECT
 public:
  explicit ChooseFontDlg(const QFont& initial, QWidget* parent = nullptr);
  // An empty title keeps the font dialog's own.
  void SetTitle(const QString& title);
  void SetShowCheckBox(bool show);
  void SetApplyToAll(bool on);
  // The box's state when the dialog closed, whichever button closed it.
  bool applyToAll() const { return applyToAll_; }
  QFont selectedFont() const { return fonts_->currentFont(); }
  QFontDialog* fontDialog() const { return fonts_; }
  QCheckBox* checkBox() const { return checkBox_; }

  void done(int result) override;

 protected:
  // Escape inside the font controls cancels this dialog: the embedded font dialog would
  // otherwise close itself and leave this one empty.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFontDialog* fonts_;
  QCheckBox* checkBox_;
  bool applyToAll_ = false;
};

// Entry data is the action number + 1, so 0 marks an entry without action. Every action
// operation refuses (-1, count 0) until the box is attached.
class AutoHSizeComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit AutoHSizeComboBox(QWidget* parent = nullptr);
  void Attach(int itemId) { itemId_ = itemId; }
  bool attached() const { return itemId_ != 0; }

  // Selects the last entry of the action; the action or -1.
  int SelectAction(int action, bool focus);
  // The selected entry's action (the first entry is selected when none is); -1 without entries.
  int GetSelectedAction();
  int CountAction(int action) const;
  // Removes the action's entries; the action then selected, or -1.
  int RemoveAction(int action);
  // Inserts the action at its own position (replacing an older entry of it). Flags: bit 0
  // selects the new entry, bit 1 gives the box the focus. The action selected, or -1.
  int InsertAction(int action, const QString& text, unsigned flags);

  void showPopup() override;

 private:
  int SelectedData() const;
  int itemId_ = 0;
};

}  // namespace brenzik
