/*
 * Shows the four InChI replicate switches as check boxes, copied from the settings by the
 * constructor. The dialog keeps no reference to the settings: the caller passes them to StoreInto
 * after OK, and Cancel leaves them unchanged.
 */
#include "tolvan/librarian/ui/replicate_options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/engine_client/search_settings.h"

namespace tolvan {

CDlgICHIOptions::CDlgICHIOptions(const SearchSettings& settings, bool derivativesUnavailable, QWidget* parent)
    : QDialog(parent), derivativesUnavailable_(derivativesUnavailable),
      display_(new QCheckBox(QStringLiteral("Display InChI Replicates"))), isotope_(new QCheckBox(QStringLiteral("Isotope"))),
      stereo_(new QCheckBox(QStringLiteral("Stereo"))), derivatives_(new QCheckBox(QStringLiteral("Derivatives"))) {
  setWindowTitle(QStringLiteral("Replicates Display Options"));
  desktop::SetHelpContext(this, 1142);
  display_->setChecked(settings.inchiOn);
  isotope_->setChecked(settings.inchiIsotope);
  stereo_->setChecked(settings.inchiStereo);
  derivatives_->setChecked(settings.inchiDerivative);
  auto* group = new QGroupBox(QStringLiteral("InChI Options"));
  auto* options = new QVBoxLayout(group);
  for (QCheckBox* box : {isotope_, stereo_, derivatives_}) options->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* box = new QVBoxLayout(this);
  box->addWidget(display_);
  box->addWidget(group);
  box->addWidget(buttons);
  connect(display_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  // The boxes were set before toggled was connected, so the first enabled states are worked out
  // here.
  UpdateEnabled();
}

void CDlgICHIOptions::UpdateEnabled() {
  const bool on = display_->isChecked();
  isotope_->setEnabled(on);
  stereo_->setEnabled(on);
  // Needs both conditions, so switching the display back on does not enable derivatives where they
  // are unavailable.
  derivatives_->setEnabled(on && !derivativesUnavailable_);
}

// Reads check marks, not enabled states: with the display off and "Stereo" still checked, inchiOn
// becomes false and inchiStereo true, so the choice returns next time.
void CDlgICHIOptions::StoreInto(SearchSettings& settings) const {
  settings.inchiOn = display_->isChecked();
  settings.inchiIsotope = isotope_->isChecked();
  settings.inchiStereo = stereo_->isChecked();
  settings.inchiDerivative = derivatives_->isChecked();
}

}  // namespace tolvan
