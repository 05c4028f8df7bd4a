/*
 * Prints a hit list in two ways, taking spectra from the hits that are neither hidden nor without
 * a locator, numbered from 0. The automatic report is a print job whose Begin sets the entries per
 * page and the page count that PrintPage works with, so Begin must run first; each spectrum is
 * read as its entry is drawn. The report of chosen hits instead reads its spectra before printing
 * starts, collecting them and their captions in parallel vectors for PrintReportSpectra. A hit
 * spectrum that cannot be read is replaced by the empty one, so its entry keeps its place.
 */
#include "tolvan/search_windows/hit_list_printing.h"

#include <algorithm>

#include "common/name_codec.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/report_spectra_printing.h"

namespace tolvan {

using canvas::Rect;

namespace {

// The visible hits in order.
std::vector<const HitRecord*> VisibleHits(const CHitsCB& hits) {
  // The pointers are borrowed from the list's own records, so the result is good only while those
  // records stay in place.
  std::vector<const HitRecord*> visible;
  for (const auto& h : hits.hits) {
    // Callers take locators[0] of these hits unchecked, so a hit without a locator has to stay
    // out.
    if (!h->hidden && !h->locators.empty()) visible.push_back(h.get());
  }
  return visible;
}

// The n-th visible hit's spectrum, with its structure when asked; the empty spectrum when
// it cannot be read.
SpectrumRef ReadVisibleHitSpectrum(const CHitsCB& hits, int n, bool withStructure, HitListServices& services) {
  SpectrumRef spectrum;
  const std::vector<const HitRecord*> visible = VisibleHits(hits);
  if (n < 0 || static_cast<size_t>(n) >= visible.size()) return spectrum;
  const SpectrumLocator& locator = visible[static_cast<size_t>(n)]->locators[0];
  const bool read =
      withStructure ? services.ReadReportSpectrum(locator, spectrum) : services.ReadSpectrum(locator, spectrum);
  // A failed read may have left something in the reference; it is reset so that callers get the
  // empty spectrum.
  if (!read) spectrum = SpectrumRef();
  return spectrum;
}

// The lines of `text` from (x, y) down, each cut to `width` where it would leave the page.
void DrawTextLines(canvas::Canvas& c, int x, int y, int width, int lineHeight, const std::string& text, int maxLines) {
  size_t at = 0;
  for (int line = 0; line < maxLines && at <= text.size(); ++line) {
    // Without a further line break find gives npos, which min turns into the end of the text, so
    // the last line needs no break after it.
    const size_t end = std::min(text.find('\n', at), text.size());
    c.DrawText(x, y + line * lineHeight, ElideText(c, text.substr(at, end - at), width), canvas::HAlign::kLeft,
               canvas::VAlign::kTop);
    if (end >= text.size()) break;
    at = end + 1;
  }
}

}  // namespace

// An option of 10 with 4 visible hits gives 4, and a negative option gives 0, which leaves the
// unknown as the only entry.
int CPrintAutoReport::HitsToPrint() const {
  return std::clamp(options_.hitsToPrint, 0, static_cast<int>(VisibleHits(hits_).size()));
}

void CPrintAutoReport::Begin(canvas::Canvas& c, PrintInfo& info) {
  const int L = ReportLineHeight(c);
  // A page too small for one entry still prints one entry a page.
  entriesPerPage_ = options_.printSpectra ? 3 : std::max((info.drawRect.Height() / std::max(L, 1) - 2) / 3, 1);
  // The unknown takes the first entry, ahead of the hits. With 7 hits and 3 entries a page, the 8
  // entries round up to (8 + 2) / 3 = 3 pages.
  const int entries = 1 + HitsToPrint();
  lastPage_ = (entries + entriesPerPage_ - 1) / entriesPerPage_;
  info.maxPage = lastPage_;
}

void CPrintAutoReport::PrintPage(canvas::Canvas& c, PrintInfo& info) {
  const Rect& D = info.drawRect;
  const int L = ReportLineHeight(c);
  const int p = info.currentPage;
  const std::string title = FormatPrintfArgs("** Search Report Page %d of %d **", p, lastPage_).text;
  c.DrawTextInBox(Rect{D.left, D.top, D.right, D.top + L}, title, canvas::HAlign::kCenter, canvas::VAlign::kTop);

  const int top = D.top + 2 * L;
  // With spectra the height below the title and its blank line is shared equally; without them an
  // entry is just its three text lines, the same 3 that Begin divides by.
  const int entryHeight = options_.printSpectra ? (D.bottom - top) / entriesPerPage_ : 3 * L;
  const int last = HitsToPrint() - 1;
  PlotRange range;
  if (options_.printSpectra) {
    // The range is computed once from the query and used for every plot on the page, so that peaks
    // of the unknown and the hits line up.
    ComputePlotRange(hits_.query, range, 0);
    if (options_.applyMaxLength) {
      range.mzMin = 0;
      // The range bounds are kept multiplied by its divisor, so the maximum from the options is
      // scaled to match.
      range.mzMax = options_.maxLength * range.divisor;
    }
  }
  int y = top;
  // Entry number -1 is the unknown and 0 the first hit. With 3 entries a page, page 1 starts at -1
  // and shows hits 0 and 1, and page 2 starts at 3 * 1 - 1 = 2. The loop ends early on a last page
  // that is not full.
  for (int k = 0, n = entriesPerPage_ * (p - 1) - 1; k < entriesPerPage_ && n <= last; ++k, ++n) {
    const std::string text =
        n < 0 ? (hits_.OutOfDate() ? "Unknown: " + DisplayName(*hits_.query)
                                   : FormatPrintfArgs("Unknown: %s\nCompound in Library Factor = %d",
                                                      DisplayName(*hits_.query), hits_.inLibraryFactor)
                                         .text)
              : hits_.FormatHitSummary(n, services_);
    DrawTextLines(c, D.left, y, D.Width(), L, text, 3);
    if (options_.printSpectra) {
      const SpectrumRef spectrum =
          n < 0 ? hits_.query : ReadVisibleHitSpectrum(hits_, n, options_.printStructure, services_);
      SpectrumDrawStyle style;
      style.penWidth = c.IsPrinter() ? 2 : 1;
      style.withStructure = options_.printStructure;
      // The plot starts below the three text lines and stops one line short of the next entry,
      // which keeps the two apart.
      DrawSpectrumInRect(spectrum, c, range, Rect{D.left, y + 3 * L, D.right, y + entryHeight - L}, style);
    }
    y += entryHeight;
  }
}

// Returns false only when there is no chooser or the user cancels. Once entries are chosen it
// returns true however the printing ends, and the outcome goes to `result`.
bool CHitsCB::PrintReport(const HitReportSettings& settings, const ReportHitChooser& choose, HitListServices& services,
                          PrinterProvider& printers, PrintResult* result) const {
  const std::vector<const HitRecord*> visible = VisibleHits(*this);
  std::vector<std::string> names;
  // One name is pushed for every visible hit, blank if it has no compound, because the chooser
  // answers with positions in this vector.
  for (const HitRecord* hit : visible) names.push_back(hit->compounds.empty() ? std::string() : DecodeNameCodes(hit->compounds[0].name));
  std::vector<int> chosen;
  bool includeUnknown = false;
  if (!choose || !choose(names, chosen, includeUnknown)) {
    if (result) *result = PrintResult::kCancelled;
    return false;
  }
  std::vector<ReportSpectrum> spectra;
  std::vector<std::string> captions;
  const bool searchList = searchType == kSearchLibrarySpectrum || searchType == kSearchStructureSimilarity;
  if (searchList && includeUnknown) {
    spectra.push_back(ReportSpectrum{query, ""});
    // The search spectrum's page is headed with its name, as a hit's page is.
    const std::string name = DecodeNameCodes(query->Name);
    captions.push_back(searchType == kSearchLibrarySpectrum && !OutOfDate()
                           ? FormatPrintfArgs("Unknown: %s; InLib=%d", name, inLibraryFactor).text
                           : "Unknown: " + name);
  }
  for (int index : chosen) {
    // Indexes outside the visible hits are passed over without a message.
    if (index < 0 || static_cast<size_t>(index) >= visible.size()) continue;
    ReportSpectrum s;
    s.spectrum = ReadVisibleHitSpectrum(*this, index, true, services);
    s.libraryName = GetLibraryDisplayName(services.Libraries(), visible[static_cast<size_t>(index)]->locators[0]);
    // Spectrum and caption are pushed together, since the report job matches them by position.
    spectra.push_back(std::move(s));
    captions.push_back(FormatHitSummary(index, services));
  }
  const PrintResult printed = PrintReportSpectra(settings, std::move(spectra), std::move(captions), printers);
  if (result) *result = printed;
  return true;
}

PrintResult PrintReportSpectra(const HitReportSettings& settings, std::vector<ReportSpectrum> spectra,
                               std::vector<std::string> captions, PrinterProvider& printers) {
  CPrintReport job(settings.content, settings.plot, settings.text, std::move(spectra), std::move(captions),
                   settings.commentFieldList);
  return PrintAsked(job, printers);
}

PrintResult CHitsCB::PrintAutoReport(HitListServices& services, PrinterProvider& printers) const {
  // The job copies the options but only refers to this list and the services, so both must outlive
  // the run.
  CPrintAutoReport job(*this, libraryOptions, services);
  return RunPrintJob(job, true, printers);
}

}  // namespace tolvan
