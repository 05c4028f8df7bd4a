/*
 * Shows a spectrum's number and present comment and takes a new one in a single line. Nothing is
 * stored here: Save only accepts the dialog, and the caller then reads Comment(). The field starts
 * empty, so saving without typing gives an empty comment.
 */
#include "corvash/comment_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "corvash/dialog_units.h"

namespace corvash {

DlgComment::DlgComment(int32_t spectrumNumber, const QString& currentComment, QWidget* parent) : QDialog(parent) {
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(317, 155));
  setWindowTitle(tr("Comment"));

  save_ = new QPushButton(tr("Save"), this);
  save_->setGeometry(du.Rect(95, 134, 50, 14));
  save_->setDefault(true);
  connect(save_, &QPushButton::clicked, this, &QDialog::accept);
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setGeometry(du.Rect(163, 134, 50, 14));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  number_ = new QLabel(QStringLiteral("KESPNO %1").arg(spectrumNumber), this);
  number_->setGeometry(du.Rect(14, 22, 286, 8));
  current_ = new QLabel(currentComment, this);
  current_->setGeometry(du.Rect(14, 47, 286, 16));
  // Without this the label would guess the format and could render a comment holding "<b>" as
  // markup.
  current_->setTextFormat(Qt::PlainText);
  auto* caption = new QLabel(tr("Comment"), this);
  caption->setGeometry(du.Rect(14, 68, 286, 8));

  edit_ = new QLineEdit(this);
  edit_->setGeometry(du.Rect(14, 81, 286, 14));
  // Qt counts UTF-16 units here, not bytes, and cuts off longer pasted text.
  edit_->setMaxLength(kMaxCommentLength);
  edit_->setFocus();
}

QString DlgComment::Comment() const { return edit_->text(); }
QString DlgComment::NumberText() const { return number_->text(); }
QString DlgComment::CurrentCommentText() const { return current_->text(); }

}  // namespace corvash
