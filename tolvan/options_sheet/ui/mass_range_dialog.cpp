/*
 * Turns one peak condition into the mass window derived for it and writes both ends as text. The
 * dialog keeps its own copy of the condition. Each click on a charge button runs Show, which asks
 * for the packed ends again, has ShownMassRange shift and format them, and fills the two read-only
 * fields. Nothing flows back to the caller.
 */
#include "tolvan/options_sheet/ui/mass_range_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/chem/exact_mass.h"
#include "common/packed_mass.h"
#include "tolvan/engine_client/engine_constraint_checks.h"

namespace tolvan {

int MassRangeDecimals(double value) {
  // The negated test also catches NaN, which would pass a plain "value <= 0".
  if (!(value > 0)) return 5;
  // For 500 this is 8.60 - 2.70 = 5.90, so 5 decimals; for 5000 it is 4.90, so 4. The clamp comes
  // before the cast, so an infinite value ends as 0 decimals and not as an out-of-range
  // conversion.
  const double decimals = std::floor(8.604931137647155 - std::log10(value));
  return static_cast<int>(std::clamp(decimals, 0.0, 5.0));
}

MassRangeTexts ShownMassRange(std::optional<std::pair<uint32_t, uint32_t>> packed, IonCharge charge) {
  if (!packed) return {"0", "0"};
  const double shift = charge == IonCharge::Positive ? -chem::kElectronMass
                       : charge == IonCharge::Negative ? chem::kElectronMass
                                                       : 0.0;
  // Both ends move by the same shift, so the width of the window stays the same. The decimals are
  // chosen for each end after the shift.
  const auto text = [shift](uint32_t end) {
    const double value = UnpackMass(end) + shift;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", MassRangeDecimals(value), value);
    return std::string(buffer);
  };
  return {text(packed->first), text(packed->second)};
}

CDlgMassRange::CDlgMassRange(const PeakCondition& condition, QWidget* parent)
    : QDialog(parent),
      condition_(condition),
      from_(new QLineEdit),
      to_(new QLineEdit),
      positive_(new QRadioButton("Positive")),
      negative_(new QRadioButton("Negative")),
      neutral_(new QRadioButton("Neutral")) {
  from_->setObjectName("rangeFrom");
  to_->setObjectName("rangeTo");
  from_->setReadOnly(true);
  to_->setReadOnly(true);
  setWindowTitle(condition.kind == kPeakAccurateLoss ? "Exact Loss range"
                 : condition.kind == kPeakExactMass  ? "Exact m/z range"
                                                     : "Accurate m/z range");
  auto* layout = new QVBoxLayout(this);
  auto* ends = new QGridLayout;
  ends->addWidget(new QLabel("From"), 0, 0);
  ends->addWidget(from_, 0, 1);
  ends->addWidget(new QLabel("To"), 1, 0);
  ends->addWidget(to_, 1, 1);
  layout->addLayout(ends);
  auto* charge = new QGroupBox("Charge");
  auto* radios = new QHBoxLayout(charge);
  // The three buttons share the group box as parent, which is what makes them exclude each other.
  for (QRadioButton* radio : {positive_, negative_, neutral_}) {
    radios->addWidget(radio);
    connect(radio, &QRadioButton::clicked, this, &CDlgMassRange::Show);
  }
  layout->addWidget(charge);
  // Only OK: the dialog changes nothing.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);

  if (condition.kind == kPeakAccurateLoss) {
    neutral_->setChecked(true);
    for (QRadioButton* radio : {positive_, negative_, neutral_}) radio->setEnabled(false);
  } else {
    positive_->setChecked(true);
  }
  // setChecked emits no clicked signal, so the first texts must be requested here, once a button
  // is checked.
  Show();
}

void CDlgMassRange::Show() {
  uint32_t low = 0, high = 0;
  std::optional<std::pair<uint32_t, uint32_t>> packed;
  if (GetPeakConditionMassRange(condition_, low, high)) packed = std::pair{low, high};
  const IonCharge charge = positive_->isChecked() ? IonCharge::Positive
                           : negative_->isChecked() ? IonCharge::Negative
                                                    : IonCharge::Neutral;
  const MassRangeTexts texts = ShownMassRange(packed, charge);
  from_->setText(QString::fromStdString(texts.from));
  to_->setText(QString::fromStdString(texts.to));
}

}  // namespace tolvan
