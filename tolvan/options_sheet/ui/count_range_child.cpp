// The count editors of the Constraints page (mobile protons, MS/MS charge, number of
// residues): an exact value or a range, kept as typed and checked only while the
// constraint is ticked.

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

namespace {

// One editor serves three counts, and a pointer to member says which CountConstraint of the record
// it edits. Load fills the fields of both modes, and Store saves all three texts, including those
// of the mode not chosen. Store validates only the chosen mode's texts, and only while the count's
// active flag is set, so the flags must be up to date in the record before it runs.
class CountRangeChild : public ConstraintChild {
 public:
  CountRangeChild(SearchConstraints& constraints, CountConstraint SearchConstraints::*field, const char* name);
  void Load() override;
  bool Store() override;

 private:
  // Returns the record's own entry and not a copy, so writing through it changes the page's
  // record.
  CountConstraint& Count() const { return constraints_.*field_; }
  void ReportFilled();
  // Stores one text; while the constraint is ticked it must be a whole number.
  bool StoreText(QLineEdit* edit, bool checked, std::string& text);

  CountConstraint SearchConstraints::*field_;
  // Radio buttons with the same parent exclude each other by default, so no button group is
  // needed.
  QRadioButton* exactMode_ = new QRadioButton("Exact");
  QRadioButton* rangeMode_ = new QRadioButton("Range");
  QLineEdit* exact_ = new QLineEdit;
  QLineEdit* low_ = new QLineEdit;
  QLineEdit* high_ = new QLineEdit;
};

CountRangeChild::CountRangeChild(SearchConstraints& constraints, CountConstraint SearchConstraints::*field,
                                 const char* name)
    : ConstraintChild(constraints), field_(field) {
  setObjectName(name);
  exact_->setObjectName("countExact");
  low_->setObjectName("countLow");
  high_->setObjectName("countHigh");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(exactMode_, 0, 0);
  grid->addWidget(exact_, 0, 1);
  grid->addWidget(rangeMode_, 1, 0);
  grid->addWidget(low_, 1, 1);
  grid->addWidget(new QLabel("to"), 1, 2);
  grid->addWidget(high_, 1, 3);
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(2, 1);
  // Only typing emits textEdited, so the setText calls in Load report nothing.
  for (QLineEdit* edit : {exact_, low_, high_}) connect(edit, &QLineEdit::textEdited, this, &CountRangeChild::ReportFilled);
  // A change of mode can change the answer: with "3" under Exact and an empty range, choosing
  // Range reports false.
  for (QRadioButton* radio : {exactMode_, rangeMode_}) connect(radio, &QRadioButton::clicked, this, &CountRangeChild::ReportFilled);
}

void CountRangeChild::Load() {
  (Count().mode == 0 ? exactMode_ : rangeMode_)->setChecked(true);
  exact_->setText(QString::fromStdString(Count().exact));
  low_->setText(QString::fromStdString(Count().low));
  high_->setText(QString::fromStdString(Count().high));
}

void CountRangeChild::ReportFilled() {
  // Looks at the chosen mode alone. A range needs both ends, so "1" to "" counts as empty.
  Report(exactMode_->isChecked() ? !exact_->text().isEmpty() : !low_->text().isEmpty() && !high_->text().isEmpty());
}

bool CountRangeChild::StoreText(QLineEdit* edit, bool checked, std::string& text) {
  const std::string typed = edit->text().toStdString();
  // The stored text is replaced only after this check, so a refused entry leaves the earlier one
  // in place.
  if (checked && !Accept(edit, ValidateIntegerField(typed))) return false;
  text = typed;
  return true;
}

bool CountRangeChild::Store() {
  CountConstraint& count = Count();
  count.mode = exactMode_->isChecked() ? 0 : 1;
  // At most one of these is true. When the constraint is inactive both are false, and all three
  // texts are saved unchecked.
  const bool exact = count.active && count.mode == 0, range = count.active && count.mode == 1;
  // Stops at the first refusal. The upper end is tried before the lower, so if both are bad the
  // message concerns the upper one.
  return StoreText(exact_, exact, count.exact) && StoreText(high_, range, count.high) &&
         StoreText(low_, range, count.low);
}

}  // namespace

ConstraintChild* NewProtonChild(SearchConstraints& constraints) {
  // The string becomes the widget's object name; the member pointer alone selects the data.
  return new CountRangeChild(constraints, &SearchConstraints::proton, "protonChild");
}
ConstraintChild* NewChargeChild(SearchConstraints& constraints) {
  return new CountRangeChild(constraints, &SearchConstraints::charge, "chargeChild");
}
ConstraintChild* NewResidueChild(SearchConstraints& constraints) {
  return new CountRangeChild(constraints, &SearchConstraints::residue, "residueChild");
}

}  // namespace tolvan
