/*
 * Carries out the storing and refusing that the pages share. A reader from the field checks
 * returns either nothing or a refusal. Accept hands a refusal to Refuse, which shows the message,
 * remembers the control and tries to focus it. The control stays remembered, so the sheet can ask
 * for the focus again once it has brought the page back to front.
 */
#include "tolvan/options_sheet/ui/option_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

OptionPage::OptionPage(OptionPageId id) : id_(id) {
  setObjectName(QString::fromUtf8(PageCaption(id).data(), static_cast<qsizetype>(PageCaption(id).size())));
}

void OptionPage::FocusRefusedField() {
  QWidget* field = refusedField_.data();
  // The QPointer is null when nothing was refused or the control has been destroyed. A control on
  // a page behind another tab is not visible and is left alone until the sheet calls again.
  if (field == nullptr || !field->isVisible()) return;
  field->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

bool OptionPage::Refuse(QWidget* field, const Refusal& refusal) {
  refusedField_ = field;
  ShowMessageArgs(refusal.id, refusal.args);
  FocusRefusedField();
  return false;
}

bool OptionPage::StoreInteger(QLineEdit* edit, int32_t lo, int32_t hi, int32_t& field) {
  return Accept(edit, ReadIntegerField(TextOf(edit), lo, hi, field));
}

bool OptionPage::StoreNumber(QLineEdit* edit, NumberRange range, double& field) {
  return Accept(edit, ReadNumberField(TextOf(edit), range.lo, range.hi, field));
}

std::string OptionPage::TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

void OptionPage::SetText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

void OptionPage::SetNumber(QLineEdit* edit, double value) { SetText(edit, FormatPrintfArgs("%g", value).text); }

QCheckBox* OptionPage::NewCheck(const QString& text, QWidget* parent) { return new QCheckBox(text, parent); }

QLineEdit* OptionPage::NewEdit(int maxLength, bool digitsOnly) {
  auto* edit = new QLineEdit;
  if (maxLength > 0) edit->setMaxLength(maxLength);
  // The pattern also matches empty text, so a missing value is left to the check in Store.
  if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  return edit;
}

QComboBox* OptionPage::NewList(const QStringList& items) {
  auto* list = new QComboBox;
  list->addItems(items);
  return list;
}

}  // namespace tolvan
