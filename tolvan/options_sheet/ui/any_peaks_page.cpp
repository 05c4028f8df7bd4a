// The "Peak" page of the Any Peaks search: an editor for up to eleven peak conditions, the
// list of conditions with the library spectra each matches, the hits each number of
// required conditions gives, how many conditions are required and the largest hit list.

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "tolvan/options_sheet/ui/list_controls.h"
#include "tolvan/options_sheet/ui/mass_range_dialog.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/edit_cr.h"
#include "tolvan/options_sheet/ui/option_pages.h"
#include "tolvan/options_sheet/peak_condition_editor.h"

namespace tolvan {

namespace {


QTreeWidget* NewTable(const QStringList& captions, const char* name) {
  auto* table = new QTreeWidget;
  table->setObjectName(name);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetupListControl(table, captions, true, true);
  return table;
}

// Keeps references to the caller's options and constraint switch, so both must outlive the page.
class AnyPeaksPage : public OptionPage {
 public:
  AnyPeaksPage(AnyPeaksOptions& options, bool& useConstraints, PeakHitCounter countHits);
  void Load() override;
  bool Store() override;
  bool Apply() override;

 private:
  // The index in the drop list is also the index in PeakTypes(), so the list must keep that order.
  // An empty choice, -1, counts as the first type.
  const PeakType& Type() const { return PeakTypes()[static_cast<size_t>(std::max(type_->currentIndex(), 0))]; }
  PeakEditorText EditorText() const;
  void ApplyGroup();
  void ResetEditor();
  void UpdateUnits();
  void ShowHint(PeakEditorField field);
  void AcceptCondition();
  PeakCondition ConditionFromEditor() const;
  void RefillLists();
  void UpdateSpin();
  void DeleteSelected();
  void EditSelected();
  void EnableDelete();

  AnyPeaksOptions& options_;
  bool& useConstraints_;
  PeakHitCounter countHits_;
  std::vector<std::pair<int32_t, int32_t>> counts_;
  // Filled by the counter together with counts_, and left empty when there are no conditions or no
  // counter.
  std::vector<int32_t> meeting_;  // the spectra meeting at least k + 1 conditions

