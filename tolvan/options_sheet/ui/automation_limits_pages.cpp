// The "Automation" page (what an automatic search of handed-over spectra does) and the
// "Limits" page (the m/z and abundance limits applied to spectra before they are searched).

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

// Both pages move values between Qt widgets and a SearchOptions record they hold by reference:
// Load fills the widgets and Store writes the record back. Store reads and checks the number
// fields before it touches the record, so a refused field leaves every option as it was. The
// automation page collects its two numbers in locals, while the limits page fills a whole copy of
// the record because its m/z check looks at both ends together. The two factory functions at the
// end are the way in from other files.
class AutomationPage : public OptionPage {
 public:
  explicit AutomationPage(SearchOptions& options);
  void Load() override;
  bool Store() override;

 private:
  SearchOptions& options_;
  QCheckBox* automatic_ = NewCheck("Automatic Search &On");
  QCheckBox* applyMaxLength_ = NewCheck("&Apply Maximum Spectrum Length");
  QLineEdit* maxLength_ = NewEdit(5);
  QCheckBox* printSpectra_ = NewCheck("&Include Spectrum Plot in Report");
  QCheckBox* printStructure_ = NewCheck("&Draw Structure in Plots");
  QCheckBox* returnFocus_ = NewCheck("&Return Focus to Caller upon Completion");
  QLineEdit* hitsToPrint_ = NewEdit();
};

AutomationPage::AutomationPage(SearchOptions& options) : OptionPage(OptionPageId::Automation), options_(options) {
  maxLength_->setObjectName("maxLength");
  hitsToPrint_->setObjectName("hitsToPrint");
  auto* layout = new QGridLayout(this);
  layout->addWidget(automatic_, 0, 0, 1, 2);
  layout->addWidget(applyMaxLength_, 1, 0);
  layout->addWidget(maxLength_, 1, 1);
  layout->addWidget(printSpectra_, 2, 0, 1, 2);
  layout->addWidget(printStructure_, 3, 0, 1, 2);
  layout->addWidget(returnFocus_, 4, 0, 1, 2);
  auto* hitsLabel = new QLabel("&Number of Hits to Print");
  hitsLabel->setBuddy(hitsToPrint_);
  layout->addWidget(hitsLabel, 5, 0);
  layout->addWidget(hitsToPrint_, 5, 1);
  layout->setRowStretch(6, 1);
  layout->setColumnStretch(2, 1);
  // The box's new state goes straight into setEnabled, so the length can be edited only while the
  // box is ticked.
  connect(applyMaxLength_, &QCheckBox::toggled, maxLength_, &QLineEdit::setEnabled);
}

void AutomationPage::Load() {
  automatic_->setChecked(options_.automaticSearch);
  applyMaxLength_->setChecked(options_.applyMaxLength);
  printSpectra_->setChecked(options_.printSpectra);
  printStructure_->setChecked(options_.printStructure);
  returnFocus_->setChecked(options_.returnFocus);
  maxLength_->setText(QString::number(options_.maxLength));
  hitsToPrint_->setText(QString::number(options_.hitsToPrint));
  // toggled is emitted only when the state changes. When the box already stood at the loaded state
  // the connection stays silent, so the field is set here.
  maxLength_->setEnabled(applyMaxLength_->isChecked());
}

bool AutomationPage::Store() {
  int32_t maxLength = 0, hitsToPrint = 0;
  // Both numbers go into locals first, and the second field is not looked at once the first is
  // refused. The length must be within 0 to 2000 even while its box is off.
  if (!StoreInteger(maxLength_, 0, 2000, maxLength) || !StoreInteger(hitsToPrint_, 0, 1000, hitsToPrint)) return false;
  options_.automaticSearch = automatic_->isChecked();
  options_.applyMaxLength = applyMaxLength_->isChecked();
  options_.printSpectra = printSpectra_->isChecked();
  options_.printStructure = printStructure_->isChecked();
  options_.returnFocus = returnFocus_->isChecked();
  options_.maxLength = maxLength;
  options_.hitsToPrint = hitsToPrint;
  return true;
}

class LimitsPage : public OptionPage {
 public:
  explicit LimitsPage(SearchOptions& options);
  void Load() override;
  bool Store() override;

 private:
  // Enables each number field only while its list stands at something other than Off.
  void EnableEdits();

  SearchOptions& options_;
  QCheckBox* applyLimits_ = NewCheck("Apply &Limits");
  QComboBox* minAbundanceOn_ = NewList({"Off", "On"});
  QLineEdit* minAbundance_ = NewEdit(3);
  // The list index itself is stored as minMzMode (0 Off, 1 equals to, 2 never greater than), so
  // reordering the entries would change the meaning of saved options.
  QComboBox* minMzMode_ = NewList({"Off", "equals to", "never greater than"});
  QLineEdit* minMz_ = NewEdit(5);
  QComboBox* maxMzOn_ = NewList({"Off", "On"});
  QLineEdit* maxMz_ = NewEdit(5);
};

