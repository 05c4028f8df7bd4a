// The "Search" page: kind and sub-type of the library spectrum search, its precursor value,
// switches, presearch and the structure similarity search's options.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <array>

#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"
#include "tolvan/options_sheet/search_subtypes.h"

namespace tolvan {

namespace {

constexpr int32_t kLowestMw = 1;
constexpr int32_t kHighestMw = 2000;

// Edits the search options through references to the caller's records. Load reads the fields and
// Store writes them, but two things are written earlier: the precursor text when its field is
// switched off, and the sub-type remembered for a kind when it is chosen. OnKindChosen refills the
// sub-type list, and OnSubtypeChanged then brings the dependent controls into line.
class LibrarySearchPage : public OptionPage {
 public:
  LibrarySearchPage(SearchOptions& options, bool& useConstraints, std::array<int32_t, 2>& chosenOfKind, bool extended);
  void Load() override;
  bool Store() override;

 private:
  QWidget* BuildKindGroup();
  QWidget* BuildSwitchesGroup();
  QWidget* BuildPresearchGroup();
  QWidget* BuildOtherGroup();
  QWidget* BuildStructureGroup();

  int32_t SelectedSubtype() const;  // -1: none
  void FillSubtypes(bool identity);
  void OnKindChosen(bool identity);
  void OnSubtypeChanged();
  void SwitchPrecursorField(bool on);
  void EnablePresearchFields();
  bool& ParentFlag(int32_t subtype) const;

  SearchOptions& options_;
  bool& useConstraints_;
  const bool extended_;
  // Set by the first Load; later ones leave kind and sub-type as the user has them and refill the
  // other controls.
  bool initialised_ = false;
  int32_t remembered_ = 1;  // the sub-type the precursor field was filled for
  bool fieldOn_ = false;
  // The sub-type last chosen of each kind (similarity, identity), -1 for a kind not chosen
  // yet: going back to a kind brings its sub-type back, also on a later opening.
  std::array<int32_t, 2>& chosenOfKind_;

  QRadioButton* identity_;
  QRadioButton* similarity_;
  QComboBox* subtype_;
  QGroupBox* precursorGroup_;
  QCheckBox* parentCheck_;
  QLineEdit* precursor_;
  QCheckBox* reverse_;
  QCheckBox* penalize_;
  QCheckBox* ionMode_;
  QButtonGroup* presearch_;
  QLineEdit* presearchMw_;
  QLineEdit* inchiKey_;
  QCheckBox* automatic_;
  QCheckBox* autoReport_;
  QCheckBox* applyLimits_;
  QCheckBox* useConstraintsCheck_;
  QCheckBox* matchRings_;
  QCheckBox* matchClusters_;
  QButtonGroup* sortMode_;
  QGroupBox* weightingGroup_;
  QButtonGroup* weighting_;
  QCheckBox* showHomologues_;
};

LibrarySearchPage::LibrarySearchPage(SearchOptions& options, bool& useConstraints, std::array<int32_t, 2>& chosenOfKind,
                                     bool extended)
    : OptionPage(OptionPageId::Search), options_(options), useConstraints_(useConstraints), extended_(extended),
      chosenOfKind_(chosenOfKind) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildKindGroup(), 0, 0);
  grid->addWidget(BuildSwitchesGroup(), 0, 1);
  grid->addWidget(BuildPresearchGroup(), 1, 0);
  grid->addWidget(BuildOtherGroup(), 1, 1);
  grid->addWidget(BuildStructureGroup(), 2, 0, 1, 2);
  grid->setRowStretch(3, 1);

  // clicked, activated and idClicked come from user actions but not from setChecked or
  // setCurrentIndex, so code that sets these controls has to call the handlers itself.
  connect(identity_, &QRadioButton::clicked, this, [this] { OnKindChosen(true); });
  connect(similarity_, &QRadioButton::clicked, this, [this] { OnKindChosen(false); });
  connect(subtype_, &QComboBox::activated, this, [this] { OnSubtypeChanged(); });
  // Ticking the box closes the precursor field, and clearing it opens the field again.
  connect(parentCheck_, &QCheckBox::clicked, this, [this](bool checked) { SwitchPrecursorField(!checked); });
  connect(presearch_, &QButtonGroup::idClicked, this, [this] { EnablePresearchFields(); });
}

