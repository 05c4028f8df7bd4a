#pragma once
// The report of selected spectra ("Print Report"): for each spectrum a caption, optionally
// its plot and its structure, and its compound information as text lines over as many
// pages as the text needs; each spectrum starts on a new page and every page ends with
// "Page n of m".

#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/printing/print_job.h"

namespace tolvan {

// What the report shows of each spectrum.
struct ReportContent {
  bool tenLargestPeaks = true;
  bool compoundInfo = true;
  bool massIntensityList = true;
  bool synonyms = true;
  bool plot = true;
  bool structure = true;
  bool retentionIndex = false;

  bool operator==(const ReportContent&) const = default;
};

// The plot properties the report uses.
struct ReportPlotProperties {
  bool limitsOn = false;
  int threshold = 0;  // label threshold in percent, with limitsOn
  bool mw = true;
  bool cas = true;
  bool formula = true;
  bool structure = true;  // the structure inset in the plot
  bool wrap = false;      // the plot caption word-wrapped
};

// The text properties the report uses.
struct ReportTextProperties {
  int noise = 0;             // percent of the base peak below which the list leaves peaks out
  bool wrapSynonyms = false;
  int rows = 0;              // 0: peak tables row by row
};

struct ReportSpectrum {
  SpectrumRef spectrum;
  std::string libraryName;  // its library's display name
};

// The caption of a plot: "MW: %d ", "CAS# %s ", the formula and "(%s) %s" with the library
// (when it has one) and the name, as chosen; empty for a spectrum without peaks and structure.
std::string FormatReportPlotCaption(const ReportSpectrum& s, bool mw, bool cas, bool formula);

// The text area of a spectrum's first page (`drawRect` less the caption lines and the footer
// and the bands of its plot and structure) and the pages its `lineCount` lines take, at least 1.
int ReportPageLayout(canvas::Rect& textArea, const canvas::Rect& drawRect, int lineHeight, int lineCount,
                     bool withPlot, bool withStructure);

class CPrintReport : public PrintJob {
 public:
  CPrintReport(const ReportContent& settings, const ReportPlotProperties& plotProp, const ReportTextProperties& textProp,
               std::vector<ReportSpectrum> spectra, std::vector<std::string> captions,
               std::vector<std::string> commentFieldList = {});

  void Begin(canvas::Canvas& c, PrintInfo& info) override;
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override;

  int peaksPerLine() const { return peaksPerLine_; }
  const std::vector<std::vector<std::string>>& lines() const { return lines_; }

 private:
  bool HasPlot(size_t i) const;
  bool HasStructure(size_t i) const;
  int PagesOf(size_t i, const canvas::Rect& drawRect, int lineHeight, canvas::Rect* textArea = nullptr) const;

  ReportContent settings_;
  ReportPlotProperties plotProp_;
  ReportTextProperties textProp_;
  std::vector<ReportSpectrum> spectra_;
  std::vector<std::string> captions_;
  std::vector<std::string> commentFieldList_;
  std::vector<std::vector<std::string>> lines_;
  int peaksPerLine_ = 0;
  int maxMzWidth_ = 0;
  int maxIntensityWidth_ = 0;
  int linesPrinted_ = 0;
  int lastPage_ = 0;
};

// The line height of reports: the font's height plus its descent.
int ReportLineHeight(const canvas::Canvas& c);
// `text` cut with "..." to fit `width`.
std::string ElideText(const canvas::Canvas& c, const std::string& text, int width);

}  // namespace tolvan