LimitsPage::LimitsPage(SearchOptions& options) : OptionPage(OptionPageId::Limits), options_(options) {
  minAbundance_->setObjectName("minAbundance");
  minMz_->setObjectName("minMz");
  maxMz_->setObjectName("maxMz");
  auto* layout = new QGridLayout(this);
  layout->addWidget(applyLimits_, 0, 0, 1, 3);
  // Ties each caption to its list and field. The rows start at 1 because the check box fills row
  // 0, so after three passes the button lands in row 4 and the stretch in row 5.
  const std::pair<const char*, std::pair<QComboBox*, QLineEdit*>> rows[] = {
      {"Minimum Abundance", {minAbundanceOn_, minAbundance_}},
      {"Minimum m/z", {minMzMode_, minMz_}},
      {"Maximum m/z", {maxMzOn_, maxMz_}}};
  int row = 1;
  for (const auto& [label, controls] : rows) {
    layout->addWidget(new QLabel(label), row, 0);
    layout->addWidget(controls.first, row, 1);
    layout->addWidget(controls.second, row, 2);
    connect(controls.first, &QComboBox::currentIndexChanged, this, &LimitsPage::EnableEdits);
    ++row;
  }
  auto* setDefault = new QPushButton("Set &Default");
  layout->addWidget(setDefault, row, 0, Qt::AlignLeft);
  layout->setRowStretch(row + 1, 1);
  layout->setColumnStretch(3, 1);
  connect(setDefault, &QPushButton::clicked, this, [this] {
    // Index 0 is Off in all three lists. The numbers and the "Apply Limits" box keep their state,
    // and the options change only on Store.
    for (QComboBox* list : {minAbundanceOn_, minMzMode_, maxMzOn_}) list->setCurrentIndex(0);
    EnableEdits();
  });
}

void LimitsPage::EnableEdits() {
  minAbundance_->setEnabled(minAbundanceOn_->currentIndex() > 0);
  minMz_->setEnabled(minMzMode_->currentIndex() > 0);
  maxMz_->setEnabled(maxMzOn_->currentIndex() > 0);
}

void LimitsPage::Load() {
  applyLimits_->setChecked(options_.applyLimits);
  // An index beyond the entries would leave the list with no selection, and Store would then save
  // -1. A stored minMzMode of 5 shows as entry 2 instead.
  minAbundanceOn_->setCurrentIndex(std::clamp(options_.minAbundanceOn, 0, 1));
  minMzMode_->setCurrentIndex(std::clamp(options_.minMzMode, 0, 2));
  maxMzOn_->setCurrentIndex(std::clamp(options_.maxMzOn, 0, 1));
  // The profile allows values the fields refuse (a minimum m/z of 0 or below); they show
  // inside the fields' ranges, so that a list switched off never blocks OK.
  minMz_->setText(QString::number(std::clamp(options_.minMz, 1, 2000)));
  // The bounds here must match the ranges in Store. A stored maximum of 2500 shows as 2000, and
  // the next Store writes 2000 back.
  maxMz_->setText(QString::number(std::clamp(options_.maxMz, 0, 2000)));
  minAbundance_->setText(QString::number(std::clamp(options_.minAbundance, 1, 999)));
  // The lists signal only a change of index, so fields whose list already stood at the loaded
  // entry need this call.
  EnableEdits();
}

bool LimitsPage::Store() {
  // Works on a copy, so that a good minimum followed by a refused maximum does not leave the
  // options half changed.
  SearchOptions stored = options_;
  if (!StoreInteger(minMz_, 1, 2000, stored.minMz) || !StoreInteger(maxMz_, 0, 2000, stored.maxMz)) return false;
  // Runs once both m/z numbers are read, since it judges them as a pair. A refusal is shown
  // against the maximum field.
  if (!Accept(maxMz_, CheckMzLimits(stored))) return false;
  if (!StoreInteger(minAbundance_, 1, 999, stored.minAbundance)) return false;
  stored.applyLimits = applyLimits_->isChecked();
  stored.minAbundanceOn = minAbundanceOn_->currentIndex();
  stored.minMzMode = minMzMode_->currentIndex();
  stored.maxMzOn = maxMzOn_->currentIndex();
  options_ = stored;
  return true;
}

}  // namespace

// The page keeps a reference to the options, so they must outlive it.
OptionPage* NewAutomationPage(SearchOptions& options) { return new AutomationPage(options); }
OptionPage* NewLimitsPage(SearchOptions& options) { return new LimitsPage(options); }

}  // namespace tolvan
