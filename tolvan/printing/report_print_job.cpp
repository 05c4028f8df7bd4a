/*
 * Lays out and prints a report of spectra, each starting on a page of its own with caption,
 * optional plot and structure bands, and text that runs on over following pages. Begin measures
 * the peak columns, writes every spectrum's text into lines and adds up the pages; PrintPage finds
 * the spectrum a page belongs to and draws its part. Both rely on ReportPageLayout, and on the
 * same font and rectangle, for their page breaks to agree. Pages must be printed in ascending
 * order, since the position in the text is carried from one to the next.
 */
#include "tolvan/printing/report_print_job.h"

#include <algorithm>

#include "corvash/corvash.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/plot/compound_text.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/plot/text_line_painter.h"
#include "tolvan/plot/text_utilities.h"

namespace tolvan {

using canvas::Rect;

// The same sum PaintTextLines uses for its line step. If the two differed, the pages counted in
// Begin would not hold the lines drawn.
int ReportLineHeight(const canvas::Canvas& c) {
  const canvas::FontMetrics m = c.Metrics();
  return m.height + m.descent;
}

// Shortens from the end until the text and its dots fit. When nothing fits, the dots alone are
// returned, even if they are wider than width.
std::string ElideText(const canvas::Canvas& c, const std::string& text, int width) {
  if (c.TextExtent(text).width <= width) return text;
  std::string cut = text;
  while (!cut.empty()) {
    // Drop whole UTF-8 characters.
    do {
      cut.pop_back();
    } while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
    // The loop stops at the lead byte of a multi-byte character whose other bytes are gone; it
    // must go too, or the cut text would end in a broken character.
    if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0) cut.pop_back();
    if (c.TextExtent(cut + "...").width <= width) return cut + "...";
  }
  return "...";
}

namespace {

// The marker characters count as blank, so a line holding nothing but a carriage return or form
// feed can be trimmed from the end of a text.
bool IsBlankReportLine(const std::string& line) { return line.find_first_not_of(" \t\r\f") == std::string::npos; }

// A hit's summary names the compound on its first line and gives its formula, scores, library
// and ID on the second: the caption keeps its lines, each cut only where the page ends.
void DrawReportCaption(canvas::Canvas& c, const Rect& drawRect, int lineHeight, const std::string& caption) {
  const size_t feed = caption.find('\n');
  std::string second = feed == std::string::npos ? std::string() : caption.substr(feed + 1);
  // Only the first line feed separates lines: "A\nB\nC" is drawn as "A" and "B C".
  std::replace(second.begin(), second.end(), '\n', ' ');
  int y = drawRect.top;
  for (const std::string& line : {caption.substr(0, feed), second}) {
    if (!line.empty()) {
      c.DrawText(drawRect.left, y, ElideText(c, line, drawRect.Width()), canvas::HAlign::kLeft, canvas::VAlign::kTop);
    }
    // Moves on for an empty line too, which keeps the second line in its place when the first is
    // empty.
    y += lineHeight;
  }
}

}  // namespace

std::string FormatReportPlotCaption(const ReportSpectrum& s, bool mw, bool cas, bool formula) {
  const Spectrum& spectrum = *s.spectrum;
  if (spectrum.Peaks.empty() && spectrum.Annotations.empty() && spectrum.Structure.empty()) return {};
  std::string caption;
  if (mw && spectrum.NominalMW != 0) caption += "MW: " + std::to_string(spectrum.NominalMW) + " ";
  if (cas && spectrum.CasNumber != 0) caption += "CAS# " + corvash::CasToText(spectrum.CasNumber) + " ";
  if (formula) caption += spectrum.Formula + " ";
  // A spectrum of no library (one being edited, a preview) shows its name alone.
  if (!s.libraryName.empty()) caption += "(" + s.libraryName + ") ";
  caption += DisplayName(spectrum);
  return caption;
}