  QComboBox* type_ = new QComboBox;
  QComboBox* valueKind_ = new QComboBox;
  QComboBox* polarity_ = NewList({"any", " +", " -"});
  // The index is stored as toleranceUnits, so 0 has to stay ppm and 1 mmu.
  QComboBox* units_ = NewList({"Uncertainty ppm", "Uncertainty mmu"});
  QLineEdit* uncertainty_ = NewEdit();
  CEditCR* mz_ = new CEditCR;
  CEditCR* from_ = new CEditCR;
  CEditCR* to_ = new CEditCR;
  QLabel* hint_ = new QLabel;
  QPushButton* accept_ = new QPushButton("&Accept");
  QPushButton* delete_ = new QPushButton("&Delete");
  QPushButton* clearAll_ = new QPushButton("C&lear all");
  QPushButton* mzRange_ = new QPushButton("Show m/z range");
  QSpinBox* required_ = new QSpinBox;
  QCheckBox* useConstraintsCheck_ = NewCheck("&Use Constraints");
  QLineEdit* maxHits_ = NewEdit(4);
  QTreeWidget* conditions_ = NewTable({"Type", "m/z", "From", "To", "Hits"}, "conditions");
  QTreeWidget* hits_ = NewTable({"Peaks", "Hits"}, "hitsByPeaks");
};

AnyPeaksPage::AnyPeaksPage(AnyPeaksOptions& options, bool& useConstraints, PeakHitCounter countHits)
    : OptionPage(OptionPageId::Peak), options_(options), useConstraints_(useConstraints), countHits_(std::move(countHits)) {
  type_->setObjectName("peakType");
  valueKind_->setObjectName("valueKind");
  polarity_->setObjectName("polarity");
  units_->setObjectName("units");
  uncertainty_->setObjectName("uncertainty");
  mz_->setObjectName("mz");
  from_->setObjectName("intensityFrom");
  to_->setObjectName("intensityTo");
  hint_->setObjectName("hint");
  required_->setObjectName("peaksRequired");
  maxHits_->setObjectName("maxHits");
  for (const PeakType& type : PeakTypes()) type_->addItem(Utf8ToQString(type.name));
  // Enter belongs to the editor fields, where it moves on and finally accepts. An auto-default
  // button in a dialog could be pressed by the same key.
  for (QPushButton* b : {accept_, delete_, clearAll_, mzRange_}) b->setAutoDefault(false);

  // The controls were made without a parent; placing them in this layout, or in that of a group
  // box inside it, gives them their owner.
  auto* layout = new QGridLayout(this);
  auto* typeGroup = new QGroupBox("Peak Type");
  auto* typeBox = new QGridLayout(typeGroup);
  typeBox->addWidget(type_, 0, 0);
  typeBox->addWidget(valueKind_, 0, 1);
  typeBox->addWidget(new QLabel("m/z"), 1, 0);
  typeBox->addWidget(mz_, 1, 1);
  typeBox->addWidget(uncertainty_, 2, 0);
  typeBox->addWidget(units_, 2, 1);
  typeBox->addWidget(new QLabel("Polarity for accurate m/z"), 3, 0);
  typeBox->addWidget(polarity_, 3, 1);
  auto* intensity = new QGroupBox("Intensity");
  auto* intensityBox = new QHBoxLayout(intensity);
  intensityBox->addWidget(new QLabel("From"));
  intensityBox->addWidget(from_);
  intensityBox->addWidget(new QLabel("To"));
  intensityBox->addWidget(to_);
  typeBox->addWidget(intensity, 4, 0, 1, 2);
  layout->addWidget(typeGroup, 0, 0);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {accept_, delete_, clearAll_, mzRange_}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons, 0, 1);
  layout->addWidget(hint_, 1, 0, 1, 2);
  auto* lists = new QHBoxLayout;
  lists->addWidget(conditions_, 3);
  lists->addWidget(hits_, 1);
  layout->addLayout(lists, 2, 0, 1, 2);
  auto* bottom = new QHBoxLayout;
  auto* requiredLabel = new QLabel("&Peaks required:");
  requiredLabel->setBuddy(required_);
  bottom->addWidget(requiredLabel);
  bottom->addWidget(required_);
  bottom->addWidget(useConstraintsCheck_);
  bottom->addStretch();
  bottom->addWidget(new QLabel("Max Num of Hits"));
  bottom->addWidget(maxHits_);
  layout->addLayout(bottom, 3, 0, 1, 2);
  layout->setRowStretch(2, 1);

  // activated comes only from a choice by the user, not from setCurrentIndex, so EditSelected has
  // to make these two calls itself.
  connect(type_, &QComboBox::activated, this, [this] {
    ApplyGroup();
    ResetEditor();
  });
  // This signal also follows changes made by code, so the unit caption stays right when
  // EditSelected sets the value kind.
  connect(valueKind_, &QComboBox::currentIndexChanged, this, &AnyPeaksPage::UpdateUnits);
  mz_->onEnter = [this] { from_->setFocus(); };
  from_->onEnter = [this] { to_->setFocus(); };
  to_->onEnter = [this] { AcceptCondition(); };
  mz_->onFocus = [this] { ShowHint(PeakEditorField::Mz); };
  from_->onFocus = [this] { ShowHint(PeakEditorField::From); };
  to_->onFocus = [this] { ShowHint(PeakEditorField::To); };
  for (QLineEdit* edit : {static_cast<QLineEdit*>(mz_), static_cast<QLineEdit*>(from_), static_cast<QLineEdit*>(to_)}) {
    // Leaving a field clears its hint before the next field's onFocus sets a new one.
    connect(edit, &QLineEdit::editingFinished, hint_, &QLabel::clear);
  }
  connect(accept_, &QPushButton::clicked, this, &AnyPeaksPage::AcceptCondition);
  connect(mzRange_, &QPushButton::clicked, this, [this] {
    // The condition as typed, unchecked; a loss given in ppm has no window of its own.
    const PeakCondition condition = ConditionFromEditor();
    if (condition.kind == kPeakAccurateLoss && condition.toleranceUnits == 0) return;
    CDlgMassRange(condition, this).exec();
  });
  connect(delete_, &QPushButton::clicked, this, &AnyPeaksPage::DeleteSelected);
  // The conditions go first: RefillLists then leaves both tables empty, and UpdateSpin brings the
  // required number down to 0.
  connect(clearAll_, &QPushButton::clicked, this, [this] {
    options_.conditions.clear();
    RefillLists();
    ResetEditor();
    UpdateSpin();
  });
  connect(conditions_, &QTreeWidget::itemSelectionChanged, this, &AnyPeaksPage::EnableDelete);
  connect(conditions_, &QTreeWidget::itemDoubleClicked, this, &AnyPeaksPage::EditSelected);
  connect(required_, &QSpinBox::valueChanged, this, [this](int value) {
    if (value >= 0 && value <= static_cast<int>(options_.conditions.size())) options_.minMatched = value;
  });

