/*
 * Builds widgets for the dialogs; the Qt parent passed in owns what is built, so callers delete
 * nothing.
 */
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolvan {

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  // QDialog::accept is virtual, so a dialog's own override runs on OK.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QButtonGroup* RadioButtons(QGroupBox* box, const QStringList& captions) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < captions.size(); ++i) {
    auto* button = new QRadioButton(captions[i], box);
    // Ids follow caption order from 0, so reordering captions changes what checkedId() means.
    group->addButton(button, i);
    layout->addWidget(button);
  }
  return group;
}

}  // namespace tolvan
