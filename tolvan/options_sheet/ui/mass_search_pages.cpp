// The first pages of the exact-mass search and of the precursor m/z search: a value given
// as a mass, an m/z or a formula, its uncertainty, the charge and the isotopic peak; the
// exact-mass page adds a gain or loss formula and the electron-mass correction, the
// precursor page the ion polarity and the protonation rule.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

// The texts run from "1" to "16" while the options hold the list position, so a stored 2 shows as
// "3". LoadCommon clamps to 0..15 to match this length.
QStringList IsotopeCounts() {
  QStringList counts;
  for (int i = 1; i <= 16; ++i) counts << QString::number(i);
  return counts;
}

// What both pages share: "Use Constraints", the value kind and text, the uncertainty, the
// charge and the isotopic peak to find.
class MassValuePage : public OptionPage {
 protected:
  // `amongText` is the second "Find" choice, `afterList` the text after its list (may be empty).
  MassValuePage(OptionPageId id, bool& useConstraints, const QString& amongText, const QString& afterList)
      : OptionPage(id), useConstraints_(useConstraints) {
    kind_->setObjectName("valueKind");
    value_->setObjectName("searchValue");
    units_->setObjectName("units");
    tolerance_->setObjectName("uncertainty");
    charge_->setObjectName("charge");
    isotope_->setObjectName("isotopes");
    // Rows 4, 6 and 7 of the grid stay free here for the fields the derived pages add in their
    // constructors; the shared fields take 0 to 3, 5 and 8.
    grid_ = new QGridLayout(this);
    grid_->addWidget(useConstraintsCheck_, 0, 0, 1, 3);
    grid_->addWidget(new QLabel("Select type"), 1, 0);
    grid_->addWidget(kind_, 1, 1);
    grid_->addWidget(new QLabel("Search value"), 2, 0);
    grid_->addWidget(value_, 2, 1, 1, 2);
    grid_->addWidget(new QLabel("Uncertainty*"), 3, 0);
    grid_->addWidget(tolerance_, 3, 1);
    grid_->addWidget(units_, 3, 2);
    grid_->addWidget(chargeLabel_, 5, 0);
    grid_->addWidget(charge_, 5, 1);
    auto* find = new QGroupBox("Find");
    auto* findRow = new QGridLayout(find);
    auto* mono = new QRadioButton("Monoisotopic precursor mass");
    auto* among = new QRadioButton(amongText);
    // The button ids are the values stored for the "Find" choice: 0 for the monoisotopic mass, 1
    // for the isotope list.
    find_->addButton(mono, 0);
    find_->addButton(among, 1);
    findRow->addWidget(mono, 0, 0, 1, 3);
    findRow->addWidget(among, 1, 0);
    findRow->addWidget(isotope_, 1, 1);
    if (!afterList.isEmpty()) findRow->addWidget(new QLabel(afterList), 1, 2);
    findRow->setColumnStretch(3, 1);
    findGroup_ = find;
    grid_->addWidget(find, 8, 0, 1, 3);
    grid_->setRowStretch(9, 1);
    grid_->setColumnStretch(3, 1);
    // The call is virtual, so a change made by the user or by LoadCommon reaches the override of
    // the derived page. The list is already filled when the connection is made, so filling it
    // triggers nothing.
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
  }

  // Adapts the page to the chosen value kind. Overrides call this version first and then show or
  // hide their own fields. Only the text of the second unit changes, not the selected position, so
  // a stored unit of 1 stands for "mmu/z" or "mmu" depending on the kind.
  virtual void KindChanged() {
    // The second unit reads per charge for an m/z.
    units_->setItemText(1, kind_->currentIndex() == kValueMz ? "mmu/z" : "mmu");
  }

  // Fills the shared fields from stored options. List positions outside their range are clamped,
  // so a kind of 7 selects "formula", the last entry.
  void LoadCommon(int32_t kind, const std::string& value, int32_t units, const std::string& tolerance, int32_t charge,
                  int32_t find, int32_t isotope) {
    useConstraintsCheck_->setChecked(useConstraints_);
    kind_->setCurrentIndex(std::clamp(kind, 0, 2));
    SetText(value_, value);
    units_->setCurrentIndex(std::clamp(units, 0, 1));
    SetText(tolerance_, tolerance);
    charge_->setText(QString::number(charge));
    // An id without a button leaves the choice as it was; StoreCommonRest copes with none being
    // checked.
    if (QAbstractButton* b = find_->button(find)) b->setChecked(true);
    isotope_->setCurrentIndex(std::clamp(isotope, 0, 15));
    // Needed even though setting the list may already have called it: the list signals only a real
    // change, so loading the kind it already shows would leave units and visibility unadjusted.
    KindChanged();
  }

