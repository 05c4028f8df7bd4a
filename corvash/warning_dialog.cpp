#include "corvash/warning_dialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "corvash/dialog_units.h"

namespace corvash {
namespace {

// The log is plain text: the desktop opens it in the user's text viewer (no shell is
// involved, the path travels as a file URL).
void OpenWithDesktop(const QString& logFile) { QDesktopServices::openUrl(QUrl::fromLocalFile(logFile)); }

LogViewer& CurrentViewer() {
  static LogViewer viewer = OpenWithDesktop;
  return viewer;
}

}  // namespace

CDlgWarning::CDlgWarning(bool showAgain, QWidget* parent)
    : QDialog(parent),
      message_(QStringLiteral("Warnings were issued during libraries initialization.\n"
                              "Would you like to display them?")),
      showAgain_(showAgain) {
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(187, 89));
  setWindowTitle(tr("Library Initialization"));

  auto* frame = new QGroupBox(this);
  frame->setGeometry(du.Rect(7, 4, 173, 42));
  auto* text = new QLabel(message_, frame);
  text->setGeometry(du.Rect(6, 8, 161, 30));
  text->setWordWrap(true);

  check_ = new QCheckBox(tr("Do not &repeat this warning"), this);
  check_->setGeometry(du.Rect(7, 50, 173, 10));
  check_->setChecked(!showAgain);

  yes_ = new QPushButton(tr("&Yes"), this);
  yes_->setGeometry(du.Rect(37, 68, 50, 14));
  yes_->setDefault(true);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  no_ = new QPushButton(tr("&No"), this);
  no_->setGeometry(du.Rect(101, 68, 50, 14));
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
}

QString CDlgWarning::Message() const { return message_; }

void CDlgWarning::accept() {
  showAgain_ = !check_->isChecked();
  QDialog::accept();
}

// Escape and the close box come here too: the check box counts all the same.
void CDlgWarning::reject() {
  showAgain_ = !check_->isChecked();
  QDialog::reject();
}

LogViewer SetLogViewer(LogViewer viewer) {
  LogViewer previous = std::move(CurrentViewer());
  CurrentViewer() = std::move(viewer);
  return previous;
}

void ShowLogInViewer(const QString& logFile) {
  if (CurrentViewer()) CurrentViewer()(logFile);
}

}  // namespace corvash
