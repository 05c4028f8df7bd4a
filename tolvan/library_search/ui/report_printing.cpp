/*
 * Turns pane settings and dialog choices into a printed report. Both print functions let the user
 * edit a copy of the report settings and write it back to the caller's record and the job's
 * content only after OK. For hits, the hit list is handed the dialog as a callback; for other
 * spectra the dialog comes first, then the chosen locators are read into a list that is printed as
 * a whole.
 */
#include "tolvan/library_search/ui/report_printing.h"

#include "tolvan/library_search/ui/spect_text_view.h"

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/report_spectra_printing.h"
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

HitReportSettings PaneReportSettings(const ReportContent& content, const CSpectPlotViewProp& plot,
                                     const CSpectTextViewProp& text, const std::string& commentFields) {
  HitReportSettings settings;
  settings.content = content;
  // The braces fill the fields by position, so the values must follow the order in which the
  // struct declares them; two swapped flags would still compile.
  settings.plot = ReportPlotProperties{plot.limitsOn,  plot.threshold,     plot.showMw,    plot.showCas,
                                       plot.showFormula, plot.showStructure, plot.wrapLegend};
  settings.text = ReportTextProperties{text.noiseLevel, text.wrapSynonyms, text.rows};
  settings.commentFieldList = SplitCommentFields(commentFields);
  return settings;
}

void PrintHitListReport(QWidget* parent, const CHitsCB& hits, ReportSettings& report, HitReportSettings settings,
                        HitListServices& services, PrinterProvider& printers) {
  const bool noSearchSpectrum =
      hits.searchType != kSearchLibrarySpectrum && hits.searchType != kSearchStructureSimilarity;
  // The dialog edits a copy, taken back (into the record and into what this report shows)
  // only on OK; the report job is made after the chooser returns.
  ReportSettings edited = report;
  auto choose = ReportDialogChooser(parent, edited, noSearchSpectrum);
  hits.PrintReport(
      settings,
      [&](const std::vector<std::string>& names, std::vector<int>& chosen, bool& includeUnknown) {
        // A cancelled dialog leaves here before anything is written back, so the caller's settings
        // stay as they were.
        if (!choose(names, chosen, includeUnknown)) return false;
        report = edited;
        settings.content = edited;
        return true;
      },
      services, printers);
}

bool PrintSpectraReport(QWidget* parent, SearchContext& context, const std::vector<std::string>& names,
                        const std::vector<SpectrumLocator>& locators, ReportSettings& report,
                        HitReportSettings settings, PrinterProvider& printers) {
  // These are no hits: the first n of a hit list mean nothing here.
  report.firstHitsOnly = false;
  // Copied after the first-hits switch is cleared, so the dialog starts with it off.
  ReportSettings edited = report;
  std::vector<int> chosen;
  bool includeUnknown = false;
  if (!EditReportSettings(parent, edited, names, true, chosen, includeUnknown)) return false;
  report = edited;
  settings.content = edited;
  std::vector<ReportSpectrum> spectra;
  for (const int index : chosen) {
    // An index outside the locators is skipped, as is a spectrum that cannot be read, so one
    // failure does not stop the report: chosen {2, 0, 7} with three locators tries 2, then 0.
    if (index < 0 || static_cast<size_t>(index) >= locators.size()) continue;
    const SpectrumLocator& locator = locators[static_cast<size_t>(index)];
    ReportSpectrum s;
    if (!ReadSpectrum(context, locator, s.spectrum, {.synonyms = true, .structure = true})) continue;
    s.libraryName = GetLibraryDisplayName(context.libraries, locator);
    spectra.push_back(std::move(s));
  }
  // When no read succeeded nothing is sent to the printer, and the caller gets the same false as
  // for a cancelled dialog.
  if (spectra.empty()) return false;
  return PrintReportSpectra(settings, std::move(spectra), {}, printers) == PrintResult::kPrinted;
}

}  // namespace tolvan
