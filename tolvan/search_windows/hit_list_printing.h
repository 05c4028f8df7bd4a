#pragma once
// Printing a hit list: the "Print Report" command (the spectra the user picks, each with
// its compound information) and the automatic search report printed after a library search
// (the unknown and the first hits, several to a page, on the default printer).

#include <functional>
#include <string>
#include <vector>

#include "tolvan/engine_client/search_options.h"
#include "tolvan/printing/print_job.h"
#include "tolvan/printing/report_print_job.h"

namespace tolvan {

class CHitsCB;
class HitListServices;

class CPrintAutoReport : public PrintJob {
 public:
  CPrintAutoReport(const CHitsCB& hits, const SearchOptions& options, HitListServices& services)
      : hits_(hits), options_(options), services_(services) {}

  void Begin(canvas::Canvas& c, PrintInfo& info) override;
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override;

  int entriesPerPage() const { return entriesPerPage_; }

 private:
  int HitsToPrint() const;

  const CHitsCB& hits_;
  SearchOptions options_;
  HitListServices& services_;
  int entriesPerPage_ = 0;
  int lastPage_ = 0;
};

// The "Print Report" dialog's answer: the chosen entries as indexes into the visible hits,
// in its order, and whether the search spectrum goes first; false when the user cancels.
using ReportHitChooser = std::function<bool(const std::vector<std::string>& names, std::vector<int>& chosen,
                                            bool& includeUnknown)>;

struct HitReportSettings {
  ReportContent content;
  ReportPlotProperties plot;
  ReportTextProperties text;
  std::vector<std::string> commentFieldList;
};

}  // namespace tolvan
