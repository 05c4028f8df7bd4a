#pragma once
// "Print Report": which hits a printed report holds (the first n, or the rows the user
// picks) and what it shows of each spectrum. The dialog edits the report settings in place
// and, on OK, fills the selection with the indexes of the hits to print. Any window with a
// hit list (or the Spec List) prints its report through ReportDialogChooser.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/printing/report_settings.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace tolvan {

class CDlgPrintReport : public QDialog {
 public:
  // `hitTexts`: one text per hit in list order. `noSearchSpectrum`: the list has no search
  // spectrum, so "Include search spectrum" is off.
  CDlgPrintReport(ReportSettings& settings, const std::vector<std::string>& hitTexts, bool noSearchSpectrum,
                  QWidget* parent = nullptr);

  // OK's work: the settings take the controls; `selection` the hits to print (first n, else
  // the selected rows ascending; left as it came when neither gives any).
  void Store(std::vector<int>& selection);

  QCheckBox* FirstBox() const { return first_; }
  QLineEdit* FirstNumberEdit() const { return firstNumber_; }
  QListWidget* HitList() const { return list_; }
  QCheckBox* UnknownBox() const { return unknown_; }
  QCheckBox* CompoundInfoBox() const { return compoundInfo_; }
  QCheckBox* TenLargestBox() const { return tenLargest_; }
  QCheckBox* MassIntensityBox() const { return massIntensity_; }
  QCheckBox* SynonymsBox() const { return synonyms_; }
  QCheckBox* PlotBox() const { return plot_; }
  QCheckBox* StructureBox() const { return structure_; }
  QCheckBox* RiBox() const { return ri_; }

 private:
  void FirstClicked();
  void SelectFirst(int n);

  ReportSettings& settings_;
  int hitCount_;
  QCheckBox* first_;
  QLineEdit* firstNumber_;
  QListWidget* list_;
  QCheckBox* unknown_;
  QCheckBox* compoundInfo_;
  QCheckBox* tenLargest_;
  QCheckBox* massIntensity_;
  QCheckBox* synonyms_;
  QCheckBox* plot_;
  QCheckBox* structure_;
  QCheckBox* ri_;
};

// Runs the dialog; true on OK when there is something to print (a hit, or the search
// spectrum), with `chosen` the hit indexes and `includeUnknown` whether the search spectrum
// goes first.
bool EditReportSettings(QWidget* parent, ReportSettings& settings, const std::vector<std::string>& hitTexts,
                        bool noSearchSpectrum, std::vector<int>& chosen, bool& includeUnknown);

// The chooser a hit list's report asks which hits to print: the dialog over `settings`.
std::function<bool(const std::vector<std::string>& names, std::vector<int>& chosen, bool& includeUnknown)>
ReportDialogChooser(QWidget* parent, ReportSettings& settings, bool noSearchSpectrum);

}  // namespace tolvan