QWidget* LibrarySearchPage::BuildKindGroup() {
  auto* group = new QGroupBox("Spectrum Search Type");
  auto* layout = new QGridLayout(group);
  identity_ = new QRadioButton("&Identity");
  similarity_ = new QRadioButton("&Similarity");
  subtype_ = new QComboBox;
  subtype_->setObjectName("subtype");
  layout->addWidget(identity_, 0, 0);
  layout->addWidget(similarity_, 1, 0);
  layout->addWidget(subtype_, 0, 1, 2, 1, Qt::AlignVCenter);
  precursorGroup_ = new QGroupBox("Precursor MW");
  auto* precursor = new QHBoxLayout(precursorGroup_);
  precursor_ = new QLineEdit;
  precursor_->setObjectName("precursor");
  parentCheck_ = NewCheck("Nom. Mass");
  precursor->addWidget(precursor_);
  precursor->addWidget(parentCheck_);
  layout->addWidget(precursorGroup_, 2, 0, 1, 2);
  return group;
}

QWidget* LibrarySearchPage::BuildSwitchesGroup() {
  auto* group = new QGroupBox("Spectrum Search Options");
  auto* layout = new QVBoxLayout(group);
  reverse_ = NewCheck("R&everse Search");
  penalize_ = NewCheck("&Penalize rare compounds");
  ionMode_ = NewCheck("Match Ion Mode ");
  layout->addWidget(reverse_);
  layout->addWidget(penalize_);
  layout->addWidget(ionMode_);
  layout->addStretch();
  return group;
}

QWidget* LibrarySearchPage::BuildPresearchGroup() {
  auto* group = new QGroupBox("Presearch");
  auto* layout = new QGridLayout(group);
  presearch_ = new QButtonGroup(this);
  const char* names[] = {"Default", "Fast", "Off", "MW", "InChIKey"};
  // The place in names is the button id and the value stored in options_.presearch, so the order
  // must match the kPresearch constants.
  for (int i = 0; i < 5; ++i) {
    auto* radio = new QRadioButton(names[i]);
    presearch_->addButton(radio, i);
    // The first three buttons share row 0 in columns 0 to 2; i = 3 gives row 1 and i = 4 row 2,
    // both in column 0, which leaves room for their fields on the right.
    layout->addWidget(radio, i < 3 ? 0 : i - 2, i < 3 ? i : 0);
  }
  presearchMw_ = NewEdit(4, true);
  presearchMw_->setObjectName("presearchMw");
  inchiKey_ = NewEdit(40);
  inchiKey_->setObjectName("inchiKey");
  layout->addWidget(presearchMw_, 1, 1, 1, 2);
  layout->addWidget(inchiKey_, 2, 1, 1, 2);
  layout->addWidget(new QLabel("blank = match search spectrum InChIKey"), 3, 1, 1, 2);
  return group;
}

QWidget* LibrarySearchPage::BuildOtherGroup() {
  auto* group = new QGroupBox("Other Options");
  auto* layout = new QVBoxLayout(group);
  automatic_ = NewCheck("&Automation");
  autoReport_ = NewCheck("Auto &Report");
  applyLimits_ = NewCheck("Apply &Limits");
  useConstraintsCheck_ = NewCheck("&Use Constraints");
  for (QWidget* w : {automatic_, autoReport_, applyLimits_, useConstraintsCheck_}) layout->addWidget(w);
  layout->addStretch();
  return group;
}

QWidget* LibrarySearchPage::BuildStructureGroup() {
  auto* group = new QGroupBox("Structure Similarity Search Options");
  auto* layout = new QGridLayout(group);
  matchRings_ = NewCheck("Match Number of Ri&ngs");
  matchClusters_ = NewCheck("Match Number of &Clusters");
  showHomologues_ = NewCheck("Show Homologues");
  sortMode_ = new QButtonGroup(this);
  auto* dot = new QRadioButton("Sort by d&ot product");
  auto* distance = new QRadioButton("Sort by &distance");
  sortMode_->addButton(dot, 0);
  sortMode_->addButton(distance, 1);
  weightingGroup_ = new QGroupBox("Weighting");
  auto* weights = new QHBoxLayout(weightingGroup_);
  weighting_ = new QButtonGroup(this);
  auto* byDefault = new QRadioButton("Default");
  auto* custom = new QRadioButton("Custom");
  weighting_->addButton(byDefault, 0);
  weighting_->addButton(custom, 1);
  weights->addWidget(byDefault);
  weights->addWidget(custom);
  layout->addWidget(matchRings_, 0, 0);
  layout->addWidget(showHomologues_, 1, 0);
  layout->addWidget(matchClusters_, 0, 1);
  layout->addWidget(dot, 1, 1);
  layout->addWidget(distance, 2, 1);
  layout->addWidget(weightingGroup_, 0, 2, 3, 1);
  // Sort order and weighting are offered only with the extended structure options.
  for (QWidget* w : std::initializer_list<QWidget*>{matchClusters_, dot, distance, weightingGroup_}) {
    // The hidden controls are still loaded and read, and Store replaces their values at its end
    // when extended_ is false.
    w->setVisible(extended_);
  }
  return group;
}