// Gives the text area of a spectrum's first page and returns its page count, at least 1. With a
// height of 1000, lines of 10 and both bands, the area is 970 and a third 323, so the text runs
// from 676 to 990 and holds 31 lines. Following pages hold 99 each, so 150 lines take 3 pages.
int ReportPageLayout(Rect& textArea, const Rect& drawRect, int lineHeight, int lineCount, bool withPlot,
                     bool withStructure) {
  const int L = std::max(lineHeight, 1);
  textArea = drawRect;
  textArea.top += 2 * L;
  textArea.bottom -= L;
  // Taken once, before the top moves, so that both bands get the same height.
  const int third = std::max(textArea.Height(), 0) / 3;
  if (withPlot) textArea.top += third;
  if (withStructure) textArea.top += third;
  if (withPlot || withStructure) textArea.top += L;
  // On a very low page the bands could push the top below the bottom; the area is then empty and
  // the text starts on the next page.
  textArea.bottom = std::max(textArea.bottom, textArea.top);
  int placed = textArea.Height() / L;
  int pages = 1;
  // A following page keeps its bottom line for the footer.
  const int perPage = std::max(drawRect.Height() - L, 0) / L;
  // Without the test of perPage, a page too low for a single line would keep this loop running
  // forever.
  while (placed < lineCount && perPage > 0) {
    placed += perPage;
    ++pages;
  }
  return pages;
}

CPrintReport::CPrintReport(const ReportContent& settings, const ReportPlotProperties& plotProp,
                           const ReportTextProperties& textProp, std::vector<ReportSpectrum> spectra,
                           std::vector<std::string> captions, std::vector<std::string> commentFieldList)
    : settings_(settings),
      plotProp_(plotProp),
      textProp_(textProp),
      spectra_(std::move(spectra)),
      captions_(std::move(captions)),
      commentFieldList_(std::move(commentFieldList)) {}

bool CPrintReport::HasPlot(size_t i) const { return settings_.plot && !spectra_[i].spectrum->Peaks.empty(); }
bool CPrintReport::HasStructure(size_t i) const {
  return settings_.structure && !spectra_[i].spectrum->Structure.empty();
}

// Begin and PrintPage both count through here, so they agree on where each spectrum starts. It
// reads lines_[i], which Begin must have filled.
int CPrintReport::PagesOf(size_t i, const Rect& drawRect, int lineHeight, Rect* textArea) const {
  Rect area;
  const int pages = ReportPageLayout(area, drawRect, lineHeight, static_cast<int>(lines_[i].size()), HasPlot(i),
                                     HasStructure(i));
  if (textArea) *textArea = area;
  return pages;
}

void CPrintReport::Begin(canvas::Canvas& c, PrintInfo& info) {
  if (spectra_.empty()) {
    // With maxPage 0 the print loop never calls PrintPage.
    info.maxPage = 0;
    return;
  }
  const Rect& D = info.drawRect;
  peaksPerLine_ = 10;
  // The smallest fit among the spectra is used for all, so the tables of a report have the same
  // number of pairs per row. A page 1900 wide with a pitch of 240 fits 7, which becomes 5 below; a
  // pitch of 600 fits 3 and stays 3.
  for (const ReportSpectrum& s : spectra_) {
    const PeakColumnWidths widths = MeasurePeakColumnWidths(GetPeakTexts(s.spectrum), c);
    const int pitch = std::max(AddSeparatorWidth(c, widths.mz, widths.intensity), 1);
    const int fit = std::max(D.Width() / pitch, 1);
    peaksPerLine_ = std::min(peaksPerLine_, fit);
    // The widest columns of the whole report are kept, because PrintPage draws every table with
    // these two widths.
    maxMzWidth_ = std::max(maxMzWidth_, widths.mz);
    maxIntensityWidth_ = std::max(maxIntensityWidth_, widths.intensity);
  }
  // Fewer than ten pairs: five, but never more than fit across the page.
  if (peaksPerLine_ < 10) peaksPerLine_ = std::min(5, peaksPerLine_);

  // Turns a percentage into a share of 999: a noise of 5 gives 49.
  const int threshold = textProp_.noise * 999 / 100;
  lines_.clear();
  for (const ReportSpectrum& s : spectra_) {
    CompoundTextWriter w;
    w.InitPlain(D.Width(), c);
    CompoundTextOptions options;
    options.peakColumns = peaksPerLine_;
    options.wordWrap = textProp_.wrapSynonyms;
    options.identity = settings_.compoundInfo;
    options.largestPeaks = settings_.tenLargestPeaks;
    options.rowMajor = textProp_.rows == 0;
    options.peakList = settings_.massIntensityList;
    options.peakListThreshold = threshold;
    options.synonyms = settings_.synonyms;
    CompoundTextSources sources;
    sources.libraryName = s.libraryName;
    if (settings_.retentionIndex) GetRiTextLines(s.spectrum, sources.experimentalRiLines);
    sources.commentFieldList = commentFieldList_;
    WriteCompoundInformation(w, options, s.spectrum, sources);
    std::vector<std::string> lines = w.SplitLines();
    // The text ends with blank lines; counted, they could fill a page that shows nothing.
    while (!lines.empty() && IsBlankReportLine(lines.back())) lines.pop_back();
    // One entry per spectrum, in the same order: lines_[i] belongs to spectra_[i].
    lines_.push_back(std::move(lines));
  }
  const int L = ReportLineHeight(c);
  lastPage_ = 0;
  // Needs all the lines, so it comes after the loop that writes them. The total also appears in
  // the footer.
  for (size_t i = 0; i < spectra_.size(); ++i) lastPage_ += PagesOf(i, D, L);
  info.maxPage = lastPage_;
}