  ApplyGroup();
  ResetEditor();
  EnableDelete();
}

PeakEditorText AnyPeaksPage::EditorText() const {
  return {mz_->text().toStdString(), from_->text().toStdString(), to_->text().toStdString()};
}

// Fits the editor to the group of the chosen type. Nominal types take digits only and hide the
// uncertainty, its units and the range button; the other groups take free text, which is checked
// on accepting.
void AnyPeaksPage::ApplyGroup() {
  const PeakType& type = Type();
  const bool accurate = type.group != PeakTypeGroup::Nominal;
  for (QWidget* w : std::initializer_list<QWidget*>{uncertainty_, units_, mzRange_}) w->setVisible(accurate);
  if (accurate) {
    // Takes away the digits-only rule of a nominal type, which would keep a decimal point from
    // being typed.
    mz_->setValidator(nullptr);
  } else {
    mz_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), mz_));
  }
  // The value kinds differ by group, so the list is rebuilt and goes back to its first entry; a
  // stored kind has to be set after this.
  valueKind_->clear();
  for (std::string_view kind : ValueKindsOfGroup(type.group)) valueKind_->addItem(Utf8ToQString(kind));
  valueKind_->setCurrentIndex(0);
  UpdateUnits();
}

// Empties only m/z and the two intensities. Value kind, uncertainty, units and polarity stay,
// ready for the next condition of the same sort.
void AnyPeaksPage::ResetEditor() {
  mz_->clear();
  from_->clear();
  to_->clear();
  // The allowed length depends on the type, so this has to run again after the type changes.
  const int width = IntensityWidth(Type());
  from_->setMaxLength(width);
  to_->setMaxLength(width);
  mz_->setFocus();
}

void AnyPeaksPage::UpdateUnits() {
  // Only the caption of entry 1 changes; the index stored with the condition stays the same.
  units_->setItemText(1, valueKind_->currentIndex() == 1 ? "Uncertainty mmu/z" : "Uncertainty mmu");
}

// The hint is worked out when a field gets the focus, from the texts at that moment, and is not
// renewed while typing.
void AnyPeaksPage::ShowHint(PeakEditorField field) {
  hint_->setText(QString::fromStdString(PeakEditorHint(Type(), valueKind_->currentIndex(), field, EditorText())));
}