// The sub-type is the data of the item, not its row, since the two kinds have different lists.
int32_t LibrarySearchPage::SelectedSubtype() const {
  return subtype_->currentIndex() < 0 ? -1 : subtype_->currentData().toInt();
}

// The one check box stands for two flags, depending on whether the sub-type works with the parent
// mass. The reference lets Load read and Store write the right one.
bool& LibrarySearchPage::ParentFlag(int32_t subtype) const {
  return UsesParentMass(subtype) ? options_.precursorFromSpectrum : options_.precursorMwFromSpectrum;
}

void LibrarySearchPage::FillSubtypes(bool identity) {
  subtype_->clear();
  for (const SubtypeItem& item : SubtypesOfKind(identity)) {
    subtype_->addItem(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())), item.type);
  }
  subtype_->setCurrentIndex(0);
}

void LibrarySearchPage::OnKindChosen(bool identity) {
  FillSubtypes(identity);
  // Index 1 holds the identity sub-type and 0 the similarity one. For a kind not chosen yet the
  // search for -1 finds no item, and the first one stays selected.
  const int chosen = subtype_->findData(chosenOfKind_[identity ? 1 : 0]);
  if (chosen >= 0) subtype_->setCurrentIndex(chosen);
  OnSubtypeChanged();
}

void LibrarySearchPage::Load() {
  if (!initialised_) {
    initialised_ = true;
    // The field is filled for the sub-type loaded, so that switching it off stores its text
    // where it came from.
    remembered_ = options_.searchType;
    const bool identity = IsIdentitySubtype(options_.searchType);
    (identity ? identity_ : similarity_)->setChecked(true);
    FillSubtypes(identity);
    // A stored type missing from the list gives index -1, so nothing is selected and
    // SelectedSubtype returns -1.
    subtype_->setCurrentIndex(subtype_->findData(options_.searchType));
  }
  useConstraintsCheck_->setChecked(useConstraints_);
  reverse_->setChecked(options_.reverse);
  penalize_->setChecked(options_.penalize);
  automatic_->setChecked(options_.automaticSearch);
  autoReport_->setChecked(options_.autoReport);
  applyLimits_->setChecked(options_.applyLimits);
  matchRings_->setChecked(options_.matchRings);
  showHomologues_->setChecked(options_.showHomologues);
  matchClusters_->setChecked(options_.matchClusters);
  presearchMw_->setText(QString::number(options_.presearchMw));
  if (QAbstractButton* b = presearch_->button(options_.presearch)) b->setChecked(true);
  if (QAbstractButton* b = sortMode_->button(options_.structureSortMode)) b->setChecked(true);
  if (QAbstractButton* b = weighting_->button(options_.weighting)) b->setChecked(true);
  // Needs the sub-type to be selected already, since that decides which of the two flags is read.
  parentCheck_->setChecked(ParentFlag(SelectedSubtype()));
  ionMode_->setChecked(options_.matchIonMode);
  SetText(inchiKey_, options_.inchiKey);
  // Clearing fieldOn_ by hand avoids SwitchPrecursorField(false), which would write the old text
  // over the record just before it is read. The call with true then takes its filling path.
  if (fieldOn_) {
    fieldOn_ = false;  // refilled from the record
    SwitchPrecursorField(true);
  }
  EnablePresearchFields();
  OnSubtypeChanged();
}