  // The fields both pages check, in the order of the page: uncertainty, value, (the page's
  // own fields), charge.
  struct Stored {
    std::string tolerance;
    std::string value;
    int32_t charge = 0;
  };
  // Reads both texts into `s` and stops at the first one refused, so the value is not checked
  // while the uncertainty is wrong. The options themselves are not touched.
  bool StoreValue(Stored& s) {
    s.tolerance = TextOf(tolerance_);
    s.value = TextOf(value_);
    return Accept(tolerance_, CheckUncertaintyText(s.tolerance)) &&
           Accept(value_, CheckSearchValueText(kind_->currentIndex(), s.value));
  }
  // The text must first read as an integer; only then is the number checked. `chargeNeeded` is
  // passed to the second check alone, so the text is read as an integer for every value kind.
  bool StoreCharge(Stored& s, bool chargeNeeded) {
    return Accept(charge_, ReadIntegerField(TextOf(charge_), s.charge)) && Accept(charge_, CheckCharge(chargeNeeded, s.charge));
  }
  // Writes straight into the options and cannot fail, so it must be called only after all checks
  // of the page have passed; otherwise a refused page would leave the options half changed.
  void StoreCommonRest(int32_t& kind, int32_t& units, int32_t& find, int32_t& isotope) {
    useConstraints_ = useConstraintsCheck_->isChecked();
    kind = kind_->currentIndex();
    units = units_->currentIndex();
    // checkedId is -1 when no button is checked; that is stored as 0, the monoisotopic choice.
    find = std::max(find_->checkedId(), 0);
    isotope = isotope_->currentIndex();
  }

  // Refers to the caller's flag, which must outlive the page.
  bool& useConstraints_;
  QGridLayout* grid_;
  QCheckBox* useConstraintsCheck_ = NewCheck("Use Constraints");
  // The position in this list is the stored value kind and is compared with kValueMz and
  // kValueFormula, so the order must agree with those constants.
  QComboBox* kind_ = NewList({"mass", "m/z", "formula"});
  QLineEdit* value_ = NewEdit();
  QComboBox* units_ = NewList({"ppm", "mmu"});
  QLineEdit* tolerance_ = NewEdit();
  QLabel* chargeLabel_ = new QLabel("Charge");
  QLineEdit* charge_ = NewEdit(4);
  QButtonGroup* find_ = new QButtonGroup(this);
  QComboBox* isotope_ = NewList(IsotopeCounts());
  QGroupBox* findGroup_ = nullptr;
};

// Adds the gain or loss formula and the electron-mass switch. The charge matters here for an m/z,
// the reverse of the precursor page.
class ExactMassPage : public MassValuePage {
 public:
  ExactMassPage(ExactMassOptions& options, bool& useConstraints)
      : MassValuePage(OptionPageId::ExactMass, useConstraints, "Among", "most abundant isotopes"), options_(options) {
    gain_->setObjectName("gainFormula");
    gainKind_->setObjectName("gainKind");
    grid_->addWidget(gainLabel_, 4, 0);
    grid_->addWidget(gain_, 4, 1);
    grid_->addWidget(gainKind_, 4, 2);
    grid_->addWidget(correction_, 6, 0, 1, 3);
  }
  // The page's own fields come first and LoadCommon last; its final KindChanged then sets what is
  // visible.
  void Load() override {
    gainKind_->setCurrentIndex(std::clamp(options_.gainKind, 0, 1));
    SetText(gain_, options_.gainFormula);
    correction_->setChecked(options_.noElectronMass);
    LoadCommon(options_.valueKind, options_.value, options_.units, options_.tolerance, options_.charge,
               options_.isotopeMatching, options_.isotopeIndex);
  }
  // Checks uncertainty, value, gain formula and charge in that order, keeping the results in
  // locals. Options are written only after the last check, so a refusal leaves them all as they
  // were.
  bool Store() override {
    Stored s;
    if (!StoreValue(s)) return false;
    std::string gain = TextOf(gain_);
    const int32_t kind = kind_->currentIndex();
    if (!Accept(gain_, CheckGainFormulaText(kind, gain))) return false;
    if (!StoreCharge(s, kind == kValueMz)) return false;
    StoreCommonRest(options_.valueKind, options_.units, options_.isotopeMatching, options_.isotopeIndex);
    options_.tolerance = s.tolerance;
    options_.value = s.value;
    options_.gainKind = gainKind_->currentIndex();
    options_.gainFormula = gain;
    options_.charge = s.charge;
    options_.noElectronMass = correction_->isChecked();
    return true;
  }

