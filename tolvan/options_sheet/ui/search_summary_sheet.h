#pragma once
// The read-only sheet "Hit List Search Options": with which settings a hit list was found.
// Nothing on it can be edited.

#include <QDialog>
#include <cstdint>
#include <functional>

#include "tolvan/options_sheet/search_summary.h"

class QTabWidget;

namespace tolvan {

class CSpectSrchShowPropertySheet : public QDialog {
 public:
  // `exactMassRange` tells whether an exact-mass constraint had a valid window.
  CSpectSrchShowPropertySheet(const SearchSummaryInput& input, const ExactMassRangeFn& exactMassRange,
                              QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return tabs_; }
  // The Help button hands the sheet's help context to this (the program's help unless
  // replaced).
  std::function<void(int32_t helpContext)> showHelp;

 private:
  QTabWidget* tabs_;
};

}  // namespace tolvan