// Applies the rules of the selected sub-type. When the user has changed it, the list already shows
// the new one, while remembered_ names the former one until the end; the precursor handling relies
// on that difference.
void LibrarySearchPage::OnSubtypeChanged() {
  const int32_t v = SelectedSubtype();
  const SubtypeControls c = ControlsOfSubtype(v);
  penalize_->setEnabled(c.penalizeEnabled);
  applyLimits_->setEnabled(true);
  useConstraintsCheck_->setEnabled(true);
  precursorGroup_->setEnabled(c.precursorEnabled);
  parentCheck_->setEnabled(c.precursorEnabled);
  // A field filled for the other family (nominal MW or parent m/z) is refilled.
  if (fieldOn_ && UsesParentMass(remembered_) != UsesParentMass(v)) SwitchPrecursorField(false);
  // Going from a parent m/z sub-type to a nominal MW one with the field open, the line above
  // stores the m/z text under the old sub-type, and this call refills the field from the record if
  // the new one wants it. Within a family an open field stays open, so the call returns at once
  // and the typed text is kept.
  SwitchPrecursorField(c.precursorFieldWanted && !parentCheck_->isChecked());
  if (!c.groupCaption.empty()) precursorGroup_->setTitle(QString::fromUtf8(c.groupCaption.data()));
  if (!c.checkCaption.empty()) parentCheck_->setText(QString::fromUtf8(c.checkCaption.data()));
  QAbstractButton* byMw = presearch_->button(kPresearchByMw);
  byMw->setEnabled(c.presearchMwEnabled);
  // A sub-type without MW presearch cannot keep that choice, so it falls back to Default.
  // setChecked sends no idClicked, hence the direct call to close the MW field.
  if (!c.presearchMwEnabled && byMw->isChecked()) {
    presearch_->button(kPresearchDefault)->setChecked(true);
    EnablePresearchFields();
  }
  // Must follow the calls above, which store the old text by the former value.
  remembered_ = v;
  // Written at once rather than in Store; -1 is left out so that it cannot replace a remembered
  // sub-type.
  if (v >= 0) chosenOfKind_[identity_->isChecked() ? 1 : 0] = v;
}

void LibrarySearchPage::SwitchPrecursorField(bool on) {
  // Without this test a repeated call would overwrite what the user typed, or store a cleared
  // field.
  if (on == fieldOn_) return;
  fieldOn_ = on;
  if (on) {
    const int32_t v = SelectedSubtype();
    SetText(precursor_, PrecursorFieldText(v, options_));
    if (UsesParentMass(v)) {
      precursor_->setValidator(nullptr);
    } else {
      precursor_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), precursor_));
    }
    precursor_->setEnabled(true);
    return;
  }
  // Uses remembered_ because the list may already show the new sub-type, and the text was typed
  // for the old one.
  StorePrecursorFieldOnSwitchOff(remembered_, TextOf(precursor_), options_);
  precursor_->clear();
  precursor_->setEnabled(false);
}

void LibrarySearchPage::EnablePresearchFields() {
  presearchMw_->setEnabled(presearch_->checkedId() == kPresearchByMw);
  inchiKey_->setEnabled(presearch_->checkedId() == kPresearchByInchiKey);
}

// The two checks that can refuse come before the assignments, so a refusal leaves the fields
// assigned below as they were.
bool LibrarySearchPage::Store() {
  const int32_t v = SelectedSubtype();
  int32_t presearchMw = 0;
  if (!StoreInteger(presearchMw_, kLowestMw, kHighestMw, presearchMw)) return false;
  if (fieldOn_ && !Accept(precursor_, StorePrecursorField(v, TextOf(precursor_), options_))) return false;
  // No selection, -1, is stored as 0.
  options_.searchType = std::max(v, 0);
  useConstraints_ = useConstraintsCheck_->isChecked();
  options_.reverse = reverse_->isChecked();
  options_.penalize = penalize_->isChecked();
  options_.automaticSearch = automatic_->isChecked();
  options_.autoReport = autoReport_->isChecked();
  options_.applyLimits = applyLimits_->isChecked();
  options_.matchRings = matchRings_->isChecked();
  options_.showHomologues = showHomologues_->isChecked();
  options_.matchClusters = matchClusters_->isChecked();
  options_.presearchMw = presearchMw;
  // checkedId is -1 without a chosen button; max turns that into 0, the first one, here and in the
  // next two lines.
  options_.presearch = std::max(presearch_->checkedId(), 0);
  options_.structureSortMode = std::max(sortMode_->checkedId(), 0);
  options_.weighting = std::max(weighting_->checkedId(), 0);
  // Writes the flag of the present sub-type's family; the other flag keeps its value.
  ParentFlag(v) = parentCheck_->isChecked();
  options_.matchIonMode = ionMode_->isChecked();
  options_.inchiKey = Trimmed(TextOf(inchiKey_));
  // Without the extended options the controls for these are hidden, so fixed values replace what
  // was just read: sort by dot product, default weighting, and clusters matched whenever rings
  // are.
  if (!extended_) {
    options_.structureSortMode = 0;
    options_.matchClusters = options_.matchRings;
    options_.weighting = 0;
  }
  return true;
}

}  // namespace

// The page keeps references to the three records, so they have to outlive it.
OptionPage* NewLibrarySearchPage(SearchOptions& options, bool& useConstraints, std::array<int32_t, 2>& subtypeOfKind,
                                 bool extendedStructureOptions) {
  return new LibrarySearchPage(options, useConstraints, subtypeOfKind, extendedStructureOptions);
}

}  // namespace tolvan
