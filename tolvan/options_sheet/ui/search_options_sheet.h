#pragma once
// The search options sheet of one search type: the pages of that type over working copies
// of the option records. The sheet writes nothing anywhere else, except that the library
// lists of its pages set the search orders of the library list in place when they store
// (EditSearchOptions restores the order on Cancel).
//
//   CSpectSrchPropertySheet sheet(kSearchLibrarySpectrum, context.libraries);
//   sheet.records.options = ...;               // the live records in
//   if (sheet.exec() == QDialog::Accepted) ... // and back out

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/other_search_options.h"
#include "tolvan/engine_client/precursor_options.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/options_sheet/sheet_pages.h"

class QDialogButtonBox;
class QTabWidget;

namespace tolvan {

class LibraryList;
class OptionPage;

// The working copies the pages edit.
struct SheetRecords {
  SearchOptions options;
  AnyPeaksOptions anyPeaks;
  OtherSearchOptions other;
  ExactMassOptions exactMass;
  PrecursorOptions precursor;
  RiSearchOptions ri{.useRi = 0, .overrideColumn = 0, .useOtherNonPolar = 1, .unspecifiedAsSelected = 1,
                     .columnType = 0, .window = 0, .penaltyRate = 0};
  SearchConstraints constraints;
  // The sub-type last chosen of each kind of library search (similarity, identity), -1 for
  // none; the Search page brings it back when its kind is chosen again.
  std::array<int32_t, 2> subtypeOfKind{-1, -1};
};

// Counts, for the Any Peaks page, the library spectra each condition matches with the
// combined counts of the rows (CountPeakConditionHits), and the spectra meeting at least
// k + 1 of the conditions; false when no library is chosen or a condition was refused (the
// list is cut there).
using PeakHitCounter =
    std::function<bool(std::vector<PeakCondition>& conditions, std::vector<std::pair<int32_t, int32_t>>& counts,
                       std::vector<int32_t>& meeting)>;

class CSpectSrchPropertySheet : public QDialog {
 public:
  // `extendedStructureOptions` shows the structure similarity search's sort and weighting
  // choices on the Search page.
  CSpectSrchPropertySheet(int32_t searchType, LibraryList& libraries, PeakHitCounter countPeakHits = {},
                          bool extendedStructureOptions = false, QWidget* parent = nullptr);
  ~CSpectSrchPropertySheet() override;

  SheetRecords records;

  int32_t SearchType() const { return searchType_; }
  int PageCount() const;
  OptionPage* Page(int index) const;
  OptionPage* PageOf(OptionPageId id) const;
  OptionPage* CurrentPage() const;
  // Brings a page to front as a click on its tab does (the page left may refuse).
  void ShowPage(OptionPageId id);
  QTabWidget* Tabs() const { return tabs_; }
  QDialogButtonBox* Buttons() const { return buttons_; }
  bool WasShown(const OptionPage* page) const { return shown_.count(page) != 0; }

  // The Help button and F1 hand the help context of the page in front to this (the
  // program's help unless replaced).
  std::function<void(int32_t helpContext)> showHelp;
  // The live MS/MS display switches that the "MS/MS" page's "Display" button edits (each
  // change is kept at once, whatever the sheet's end); null: the button is disabled.
  PeptideSearchOptions* msmsDisplayOptions = nullptr;

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnTabChanged(int index);
  void Activate(OptionPage* page);
  void BringToFront(OptionPage* page);

  int32_t searchType_;
  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  std::vector<OptionPage*> pages_;
  std::set<const OptionPage*> shown_;
  OptionPage* current_ = nullptr;
  bool started_ = false;
  bool switching_ = false;
};

}  // namespace tolvan