// Checks the fields and stops at the first that does not fit. When the list already holds
// kMaxPeakConditions, nothing is added, but the editor is emptied all the same.
void AnyPeaksPage::AcceptCondition() {
  // A field that does not fit is emptied and takes the focus; its hint tells what fits.
  switch (FirstRefusedField(Type(), EditorText())) {
    case PeakEditorField::Mz:
      mz_->clear();
      mz_->setFocus();
      return;
    case PeakEditorField::From:
      from_->clear();
      from_->setFocus();
      return;
    case PeakEditorField::To:
      to_->clear();
      to_->setFocus();
      return;
    case PeakEditorField::None: break;
  }
  if (static_cast<int>(options_.conditions.size()) < kMaxPeakConditions) {
    options_.conditions.push_back(ConditionFromEditor());
    // Each new condition sets the requirement back to all of them: with 3 conditions and 2
    // required, accepting a fourth makes it 4.
    options_.minMatched = static_cast<int32_t>(options_.conditions.size());
    RefillLists();
    UpdateSpin();
  }
  ResetEditor();
}

// Does no checking itself: AcceptCondition checks first, while the range button passes on whatever
// is typed.
PeakCondition AnyPeaksPage::ConditionFromEditor() const {
  const PeakType& type = Type();
  PeakCondition c;
  c.kind = type.kind;
  c.lowIntensity = EditorNumber(from_->text().toStdString());
  c.highIntensity = EditorNumber(to_->text().toStdString());
  // A nominal condition is complete with its whole-number m/z. The other groups keep the m/z and
  // tolerance as typed text, so no digits are lost before the value is used.
  if (type.group == PeakTypeGroup::Nominal) {
    c.mz = EditorNumber(mz_->text().toStdString());
    return c;
  }
  c.value = Trimmed(mz_->text().toStdString());
  c.tolerance = Trimmed(uncertainty_->text().toStdString());
  c.valueKind = valueKind_->currentIndex();
  c.toleranceUnits = units_->currentIndex();
  // An exact mass takes no polarity, so the field keeps its default; EditSelected leaves the list
  // alone for the same kind.
  if (type.group != PeakTypeGroup::ExactMass) c.polarity = polarity_->currentIndex();
  return c;
}

// Rebuilds both tables and the counts from options_.conditions, and so has to run after each
// change to them. With counts {40, 40} and {12, 75}, the second condition shows 75 hits, while the
// "Peaks" row 2 shows 12.
void AnyPeaksPage::RefillLists() {
  conditions_->clear();
  hits_->clear();
  counts_.clear();
  meeting_.clear();
  // The counter is not called for an empty list; counts_ and meeting_ then stay empty.
  if (options_.conditions.empty()) return;
  const bool counted = countHits_ && countHits_(options_.conditions, counts_, meeting_);
  for (size_t i = 0; i < options_.conditions.size(); ++i) {
    const PeakCondition& c = options_.conditions[i];
    std::string mz;
    switch (c.kind) {
      case kPeakAccurateMz: mz = FormatAccurateMzPeakCondition(c); break;
      case kPeakAccurateLoss: mz = FormatLossPeakCondition(c); break;
      case kPeakExactMass: mz = FormatExactMassPeakCondition(c); break;
      default: mz = std::to_string(c.mz);
    }
    // A pair holds the spectra that meet conditions 1 to i + 1 together, then those that
    // meet condition i + 1 alone: the condition's row shows its own count, the "Peaks" row
    // i + 1 the combined one.
    const bool hasCount = counted && i < counts_.size();
    auto* row = new QTreeWidgetItem(conditions_, {QString(QChar(c.kind)), QString::fromStdString(mz),
                                                  QString::number(c.lowIntensity), QString::number(c.highIntensity),
                                                  QString::number(hasCount ? counts_[i].second : 0)});
    conditions_->scrollToItem(row);
    auto* peaks = new QTreeWidgetItem(hits_, {QString::number(i + 1), QString::number(hasCount ? counts_[i].first : 0)});
    hits_->scrollToItem(peaks);
  }
  // Keeps one pair for each condition even when nothing was counted.
  if (!counted) counts_.assign(options_.conditions.size(), {0, 0});
}

