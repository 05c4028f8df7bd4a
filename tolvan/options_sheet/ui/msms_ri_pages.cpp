// The "MS/MS" page (tolerances of the tandem and high-resolution searches) and the
// "RI (GC)" page (retention-index correction of the match factor).

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/msms_display_dialog.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

// Edits three tolerances, each with its own unit, and the peptide switch. The display switches are
// not part of this exchange: they are edited in a dialog of their own, opened by a button.
class MsmsPage : public OptionPage {
 public:
  MsmsPage(SearchOptions& options, PeptideSearchOptions* const& display);
  void Load() override;
  bool Store() override;

 private:
  SearchOptions& options_;
  // A reference to the caller's pointer, not a copy of it, so the page sees the value the pointer
  // has at the time of use. The pointer may be null or be set after the page is built, but the
  // variable itself must outlive the page.
  PeptideSearchOptions* const& display_;
  QPushButton* displayButton_ = new QPushButton("Display...");
  QLineEdit* precursor_ = NewEdit();
  QComboBox* precursorUnits_ = NewList({"m/z", "ppm"});
  QLineEdit* product_ = NewEdit();
  QComboBox* productUnits_ = NewList({"m/z", "ppm"});
  QCheckBox* ignore_ = NewCheck("Precursor \u00b1");
  QLineEdit* ignoreWindow_ = NewEdit();
  QComboBox* ignoreUnits_ = NewList({"m/z", "ppm"});
  QCheckBox* peptide_ = NewCheck("Peptide Scoring");
};

MsmsPage::MsmsPage(SearchOptions& options, PeptideSearchOptions* const& display)
    : OptionPage(OptionPageId::Msms), options_(options), display_(display) {
  precursor_->setObjectName("precursorTolerance");
  product_->setObjectName("productTolerance");
  ignoreWindow_->setObjectName("ignoreTolerance");
  precursorUnits_->setObjectName("precursorUnits");
  productUnits_->setObjectName("productUnits");
  ignoreUnits_->setObjectName("ignoreUnits");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("MS/MS and In-source HiRes search options"));
  auto* search = new QGroupBox("Search m/z Tolerance");
  auto* grid = new QGridLayout(search);
  grid->addWidget(new QLabel("Precursor \u00b1"), 0, 0);
  grid->addWidget(precursor_, 0, 1);
  grid->addWidget(precursorUnits_, 0, 2);
  grid->addWidget(new QLabel("Product ions \u00b1"), 1, 0);
  grid->addWidget(product_, 1, 1);
  grid->addWidget(productUnits_, 1, 2);
  layout->addWidget(search);
  auto* ignoring = new QGroupBox("Ignoring peaks around precursor; 0=default");
  auto* row = new QGridLayout(ignoring);
  row->addWidget(ignore_, 0, 0);
  row->addWidget(ignoreWindow_, 0, 1);
  row->addWidget(ignoreUnits_, 0, 2);
  layout->addWidget(ignoring);
  layout->addWidget(peptide_);
  displayButton_->setObjectName("msmsDisplayOptions");
  // Inside a dialog, push buttons are auto-default and could be triggered by Enter; this one
  // should open only on a click.
  displayButton_->setAutoDefault(false);
  // The pointer is tested at each click because it may have changed since Load. Changes confirmed
  // there go into the display options at once and do not wait for Store of this page.
  connect(displayButton_, &QPushButton::clicked, this, [this] {
    if (display_ != nullptr) EditMsmsDisplayOptions(this, *display_);
  });
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(displayButton_);
  buttonRow->addStretch();
  layout->addLayout(buttonRow);
  layout->addStretch();
}

// Unit positions are clamped to the two list entries, so a stored 5 selects "ppm".
void MsmsPage::Load() {
  precursorUnits_->setCurrentIndex(std::clamp(options_.precursorToleranceUnits, 0, 1));
  productUnits_->setCurrentIndex(std::clamp(options_.productToleranceUnits, 0, 1));
  ignoreUnits_->setCurrentIndex(std::clamp(options_.ignoreToleranceUnits, 0, 1));
  ignore_->setChecked(options_.ignorePrecursor);
  SetNumber(precursor_, options_.precursorTolerance);
  SetNumber(product_, options_.productTolerance);
  peptide_->setChecked(options_.peptideScoring);
  SetNumber(ignoreWindow_, options_.ignoreTolerance);
  // Reflects the pointer as it is now; a later change shows on the button only after the next
  // Load.
  displayButton_->setEnabled(display_ != nullptr);
}

bool MsmsPage::Store() {
  // The ranges follow the units chosen in the same exchange.
  SearchOptions stored = options_;
  // The units are taken before the numbers, since the allowed range of each tolerance is looked up
  // from them. With "ppm" just chosen, the number is checked against the ppm range and not against
  // that of the old unit.
  stored.precursorToleranceUnits = precursorUnits_->currentIndex();
  stored.productToleranceUnits = productUnits_->currentIndex();
  stored.ignoreToleranceUnits = ignoreUnits_->currentIndex();
  // Checking stops at the first refused field. Numbers accepted before it are in the local copy
  // only, so the options keep their old values.
  if (!StoreNumber(precursor_, SearchToleranceRange(stored.precursorToleranceUnits), stored.precursorTolerance) ||
      !StoreNumber(product_, SearchToleranceRange(stored.productToleranceUnits), stored.productTolerance) ||
      !StoreNumber(ignoreWindow_, IgnoreToleranceRange(stored.ignoreToleranceUnits), stored.ignoreTolerance)) {
    return false;
  }
  stored.ignorePrecursor = ignore_->isChecked();
  stored.peptideScoring = peptide_->isChecked();
  // The copy began with the current options, so members this page does not edit come back
  // unchanged.
  options_ = stored;
  return true;
}

