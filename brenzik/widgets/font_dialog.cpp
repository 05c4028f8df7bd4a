/*
 * Wraps Qt's own font dialog as a child widget in a window that supplies the title, the check box
 * and the buttons, and implements a combo box that finds its entries by the action number held in
 * their data. In the dialog, OK, Cancel and Escape all end in done(), which takes over the box's
 * state before closing. In the combo box, inserting an action first removes its older entries, so
 * the selection is remembered beforehand and looked up again by data, since positions shift.
 */
#include "brenzik/widgets/font_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace brenzik {

ChooseFontDlg::ChooseFontDlg(const QFont& initial, QWidget* parent)
    : QDialog(parent), fonts_(new QFontDialog(initial, this)), checkBox_(new QCheckBox("Apply to all views", this)) {
  // The font dialog's controls inside this window, with this window's buttons below the box.
  fonts_->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
  // A QDialog is a top-level window even when it has a parent; the plain widget flag lets the
  // layout embed it.
  fonts_->setWindowFlags(Qt::Widget);
  fonts_->setSizeGripEnabled(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fonts_);
  layout->addWidget(checkBox_);
  layout->addWidget(buttons);
  // Explicitly hidden until SetShowCheckBox(true); done() relies on this state.
  checkBox_->hide();
  fonts_->installEventFilter(this);
  setWindowTitle(fonts_->windowTitle().isEmpty() ? QString("Font") : fonts_->windowTitle());
}

void ChooseFontDlg::SetTitle(const QString& title) {
  if (!title.isEmpty()) setWindowTitle(title);
}

void ChooseFontDlg::SetShowCheckBox(bool show) { checkBox_->setVisible(show); }

void ChooseFontDlg::SetApplyToAll(bool on) {
  applyToAll_ = on;
  checkBox_->setChecked(on);
}

bool ChooseFontDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fonts_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ChooseFontDlg::done(int result) {
  // isHidden() is asked rather than isVisible(), which is also false while the window itself is
  // not shown. With the box hidden, the value from SetApplyToAll stays.
  if (!checkBox_->isHidden()) applyToAll_ = checkBox_->isChecked();
  QDialog::done(result);
}

AutoHSizeComboBox::AutoHSizeComboBox(QWidget* parent) : QComboBox(parent) {}

int AutoHSizeComboBox::SelectedData() const {
  const int index = currentIndex();
  if (index < 0) return -1;
  bool ok = false;
  const int selected = itemData(index).toInt(&ok);
  // Action 0 is stored as 1, so the result is 0 for an entry without action and -1 for no
  // selection or non-numeric data.
  return ok ? selected : -1;
}

int AutoHSizeComboBox::SelectAction(int action, bool focus) {
  if (!attached()) return -1;
  for (int i = count() - 1; i >= 0; --i)
    if (itemData(i).toInt() == action + 1) {
      setCurrentIndex(i);
      if (focus) setFocus();
      return action;
    }
  return -1;
}

int AutoHSizeComboBox::GetSelectedAction() {
  if (!attached() || count() == 0) return -1;
  if (currentIndex() < 0) setCurrentIndex(0);
  const int selected = SelectedData();
  return selected < 0 ? -1 : selected - 1;
}

int AutoHSizeComboBox::CountAction(int action) const {
  if (!attached()) return 0;
  int n = 0;
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toInt() == action + 1) ++n;
  return n;
}

int AutoHSizeComboBox::RemoveAction(int action) {
  if (!attached()) return -1;
  if (count() > 0 && currentIndex() < 0) setCurrentIndex(0);
  const int remembered = SelectedData();
  // Backwards, so that a removal does not shift the entries still to be checked.
  for (int i = count() - 1; i >= 0; --i) {
    if (itemData(i).toInt() != action + 1) continue;
    removeItem(i);
    if ((currentIndex() < 0 || currentIndex() >= count()) && count() > 0) setCurrentIndex(count() - 1);
  }
  if (remembered != -1 && remembered != 0 && remembered != action + 1 && count() > 0 &&
      itemData(0).toInt() == remembered && currentIndex() != 0)
    setCurrentIndex(0);
  const int selected = SelectedData();
  const int result = count() == 0 || selected < 0 ? -1 : selected - 1;
  if (result >= 0 && result < count()) setCurrentIndex(result);
  return result;
}

int AutoHSizeComboBox::InsertAction(int action, const QString& text, unsigned flags) {
  if (!attached()) return -1;
  // Must be read before RemoveAction, which can move the selection.
  const int remembered = SelectedData();
  RemoveAction(action);
  // An action beyond the end is appended: action 5 in a list of two goes to index 2 with data 6.
  const int position = std::min(action, count());
  insertItem(position, text, action + 1);
  if ((flags & 1u) == 0 && remembered != -1)
    for (int i = 0; i < count(); ++i)
      if (itemData(i).toInt() == remembered) {
        if (currentIndex() != i) setCurrentIndex(i);
        break;
      }
  if ((flags & 1u) != 0 || currentIndex() < 0) setCurrentIndex(position);
  if ((flags & 2u) != 0) setFocus();
  const int selected = SelectedData();
  return selected < 0 ? -1 : selected - 1;
}

void AutoHSizeComboBox::showPopup() {
  // The whole list, one entry high when empty.
  setMaxVisibleItems(std::max(count(), 1));
  QComboBox::showPopup();
}

}  // namespace brenzik