void CPrintReport::PrintPage(canvas::Canvas& c, PrintInfo& info) {
  const Rect& D = info.drawRect;
  const int L = ReportLineHeight(c);
  const int p = info.currentPage;
  const int pitch = AddSeparatorWidth(c, maxMzWidth_, maxIntensityWidth_);
  int start = 1;
  for (size_t i = 0; i < spectra_.size(); ++i) {
    Rect textArea;
    const int pages = PagesOf(i, D, L, &textArea);
    // start is the first page of spectrum i. With spectra of 2, 1 and 3 pages, page 4 passes the
    // first (start becomes 3) and the second (start becomes 4), and is the third one's first page.
    if (p >= start + pages) {
      start += pages;
      continue;
    }
    if (p == start) {
      if (i < captions_.size()) DrawReportCaption(c, D, L, captions_[i]);
      // The bands stand below the caption's two lines, each a third of the text area high
      // (ReportPageLayout), so that the text below keeps its place.
      const int band = (std::max(D.Height() - 3 * L, 0)) / 3;
      Rect area{D.left, D.top + 2 * L, D.right, D.top + 2 * L + band};
      const ReportSpectrum& s = spectra_[i];
      if (HasPlot(i)) {
        PlotRange range;
        // The plot's threshold is passed only while limits are on; otherwise -1 stands in for it.
        ComputePlotRange(s.spectrum, range, plotProp_.limitsOn ? plotProp_.threshold : -1);
        SpectrumDrawStyle style;
        style.penWidth = c.IsPrinter() ? 2 : 1;
        // The structure is printed once: in its own band when it has one, else in the plot;
        // on paper a spectrum without a structure gets no placeholder.
        style.withStructure = plotProp_.structure && !HasStructure(i) && !s.spectrum->Structure.empty();
        DrawSpectrumWithCaption(range, area, c, s.spectrum, style,
                                FormatReportPlotCaption(s, plotProp_.mw, plotProp_.cas, plotProp_.formula),
                                plotProp_.wrap, 0);
        // The structure goes in the second band after a plot; without one it takes the first.
        area.top += band;
        area.bottom += band;
      }
      if (HasStructure(i)) {
        DrawStructure(area, s.spectrum->Structure, c, canvas::kBlack, canvas::kBlack, s.spectrum->Formula);
      }
      // Assigned, not added: this restarts the count for a new spectrum, and its following pages
      // continue from it.
      linesPrinted_ = PaintTextLines(textArea, c, maxMzWidth_, maxIntensityWidth_, pitch, lines_[i], 0);
    } else {
      // A following page has no caption or bands, so the text starts at the top. Its height less
      // one line is what perPage in ReportPageLayout counts on.
      const Rect rest{D.left, D.top, D.right, D.bottom - L};
      linesPrinted_ += PaintTextLines(rest, c, maxMzWidth_, maxIntensityWidth_, pitch, lines_[i], linesPrinted_);
    }
    break;
  }
  const std::string footer = FormatPrintfArgs("Page %d of %d\n", p, lastPage_).text;
  // The format ends in a line feed, which is cut off before drawing. The box is the bottom line
  // that the text areas leave free.
  c.DrawTextInBox(Rect{D.left, D.bottom - L, D.right, D.bottom}, footer.substr(0, footer.size() - 1),
                  canvas::HAlign::kCenter, canvas::VAlign::kTop);
}

}  // namespace tolvan