// Edits the retention-index settings. The tolerance is the only field that can be refused; the
// others are choices and switches.
class RiPage : public OptionPage {
 public:
  explicit RiPage(RiSearchOptions& options);
  void Load() override;
  bool Store() override;

 private:
  RiSearchOptions& options_;
  QCheckBox* useRi_ = NewCheck("Use Retention Indices (RI) comparison for Lib. Search Match Factor correction");
  // Created in the constructor with the page as parent. It holds no layout, only the link between
  // radio buttons and their ids.
  QButtonGroup* column_;
  QCheckBox* override_ = NewCheck("Column type specified in search spectrum will override selection");
  QCheckBox* otherNonPolar_ = NewCheck("Use other non-polar column type data if selected non-polar type data is absent");
  QCheckBox* unspecified_ =
      NewCheck("User library spectra with unspecified column type assumed to have selected column type");
  QLineEdit* window_ = NewEdit(6, true);
  QComboBox* penalty_ = NewList({"Very weak", "Weak", "Average", "Strong", "Very strong", "Infinite"});
};

RiPage::RiPage(RiSearchOptions& options) : OptionPage(OptionPageId::Ri), options_(options), column_(new QButtonGroup(this)) {
  window_->setObjectName("riTolerance");
  penalty_->setObjectName("riPenalty");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(useRi_);
  auto* group = new QGroupBox("Select RI Column Type for Searching or Displaying");
  auto* radios = new QVBoxLayout(group);
  const char* names[] = {"Standard Non-Polar (e.g. DB-1)", "Semi-Standard Non-Polar (e.g. DB-5)",
                         "Standard Polar (e.g. DB-WAX)"};
  // The position in `names` becomes the button id and so the stored column type: 0, 1 or 2.
  // Reordering the texts would change the meaning of options already stored.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(names[i]);
    column_->addButton(radio, i);
    radios->addWidget(radio);
  }
  layout->addWidget(group);
  for (QWidget* w : {override_, otherNonPolar_, unspecified_}) layout->addWidget(w);
  auto* numbers = new QGridLayout;
  numbers->addWidget(new QLabel("RI tolerance"), 0, 0);
  numbers->addWidget(window_, 0, 1);
  numbers->addWidget(new QLabel("RI penalty rate"), 1, 0);
  numbers->addWidget(penalty_, 1, 1);
  numbers->setColumnStretch(2, 1);
  layout->addLayout(numbers);
  layout->addStretch();
}

// Brings stored values into what the controls can show: the penalty is clamped to its six entries,
// and any nonzero flag counts as on.
void RiPage::Load() {
  penalty_->setCurrentIndex(std::clamp(options_.penaltyRate, 0, 5));
  window_->setText(QString::number(options_.window));
  unspecified_->setChecked(options_.unspecifiedAsSelected != 0);
  // A column type without a button, such as 3, is skipped and checks nothing.
  if (QAbstractButton* b = column_->button(options_.columnType)) b->setChecked(true);
  override_->setChecked(options_.overrideColumn != 0);
  otherNonPolar_->setChecked(options_.useOtherNonPolar != 0);
  useRi_->setChecked(options_.useRi != 0);
}

bool RiPage::Store() {
  int32_t window = 0;
  // Read into a local before anything is written, so a refused tolerance leaves all options as
  // they were.
  if (!Accept(window_, ReadIntegerField(TextOf(window_), window))) return false;
  options_.penaltyRate = penalty_->currentIndex();
  options_.window = window;
  options_.unspecifiedAsSelected = unspecified_->isChecked() ? 1 : 0;
  // With no button checked checkedId gives -1, which is stored as 0, the first column type.
  options_.columnType = std::max(column_->checkedId(), 0);
  options_.overrideColumn = override_->isChecked() ? 1 : 0;
  options_.useOtherNonPolar = otherNonPolar_->isChecked() ? 1 : 0;
  // Flags are written back as 1 or 0, so a stored 5 becomes 1 after a load and store.
  options_.useRi = useRi_->isChecked() ? 1 : 0;
  return true;
}

}  // namespace

// `display` has to be a pointer variable that stays alive: a literal nullptr or a temporary would
// bind to the reference and leave the page with a dangling one.
OptionPage* NewMsmsPage(SearchOptions& options, PeptideSearchOptions* const& display) {
  return new MsmsPage(options, display);
}
// The new page has no parent and refers to `options`, so the caller takes ownership and must keep
// the options alive as long as the page.
OptionPage* NewRiPage(RiSearchOptions& options) { return new RiPage(options); }

}  // namespace tolvan
