#pragma once
// "Print Report" as the windows offer it: the "Print Report" dialog over the program's
// report settings (a copy, taken back only on OK), then the report of the chosen spectra
// drawn with the window's plot and text settings. A hit list prints its chosen hits; the
// Spec List prints the entries the user picks, without captions.

#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/printing/report_settings.h"
#include "tolvan/search_windows/hit_list_printing.h"

class QWidget;

namespace tolvan {

class CHitsCB;
class HitListServices;
class PrinterProvider;
class CSpectPlotViewProp;
class CSpectTextViewProp;
struct SearchContext;

// What a report takes from a window's plot and text panes and from the comment tags the
// user keeps one per line.
HitReportSettings PaneReportSettings(const ReportContent& content, const CSpectPlotViewProp& plot,
                                     const CSpectTextViewProp& text, const std::string& commentFields);

// "Print Report" of a hit list; `report` takes the dialog's settings on OK.
void PrintHitListReport(QWidget* parent, const CHitsCB& hits, ReportSettings& report, HitReportSettings settings,
                        HitListServices& services, PrinterProvider& printers);

// "Print Report" of spectra that are no hits: "First Hits" is switched off, the user picks
// among `names` and the picked spectra are read and printed in the order picked. False when
// the dialog was cancelled or nothing was picked.
bool PrintSpectraReport(QWidget* parent, SearchContext& context, const std::vector<std::string>& names,
                        const std::vector<SpectrumLocator>& locators, ReportSettings& report,
                        HitReportSettings settings, PrinterProvider& printers);

}  // namespace tolvan
