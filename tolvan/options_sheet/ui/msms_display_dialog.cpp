/*
 * Shows three display switches in a modal dialog and reports whether the user confirmed them. The
 * check boxes hold the edited state while the dialog runs, and the options are written only after
 * it was accepted.
 */
#include "tolvan/options_sheet/ui/msms_display_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"

namespace tolvan {

bool EditMsmsDisplayOptions(QWidget* parent, PeptideSearchOptions& options) {
  // The dialog lives on the stack and owns its child widgets, so the boxes can still be read after
  // exec returns and go away with it.
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("More MS/MS and In-source HiRes search options"));
  desktop::SetHelpContext(&dialog, 1144);
  auto* group = new QGroupBox(QStringLiteral("Display"), &dialog);
  auto* column = new QVBoxLayout(group);
  auto* reverse = new QCheckBox(QStringLiteral("Reverse/Impure"), group);
  auto* tfQuery = new QCheckBox(QStringLiteral("T/F -qry (log)"), group);
  auto* matched = new QCheckBox(QStringLiteral("Num. Matched Peaks"), group);
  reverse->setChecked(options.showReverseImpure);
  tfQuery->setChecked(options.showTfQuery);
  matched->setChecked(options.showMatchedPeakCount);
  for (QCheckBox* box : {reverse, tfQuery, matched}) column->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // The button box only emits signals; without these two connections neither button would close
  // the dialog.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(group);
  layout->addWidget(buttons);
  // Cancel, or closing the window, leaves the options untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  options.showReverseImpure = reverse->isChecked();
  options.showTfQuery = tfQuery->isChecked();
  options.showMatchedPeakCount = matched->isChecked();
  return true;
}

}  // namespace tolvan
