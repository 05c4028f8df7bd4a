// The exact-mass editor of the Constraints page: a mass, an m/z or a formula with its
// uncertainty, a gain or loss, the charge of an m/z and the isotopic peak to match. Every
// field the editor shows may be left blank but the charge; a value given must give the
// engine a mass window.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_constraint_checks.h"
#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"
#include "tolvan/options_sheet/mass_field_checks.h"

namespace tolvan {

namespace {

constexpr unsigned kRangeRefused = 4060;  // "Exact Mass constraint error %d."

QComboBox* NewExactMassList(const QStringList& items, const char* name) {
  auto* list = new QComboBox;
  list->addItems(items);
  list->setObjectName(name);
  return list;
}

QLineEdit* NewExactMassEdit(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  return edit;
}

// The position in a drop list is the stored value: kind 0, 1, 2 for mass, m/z, formula, and 0 or 1
// for units and gain. Reordering items would change what a saved record means. Load and Store work
// directly on constraints_.exactMass, and KindChanged keeps the visible fields in step with the
// kind.
class ExactMassChild : public ConstraintChild {
 public:
  explicit ExactMassChild(SearchConstraints& constraints);
  void Load() override;
  bool Store() override;

 private:
  void KindChanged();
  static std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

  QComboBox* kind_ = NewExactMassList({"mass", "m/z", "formula"}, "valueKind");
  QLineEdit* value_ = NewExactMassEdit("searchValue");
  QComboBox* units_ = NewExactMassList({"ppm", "mmu"}, "units");
  QLineEdit* uncertainty_ = NewExactMassEdit("uncertainty");
  QComboBox* gainKind_ = NewExactMassList({"gain", "loss"}, "gainKind");
  QLabel* gainLabel_ = new QLabel("Gain or loss, formula*");
  QLineEdit* gain_ = NewExactMassEdit("gainFormula");
  QLabel* chargeLabel_ = new QLabel("Charge");
  QLineEdit* charge_ = NewExactMassEdit("charge");
  QCheckBox* noCorrection_ = new QCheckBox("No electron mass correction in calibration");
  QButtonGroup* find_ = new QButtonGroup(this);
  QComboBox* isotopes_ = new QComboBox;
};

ExactMassChild::ExactMassChild(SearchConstraints& constraints) : ConstraintChild(constraints) {
  setObjectName("exactMassChild");
  isotopes_->setObjectName("isotopes");
  // The record keeps the position, not the number shown: 1 is stored as 0, 5 as 4 and 16 as 15.
  for (int i = 1; i <= 16; ++i) isotopes_->addItem(QString::number(i));
  charge_->setMaxLength(4);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* valueGroup = new QGroupBox("Mass, m/z or formula");
  auto* valueRow = new QGridLayout(valueGroup);
  valueRow->addWidget(new QLabel("Search value"), 0, 0);
  valueRow->addWidget(value_, 0, 1);
  valueRow->addWidget(kind_, 0, 2);
  valueRow->addWidget(new QLabel("Uncertainty*"), 1, 0);
  valueRow->addWidget(uncertainty_, 1, 1);
  valueRow->addWidget(units_, 1, 2);
  valueRow->addWidget(gainLabel_, 2, 0);
  valueRow->addWidget(gain_, 2, 1);
  valueRow->addWidget(gainKind_, 2, 2);
  valueRow->addWidget(chargeLabel_, 3, 0);
  valueRow->addWidget(charge_, 3, 1);
  valueRow->addWidget(noCorrection_, 4, 0, 1, 3);
  grid->addWidget(valueGroup, 0, 0);
  auto* mono = new QRadioButton("Monoisotopic precursor mass");
  auto* among = new QRadioButton("Among");
  find_->addButton(mono, 0);
  find_->addButton(among, 1);
  auto* findRow = new QGridLayout;
  findRow->addWidget(mono, 0, 0, 1, 3);
  findRow->addWidget(among, 1, 0);
  findRow->addWidget(isotopes_, 1, 1);
  findRow->addWidget(new QLabel("most abundant isotopes"), 1, 2);
  findRow->setColumnStretch(3, 1);
  grid->addLayout(findRow, 1, 0);
  grid->addWidget(new QLabel("* fields may be left blank"), 2, 0);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);
  connect(kind_, &QComboBox::currentIndexChanged, this, &ExactMassChild::KindChanged);
  // The items were added before the signal was connected, so the first arrangement for kind 0 has
  // to be asked for here.
  KindChanged();
}

// Shows the charge for an m/z and the gain for a mass or an m/z. Hidden fields keep their text,
// and Store still reads them and checks them against the kind.
void ExactMassChild::KindChanged() {
  const int kind = kind_->currentIndex();
  for (QWidget* w : std::initializer_list<QWidget*>{chargeLabel_, charge_, noCorrection_}) w->setVisible(kind == kValueMz);
  for (QWidget* w : std::initializer_list<QWidget*>{gainLabel_, gain_, gainKind_}) w->setVisible(kind != kValueFormula);
  // The item is renamed in place; its index stays 1, so the stored unit does not change with the
  // kind.
  units_->setItemText(1, kind == kValueMz ? "mmu/z" : "mmu");
}

void ExactMassChild::Load() {
  const ExactMassOptions& o = constraints_.exactMass;
  // Positions from the record are clamped to the lists: a kind of 7 shows as 2, formula, and -1 as
  // 0, mass.
  kind_->setCurrentIndex(std::clamp(o.valueKind, 0, 2));
  value_->setText(QString::fromStdString(o.value));
  units_->setCurrentIndex(std::clamp(o.units, 0, 1));
  uncertainty_->setText(QString::fromStdString(o.tolerance));
  gainKind_->setCurrentIndex(std::clamp(o.gainKind, 0, 1));
  gain_->setText(QString::fromStdString(o.gainFormula));
  charge_->setText(QString::number(o.charge));
  noCorrection_->setChecked(o.noElectronMass);
  isotopes_->setCurrentIndex(std::clamp(o.isotopeIndex, 0, 15));
  // button returns null for an unknown id, and the radio buttons then stay as they were.
  if (QAbstractButton* b = find_->button(o.isotopeMatching)) b->setChecked(true);
  KindChanged();
}

// The fields go to the record in the order of the checks; a refusal leaves the ones before
// it stored.
bool ExactMassChild::Store() {
  ExactMassOptions& o = constraints_.exactMass;
  o.units = units_->currentIndex();
  std::string uncertainty = Text(uncertainty_);
  if (!Accept(uncertainty_, CheckUncertaintyText(uncertainty))) return false;
  o.tolerance = uncertainty;

  // The kind is stored before the value because the choice of check depends on it, as do the later
  // gain and charge checks.
  o.valueKind = kind_->currentIndex();
  std::string value = Trimmed(Text(value_));
  // A formula goes to its check even when blank, while a mass or m/z skips the number check when
  // blank.
  if (o.valueKind == kValueFormula) {
    if (!Accept(value_, ValidateFormulaField(value))) return false;
  } else if (!value.empty() && !Accept(value_, CheckSearchValueText(o.valueKind, value))) {
    return false;
  }
  o.value = value;

  o.gainKind = gainKind_->currentIndex();
  std::string gain = Text(gain_);
  if (!Accept(gain_, CheckGainFormulaText(o.valueKind, gain))) return false;
  o.gainFormula = gain;

  int32_t charge = 0;
  // There are two checks: the text first has to read as an integer, then the number has to suit
  // the kind, with CheckCharge told whether an m/z is given.
  if (!Accept(charge_, ReadIntegerField(Text(charge_), charge))) return false;
  o.charge = charge;
  if (!Accept(charge_, CheckCharge(o.valueKind == kValueMz, charge))) return false;

  o.noElectronMass = noCorrection_->isChecked();
  o.isotopeIndex = isotopes_->currentIndex();
  // checkedId is -1 when no button is chosen, which is stored as 0, the monoisotopic choice.
  o.isotopeMatching = std::max(find_->checkedId(), 0);

  // A blank value has no mass window to test; the other fields are already stored by now.
  if (o.value.empty()) return true;
  uint32_t low = 0, high = 0;
  // The range needs the complete record, so it is worked out last. low and high are not used
  // further: a result other than 0 is the error number put into the message.
  if (const int32_t result = GetExactMassRange(o, low, high); result != 0) {
    ShowMessage(kRangeRefused, result);
    value_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  return true;
}

}  // namespace

ConstraintChild* NewExactMassChild(SearchConstraints& constraints) { return new ExactMassChild(constraints); }

}  // namespace tolvan
