/*
 * Fills a toolbar with icon buttons and real controls, the controls sharing font_. The Add methods
 * for controls refuse a null pointer, size the control and hand it to ReplaceItem, which puts it
 * in the place of the item at an index and tags it with a command id. Swapping one item for one
 * leaves the later indices valid.
 */
#include "tolvan/views/ui/tolvan_tool_bar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include "common/icons/suite_icons.h"

namespace tolvan {

namespace {

// Types every letter as a capital, as the name search expects.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // QLineEdit takes over the text a validator changes, so "ab1" becomes "AB1" and nothing typed
    // is refused.
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

CTolvanToolBar::CTolvanToolBar(QWidget* parent) : QToolBar(parent) {
  font_.setFamily("Liberation Sans");
  font_.setPixelSize(11);
  font_.setBold(true);
  font_.setStyleHint(QFont::SansSerif);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* CTolvanToolBar::AddButton(const QString& caption, std::string_view drawing, std::string_view themeIcon) {
  QAction* action = addAction(suite_icons::Icon(drawing, themeIcon), caption);
  action->setToolTip(caption);
  return action;
}

QAction* CTolvanToolBar::ReplaceItem(int index, QWidget* control, int id) {
  const QList<QAction*> items = actions();
  QAction* before = index >= 0 && index < items.size() ? items[index] : nullptr;
  QAction* placed = before != nullptr ? insertWidget(before, control) : addWidget(control);
  // The old action goes only after the insertion, because insertWidget needs it to mark the
  // position. With no item at the index the control is appended and nothing is removed.
  if (before != nullptr) {
    removeAction(before);
  }
  placed->setData(id);
  control->setProperty("commandId", id);
  control->setFont(font_);
  return placed;
}

bool CTolvanToolBar::AddComboBox(int id, QComboBox* combo, int index, int width) {
  if (combo == nullptr) return false;
  combo->setEditable(false);
  combo->setFixedWidth(width);
  ReplaceItem(index, combo, id);
  combo->view()->setMinimumWidth(width + 50);
  return true;
}

bool CTolvanToolBar::AddNameEdit(QLineEdit* edit) {
  if (edit == nullptr) return false;
  edit->setFixedWidth(200);
  // The edit is the validator's parent and so deletes it.
  edit->setValidator(new UpperCaseValidator(edit));
  edit->setToolTip("Incremental name search");
  edit->setStatusTip("Type in the name of compound you are looking for");
  ReplaceItem(0, edit, kNameEditCommand);
  return true;
}

bool CTolvanToolBar::AddTextButton(QPushButton* button, const QString& caption) {
  if (button == nullptr) return false;
  button->setText(caption);
  button->setFont(font_);
  button->setFixedWidth(QFontMetrics(font_).horizontalAdvance(caption) + 16);
  button->setToolTip("Clear Text");
  ReplaceItem(2, button, kClearTextCommand);
  return true;
}

}  // namespace tolvan
