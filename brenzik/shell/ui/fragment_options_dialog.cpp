/*
 * Carries the fragment display settings between the document and a modal form that edits a copy of
 * them. Settings and ionisation state are flattened into a plain struct, the dialog changes its
 * own copy of that struct, and a separate function clamps the result and writes it back. Check
 * boxes write to the copy as soon as they are toggled, while the sort order, rate threshold and
 * detection limit are read only when OK is accepted. The copy may therefore hold edits after a
 * cancel, so it should be applied only after an accepted dialog.
 */
#include "brenzik/shell/ui/fragment_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "brenzik/shell/start_up.h"
#include "brenzik/widgets/number_entry.h"
#include "common/desktop_qt/help_requests.h"
#include "platform/profile.h"

namespace brenzik {
namespace {

// The limit as "%f" without its trailing zeros.
std::string LimitText(double limit) {
  // "%f" gives six decimals, so 0.5 becomes "0.500000" and then "0.5". For 10 the zeros go first,
  // leaving "10.", and then the point. Stripping stops at the point, so the zero of 10 itself
  // survives.
  char text[64];
  std::snprintf(text, sizeof text, "%f", limit);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

FragmentOptionsMembers MembersFromOptions(const DocValues& v, const IonisationState& ionisation) {
  const InterpreterOptions& o = v.options;
  FragmentOptionsMembers m;
  m.showFragments = o.showFragments;
  m.showWithoutPeak = o.showFragmentsWithoutPeak;
  m.showRateColumn = o.showRelativeRate;
  // The stored mask holds what is switched off, so a set bit means a cleared box: a mask of 5 (1 +
  // 4) clears the molecular ion and ring opening and leaves the other three ticked.
  m.molecularIon = (o.ticColouringOff & 1) == 0;
  m.protonated = (o.ticColouringOff & 2) == 0;
  m.ringOpening = (o.ticColouringOff & 4) == 0;
  m.hTransfer = (o.ticColouringOff & 8) == 0;
  m.unspecified = (o.ticColouringOff & 16) == 0;
  // Any ionisation mode other than 0 ticks this box, not just protonation; ApplyMembers relies on
  // the same reading to tell whether the user changed it.
  m.protonateMolecule = ionisation.mode != 0;
  m.deprotonateMolecule = ionisation.deprotonated;
  m.showUnspecifiedCleavage = o.showUnspecifiedCleavage;
  m.markIsotopePeaks = o.markIsotopePeaks;
  m.rateThreshold = o.rateLimit;
  m.sortOrder = o.fragmentSortOrder;
  m.detectionLimit = LimitText(v.detectionLimit);
  return m;
}

void ApplyMembers(const FragmentOptionsMembers& m, DocValues& v, IonisationState& ionisation) {
  InterpreterOptions& o = v.options;
  // Text that does not start with a number, or is empty, reads as 0; "150" is stored as 99.
  v.detectionLimit = std::clamp(std::strtod(m.detectionLimit.c_str(), nullptr), 0.0, 99.0);
  o.showFragments = m.showFragments;
  o.showFragmentsWithoutPeak = m.showWithoutPeak;
  // No control in the dialog edits this member, so it returns with the value MembersFromOptions
  // gave it.
  o.showRelativeRate = m.showRateColumn;
  o.ticColouringOff = (m.molecularIon ? 0 : 1) | (m.protonated ? 0 : 2) | (m.ringOpening ? 0 : 4) |
                      (m.hTransfer ? 0 : 8) | (m.unspecified ? 0 : 16);
  o.showUnspecifiedCleavage = m.showUnspecifiedCleavage;
  o.markIsotopePeaks = m.markIsotopePeaks;
  o.rateLimit = std::clamp(m.rateThreshold, 0, 300);
  o.fragmentSortOrder = std::clamp(m.sortOrder, 0, 2);
  // Unchanged boxes leave an ionisation the compound's precursor type set (a sodium adduct
  // stays one); a change is the user's choice, which the settings keep.
  if (m.protonateMolecule != (ionisation.mode != kNoIonisation) || m.deprotonateMolecule != ionisation.deprotonated) {
    // The mode is read back from the ionisation state after the choice, so the stored setting and
    // the live state agree.
    ionisation.Choose(m.protonateMolecule ? kProtonated : kNoIonisation, m.deprotonateMolecule);
    v.ionisationMode = ionisation.mode;
  }
}

QCheckBox* CSetFragmDetectLimit::Box(int id, const char* text) {
  auto* box = new QCheckBox(text, this);
  // EnableByShowFragments finds the controls by this "control<id>" name, so an id changed here
  // must change there too.
  box->setObjectName(QString("control%1").arg(id));
  return box;
}

CSetFragmDetectLimit::CSetFragmDetectLimit(FragmentOptionsMembers members, bool lowResolution,
                                           std::filesystem::path iniPath, QWidget* parent)
    : QDialog(parent), members_(std::move(members)), lowResolution_(lowResolution), iniPath_(std::move(iniPath)) {
  setWindowTitle("Fragment options");
  desktop::SetHelpContext(this, 0x2006E);  // 0x20000 plus the window's number, 110
  auto* layout = new QVBoxLayout(this);
  QCheckBox* show = Box(1048, "&Show fragments");
  QCheckBox* noPeak = Box(1049, "Sho&w fragments with no peak");
  QCheckBox* unspecifiedCleavage = Box(1110, "Show &unspecified cleavage");
  QCheckBox* isotopes = Box(1120, "&Mark Isotope Peaks");
  QCheckBox* protonate = Box(1107, "Pro&tonate molecule");
  QCheckBox* deprotonate = Box(1123, "D&eprotonate molecule");
  for (QCheckBox* b : {show, noPeak, unspecifiedCleavage, isotopes, protonate, deprotonate}) layout->addWidget(b);

  auto* colouring = new QGroupBox("Tic coloring", this);
  auto* colours = new QGridLayout(colouring);
  QCheckBox* molecularIon = Box(1105, "M&olecular ion");
  QCheckBox* protonated = Box(1104, "&Protonated");
  QCheckBox* ring = Box(1102, "R&ing opening");
  QCheckBox* transfer = Box(1103, "&H-transfer");
  QCheckBox* unspecified = Box(1109, "Unspeci&fied");
  int cell = 0;
  // Fills two columns row by row: the fifth box, cell 4, lands in row 2, column 0.
  for (QCheckBox* b : {molecularIon, protonated, ring, transfer, unspecified}) colours->addWidget(b, cell / 2, cell % 2), ++cell;
  layout->addWidget(colouring);

  auto* sorting = new QGroupBox("Sort by", this);
  auto* sortRow = new QHBoxLayout(sorting);
  sortGroup_ = new QButtonGroup(this);
  const char* sortTexts[] = {"m&z", "&relative rate", "&abundance"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(sortTexts[i], sorting);
    radio->setObjectName(QString("control%1").arg(1099 + i));
    // The group id 0 to 2 is the sort order value itself, while the object names run from
    // control1099 to control1101.
    sortGroup_->addButton(radio, i);
    sortRow->addWidget(radio);
  }
  layout->addWidget(sorting);

  auto* rateRow = new QHBoxLayout;
  rateRow->addWidget(new QLabel("Rate threshold", this));
  rate_ = new QLineEdit(this);
  rate_->setObjectName("control1111");
  rateRow->addWidget(rate_);
  layout->addLayout(rateRow);

  auto* limitRow = new QHBoxLayout;
  limitRow->addWidget(new QLabel("Display fragments for peaks not lower than:", this));
  limit_ = new PersistFltCombo(0, "FragmtLimits", 5, this);
  limit_->setObjectName("control1096");
  limitRow->addWidget(limit_);
  limitRow->addWidget(new QLabel("% max", this));
  layout->addLayout(limitRow);
  limit_->LoadHistory(platform::Profile(iniPath_));
  // Set after the history is loaded, so that the current limit is what the field shows.
  if (!members_.detectionLimit.empty()) limit_->edit()->setText(QString::fromStdString(members_.detectionLimit));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Members to controls.
  const std::pair<QCheckBox*, bool*> checks[] = {
      {show, &members_.showFragments},           {noPeak, &members_.showWithoutPeak},
      {molecularIon, &members_.molecularIon},    {protonated, &members_.protonated},
      {ring, &members_.ringOpening},             {transfer, &members_.hTransfer},
      {protonate, &members_.protonateMolecule},  {deprotonate, &members_.deprotonateMolecule},
      {unspecified, &members_.unspecified},      {unspecifiedCleavage, &members_.showUnspecifiedCleavage},
      {isotopes, &members_.markIsotopePeaks},
  };
  for (const auto& [box, member] : checks) {
    box->setChecked(*member);
    // The lambda keeps a pointer into members_, which is valid because the member lives as long as
    // the dialog. The box is given its state before connecting, so the initial setChecked writes
    // nothing back.
    bool* target = member;
    connect(box, &QCheckBox::toggled, this, [target](bool on) { *target = on; });
  }
  if (QAbstractButton* b = sortGroup_->button(std::clamp(members_.sortOrder, 0, 2))) b->setChecked(true);
  rate_->setText(QString::number(members_.rateThreshold));
  // Connected after the loop above because Qt calls slots in connection order:
  // members_.showFragments must already hold the new state when the controls are enabled from it.
  connect(show, &QCheckBox::toggled, this, [this] { EnableByShowFragments(); });
  // At most one of protonating and deprotonating.
  connect(protonate, &QCheckBox::toggled, this, [deprotonate](bool on) { if (on) deprotonate->setChecked(false); });
  // The two handlers cannot chase each other, since each acts only when its own box is switched
  // on, and the box it clears reports off.
  connect(deprotonate, &QCheckBox::toggled, this, [protonate](bool on) { if (on) protonate->setChecked(false); });
  EnableByShowFragments();
}

void CSetFragmDetectLimit::EnableByShowFragments() {
  const bool on = members_.showFragments;
  // The show box itself (1048) and the isotope peaks box (1120) are left out and stay usable.
  // Disabling keeps the values, so they are still there when fragments are shown again.
  for (int id : {1049, 1107, 1102, 1103, 1104, 1105, 1110, 1109, 1111, 1099, 1100, 1101, 1096})
    if (QWidget* w = findChild<QWidget*>(QString("control%1").arg(id))) w->setEnabled(on);
  // Deprotonation has a second condition, as it is also unavailable for low resolution data.
  if (QWidget* w = findChild<QWidget*>("control1123")) w->setEnabled(on && !lowResolution_);
}

void CSetFragmDetectLimit::accept() {
  bool ok = false;
  const int rate = rate_->text().trimmed().toInt(&ok);
  // Blank or non-integer text fails the conversion. Returning before the base class accept keeps
  // the dialog open with the entry selected for retyping, and neither the history nor the three
  // members below are touched.
  if (!ok || rate < 0 || rate > 300) {
    QMessageBox::warning(this, kProgramTitle, "Please enter an integer between 0 and 300.");
    rate_->setFocus();
    rate_->selectAll();
    return;
  }
  members_.rateThreshold = rate;
  // checkedId gives -1 when no button is checked, which becomes 0, the m/z order.
  members_.sortOrder = std::max(sortGroup_->checkedId(), 0);
  members_.detectionLimit = limit_->ValueText();
  platform::Profile ini(iniPath_);
  // The limit history reaches the INI file only on this path, so cancelling leaves it as it was.
  limit_->SaveHistory(ini);
  QDialog::accept();
}

}  // namespace brenzik
