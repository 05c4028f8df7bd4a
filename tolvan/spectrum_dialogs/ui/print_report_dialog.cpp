/*
 * Asks which hits go into a printed report and which details are printed with them. Hits are
 * chosen in one of two ways that lock each other out: the first so many, or the rows selected in
 * the list. Store puts the choices into settings_ and gives the hits as indexes from 0.
 * EditReportSettings runs the dialog and calls Store on OK alone; ReportDialogChooser wraps that
 * as a function to be called later with the hit texts.
 */
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"

namespace tolvan {

namespace {

// A decimal number as the dialog reads it: anything else is 0.
int ReadNumber(const QLineEdit* edit) {
  // Blanks around the number are allowed. An empty, non-numeric or overflowing text gives 0, while
  // "-3" reads as -3, so callers must cope with negative numbers.
  bool ok = false;
  const int n = edit->text().trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

CDlgPrintReport::CDlgPrintReport(ReportSettings& settings, const std::vector<std::string>& hitTexts,
                                 bool noSearchSpectrum, QWidget* parent)
    : QDialog(parent), settings_(settings), hitCount_(static_cast<int>(hitTexts.size())) {
  setWindowTitle(QStringLiteral("Print Report"));
  desktop::SetHelpContext(this, 1081);
  first_ = new QCheckBox(QStringLiteral("First"), this);
  firstNumber_ = new QLineEdit(QString::number(settings.firstHitsNumber), this);
  firstNumber_->setMaximumWidth(60);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Each row: the hit's number, then its text; the list scrolls sideways for long texts.
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (int i = 0; i < hitCount_; ++i) {
    // The rows are numbered from 1, but the row index, which Store returns, starts at 0.
    list_->addItem(QStringLiteral("%1.  ").arg(i + 1) + Utf8Text(hitTexts[static_cast<size_t>(i)]));
  }
  unknown_ = new QCheckBox(QStringLiteral("Include search spectrum"), this);
  compoundInfo_ = new QCheckBox(QStringLiteral("Compound  Information"), this);
  tenLargest_ = new QCheckBox(QStringLiteral("Ten Largest Peaks"), this);
  massIntensity_ = new QCheckBox(QStringLiteral("m/z/Intensity List"), this);
  synonyms_ = new QCheckBox(QStringLiteral("Synonyms"), this);
  plot_ = new QCheckBox(QStringLiteral("Plot"), this);
  structure_ = new QCheckBox(QStringLiteral("Structure"), this);
  ri_ = new QCheckBox(QStringLiteral("RI"), this);

  auto* firstRow = new QHBoxLayout;
  firstRow->addWidget(first_);
  firstRow->addWidget(firstNumber_);
  firstRow->addWidget(new QLabel(QStringLiteral("hits to print"), this));
  firstRow->addStretch(1);
  auto* checks = new QGridLayout;
  QCheckBox* const order[] = {unknown_, compoundInfo_, tenLargest_, massIntensity_, synonyms_, plot_, structure_, ri_};
  // Fills two columns of four from top to bottom: synonyms_, with index 4, lands in row 0 of
  // column 1.
  for (int i = 0; i < 8; ++i) checks->addWidget(order[i], i % 4, i / 4);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(firstRow);
  layout->addWidget(list_, 1);
  layout->addLayout(checks);
  layout->addWidget(OkCancelButtons(this));

  first_->setChecked(settings.firstHitsOnly);
  // Without a search spectrum the box is both cleared and disabled. Store looks at the disabled
  // state to know that the empty box is not the user's choice.
  unknown_->setChecked(settings.includeUnknown && !noSearchSpectrum);
  unknown_->setEnabled(!noSearchSpectrum);
  compoundInfo_->setChecked(settings.compoundInfo);
  tenLargest_->setChecked(settings.tenLargestPeaks);
  massIntensity_->setChecked(settings.massIntensityList);
  synonyms_->setChecked(settings.synonyms);
  plot_->setChecked(settings.plot);
  structure_->setChecked(settings.structure);
  ri_->setChecked(settings.retentionIndex);
  // Sets by hand what FirstClicked does later, as setChecked() does not send the clicked signal.
  if (settings.firstHitsOnly) {
    SelectFirst(settings.firstHitsNumber);
    list_->setEnabled(false);
  } else {
    firstNumber_->setEnabled(false);
  }
  connect(first_, &QCheckBox::clicked, this, [this] { FirstClicked(); });
  resize(520, 420);
}

// A number above the count selects the whole list; 0 or a negative one clears the selection.
void CDlgPrintReport::SelectFirst(int n) {
  for (int i = 0; i < hitCount_; ++i) list_->item(i)->setSelected(i < n);
}

// The number is read at the click, and later typing does not move the selection; Store therefore
// goes by the number and not by the rows. Unticking keeps the selected rows as a start for a free
// choice.
void CDlgPrintReport::FirstClicked() {
  const bool firstOnly = first_->isChecked();
  firstNumber_->setEnabled(firstOnly);
  list_->setEnabled(!firstOnly);
  if (firstOnly) SelectFirst(ReadNumber(firstNumber_));
}

void CDlgPrintReport::Store(std::vector<int>& selection) {
  settings_.compoundInfo = compoundInfo_->isChecked();
  settings_.tenLargestPeaks = tenLargest_->isChecked();
  settings_.massIntensityList = massIntensity_->isChecked();
  settings_.synonyms = synonyms_->isChecked();
  settings_.plot = plot_->isChecked();
  settings_.structure = structure_->isChecked();
  settings_.firstHitsOnly = first_->isChecked();
  settings_.firstHitsNumber = ReadNumber(firstNumber_);
  // A hit list without a search spectrum keeps the stored choice for the lists that have one.
  if (unknown_->isEnabled()) settings_.includeUnknown = unknown_->isChecked();
  settings_.retentionIndex = ri_->isChecked();

  std::vector<int> chosen;
  if (settings_.firstHitsOnly) {
    // The bound keeps the indexes inside the list: 50 asked of 12 hits gives 0 to 11. A number of
    // 0 or less gives none.
    for (int i = 0; i < std::min(settings_.firstHitsNumber, hitCount_); ++i) chosen.push_back(i);
  } else {
    for (int i = 0; i < hitCount_; ++i) {
      if (list_->item(i)->isSelected()) chosen.push_back(i);
    }
  }
  // An empty choice leaves the caller's selection as it was; a caller who wants to notice it must
  // clear the vector first, as EditReportSettings does.
  if (!chosen.empty()) selection = std::move(chosen);
}

bool EditReportSettings(QWidget* parent, ReportSettings& settings, const std::vector<std::string>& hitTexts,
                        bool noSearchSpectrum, std::vector<int>& chosen, bool& includeUnknown) {
  CDlgPrintReport dialog(settings, hitTexts, noSearchSpectrum, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen.clear();
  dialog.Store(chosen);
  // Read after Store, so that it reflects the box just confirmed. A stored choice to include the
  // search spectrum does not count when there is none.
  includeUnknown = !noSearchSpectrum && settings.includeUnknown;
  // OK with neither a hit nor the search spectrum returns false like Cancel, although Store has
  // already taken over the options.
  return !chosen.empty() || includeUnknown;
}

std::function<bool(const std::vector<std::string>& names, std::vector<int>& chosen, bool& includeUnknown)>
ReportDialogChooser(QWidget* parent, ReportSettings& settings, bool noSearchSpectrum) {
  // The function keeps the parent pointer and a reference to settings, so both must outlive it.
  // Whether there is a search spectrum is fixed when the function is made, not when it is called.
  return [parent, &settings, noSearchSpectrum](const std::vector<std::string>& names, std::vector<int>& chosen,
                                               bool& includeUnknown) {
    return EditReportSettings(parent, settings, names, noSearchSpectrum, chosen, includeUnknown);
  };
}

}  // namespace tolvan
