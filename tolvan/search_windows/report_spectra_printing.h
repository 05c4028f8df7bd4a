#pragma once
// The report of chosen spectra, each on its own pages, as "Print Report" prints it for a hit
// list or for the Spec List.

#include <string>
#include <vector>

#include "tolvan/printing/print_job.h"
#include "tolvan/search_windows/hit_list_printing.h"

namespace tolvan {

// Through the print dialog, each spectrum under its caption when given; a missing printer or
// a failed job is reported to the user.
PrintResult PrintReportSpectra(const HitReportSettings& settings, std::vector<ReportSpectrum> spectra,
                               std::vector<std::string> captions, PrinterProvider& printers);

}  // namespace tolvan