 private:
  void KindChanged() override {
    MassValuePage::KindChanged();
    const int kind = kind_->currentIndex();
    // For "mass" the gain row shows without charge and correction, for "m/z" all of them show, and
    // for "formula" none does. Hiding keeps the contents, and Store still reads them.
    for (QWidget* w : std::initializer_list<QWidget*>{chargeLabel_, charge_, correction_}) w->setVisible(kind == kValueMz);
    for (QWidget* w : std::initializer_list<QWidget*>{gainLabel_, gain_, gainKind_}) w->setVisible(kind != kValueFormula);
  }

  ExactMassOptions& options_;
  QLabel* gainLabel_ = new QLabel("Gain or loss, formula*");
  QLineEdit* gain_ = NewEdit();
  QComboBox* gainKind_ = NewList({"gain", "loss"});
  QCheckBox* correction_ = NewCheck("No electron mass correction in calibration");
};

// Adds polarity, polarity matching and the protonation rule to the shared fields. Polarity and
// charge take turns: an m/z shows the polarity, a mass or a formula shows the charge.
class PrecursorPage : public MassValuePage {
 public:
  PrecursorPage(PrecursorOptions& options, bool& useConstraints)
      : MassValuePage(OptionPageId::Precursor, useConstraints, "Isotope", {}), options_(options) {
    polarity_->setObjectName("polarity");
    grid_->addWidget(matchPolarity_, 6, 0, 1, 3);
    grid_->addWidget(polarityLabel_, 4, 0);
    grid_->addWidget(polarity_, 4, 1);
    grid_->addWidget(protonation_, 7, 0, 1, 3);
  }
  void Load() override {
    polarity_->setCurrentIndex(std::clamp(options_.polarity, 0, 1));
    matchPolarity_->setChecked(options_.matchPolarity);
    protonation_->setChecked(options_.protonation);
    LoadCommon(options_.valueKind, options_.value, options_.units, options_.tolerance, options_.charge,
               options_.isotopeMatching, options_.isotopeIndex);
  }
  // As on the exact-mass page, nothing is written until value and charge have both been accepted.
  // Fields hidden for the current kind are stored too, so their settings survive a change of kind.
  bool Store() override {
    Stored s;
    // The charge is asked for where it is shown: for a mass and a formula.
    if (!StoreValue(s) || !StoreCharge(s, kind_->currentIndex() != kValueMz)) return false;
    StoreCommonRest(options_.valueKind, options_.units, options_.isotopeMatching, options_.isotopeIndex);
    options_.tolerance = s.tolerance;
    options_.value = s.value;
    options_.charge = s.charge;
    options_.protonation = protonation_->isChecked();
    options_.matchPolarity = matchPolarity_->isChecked();
    options_.polarity = polarity_->currentIndex();
    return true;
  }

 private:
  // Choosing "formula" shows protonation, the "Find" group and the charge, and hides the polarity;
  // "mass" leaves only the charge of these. The polarity-matching box is never hidden.
  void KindChanged() override {
    MassValuePage::KindChanged();
    const int kind = kind_->currentIndex();
    protonation_->setVisible(kind == kValueFormula);
    findGroup_->setVisible(kind == kValueFormula);
    polarityLabel_->setVisible(kind == kValueMz);
    polarity_->setVisible(kind == kValueMz);
    chargeLabel_->setVisible(kind != kValueMz);
    charge_->setVisible(kind != kValueMz);
  }

  PrecursorOptions& options_;
  QCheckBox* matchPolarity_ = NewCheck("Match polarity (ion mode)");
  QLabel* polarityLabel_ = new QLabel("Polarity");
  QComboBox* polarity_ = NewList({"positive", "negative"});
  QCheckBox* protonation_ = NewCheck("Charge due to (de)protonation");
};

}  // namespace

// The page is created without a parent, so the caller has to take ownership. It holds references
// to both arguments, which must live at least as long as the page.
OptionPage* NewExactMassPage(ExactMassOptions& options, bool& useConstraints) {
  return new ExactMassPage(options, useConstraints);
}

OptionPage* NewPrecursorPage(PrecursorOptions& options, bool& useConstraints) {
  return new PrecursorPage(options, useConstraints);
}

}  // namespace tolvan