void AnyPeaksPage::UpdateSpin() {
  const int n = static_cast<int>(options_.conditions.size());
  // Lowers the requirement when conditions were removed: 4 required of 4 becomes 2 after two are
  // deleted, while 1 required stays 1.
  options_.minMatched = std::min(options_.minMatched, n);
  // Without the block, setRange(0, 3) on a box holding 5 would report 3, and the handler would
  // overwrite a minMatched of 2 before setValue reads it.
  required_->blockSignals(true);
  required_->setRange(0, n);
  required_->setValue(options_.minMatched);
  required_->blockSignals(false);
}

void AnyPeaksPage::DeleteSelected() {
  // Goes from the last row up, so erasing one condition does not shift the rows still to be looked
  // at. The table itself stays unchanged until RefillLists, which keeps the selection readable
  // during the loop.
  for (int row = conditions_->topLevelItemCount() - 1; row >= 0; --row) {
    if (conditions_->topLevelItem(row)->isSelected() && row < static_cast<int>(options_.conditions.size())) {
      options_.conditions.erase(options_.conditions.begin() + row);
    }
  }
  RefillLists();
  UpdateSpin();
  EnableDelete();
}

// Moves the first selected condition back into the editor. It leaves the list at once and returns,
// at the end, only when it is accepted again.
void AnyPeaksPage::EditSelected() {
  int first = -1;
  for (int row = 0; row < conditions_->topLevelItemCount() && first < 0; ++row) {
    if (conditions_->topLevelItem(row)->isSelected()) first = row;
  }
  if (first < 0 || first >= static_cast<int>(options_.conditions.size())) return;
  // Has to be a copy, because DeleteSelected erases the element it comes from.
  const PeakCondition c = options_.conditions[static_cast<size_t>(first)];
  DeleteSelected();
  const int type = PeakTypeIndex(c.kind);
  if (type < 0) return;
  type_->setCurrentIndex(type);
  // These two calls empty the editor and rebuild the value kinds, so they must come before the
  // stored values are filled in.
  ApplyGroup();
  ResetEditor();
  if (Type().group == PeakTypeGroup::Nominal) {
    mz_->setText(QString::number(c.mz));
  } else {
    valueKind_->setCurrentIndex(c.valueKind);
    units_->setCurrentIndex(c.toleranceUnits);
    mz_->setText(QString::fromStdString(c.value));
    uncertainty_->setText(QString::fromStdString(c.tolerance));
    if (c.kind == kPeakAccurateMz || c.kind == kPeakAccurateLoss) polarity_->setCurrentIndex(c.polarity);
  }
  from_->setText(QString::number(c.lowIntensity));
  to_->setText(QString::number(c.highIntensity));
}

void AnyPeaksPage::EnableDelete() { delete_->setEnabled(!conditions_->selectedItems().isEmpty()); }

// Counts again for the conditions now in the options, so meeting_ is up to date before Apply uses
// it.
void AnyPeaksPage::Load() {
  RefillLists();
  UpdateSpin();
  useConstraintsCheck_->setChecked(useConstraints_);
  maxHits_->setText(QString::number(options_.hitListSize));
  EnableDelete();
}

bool AnyPeaksPage::Store() {
  // The number goes to a local first, so when it is refused the options and the constraint switch
  // stay as they were. The conditions are already in the options, and text still in the editor is
  // not stored.
  int32_t hitListSize = 0;
  if (!StoreInteger(maxHits_, 1, 1000, hitListSize)) return false;
  options_.minMatched = required_->value();
  useConstraints_ = useConstraintsCheck_->isChecked();
  options_.hitListSize = hitListSize;
  return true;
}

// meeting_ matches the conditions because each change to them here ends in RefillLists. A new
// required number needs no new count, since the list has an entry for each number.
bool AnyPeaksPage::Apply() { return Accept(mz_, CheckAnyPeaksSearch(options_, meeting_)); }

}  // namespace

OptionPage* NewAnyPeaksPage(AnyPeaksOptions& options, bool& useConstraints, PeakHitCounter countHits) {
  // The page is made without a parent, so the caller has to give it one or delete it.
  return new AnyPeaksPage(options, useConstraints, std::move(countHits));
}

}  // namespace tolvan
