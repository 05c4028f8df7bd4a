/*
 * Switch tables behind the search options sheet, holding no state of their own. A search type
 * first selects a title, an ordered page list, a front page and an OK text; each page id of that
 * list is then looked up for its tab caption and its help context. The use-constraints lookup
 * stands apart: it takes the same search type but hands back a pointer into the caller's record,
 * so a page can read and write the flag in place. A new page id needs an entry in both page
 * lookups.
 */
#include "tolvan/options_sheet/sheet_pages.h"

#include "tolvan/base/search_type.h"

namespace tolvan {

// The front page need not be the first tab: a formula search lists Formula, then Constraints, and
// opens on Constraints.
SheetPageSet PageSetOfSearchType(int32_t searchType) {
  using P = OptionPageId;
  switch (searchType) {
    case kSearchFormula:
      return {"Formula Search", {P::Formula, P::Constraints}, P::Constraints, "Search"};
    case kSearchNominalMw:
      return {"MW (Nominal Mass) Search", {P::Mw, P::Constraints}, P::Constraints, "Search"};
    case kSearchAnyPeaks:
      return {"Any Peaks Search", {P::Peak, P::Libraries, P::Constraints}, P::Peak, "Search"};
    case kSearchSequential:
      return {"Sequential Search", {P::Sequential, P::Constraints}, P::Constraints, "Search"};
    case kSearchLibrarySpectrum:
      return {"Library Search Options",
              {P::Search, P::Msms, P::Libraries, P::Automation, P::Limits, P::Constraints, P::Ri},
              P::Search,
              "OK"};
    case kSearchExactMass:
      return {"Exact Mass Search", {P::ExactMass, P::Libraries, P::Constraints}, P::ExactMass, "OK"};
    case kSearchPrecursorMz:
      return {"Precursor Search", {P::Precursor, P::Libraries, P::Constraints}, P::Precursor, "OK"};
    default:
      // Title and pages are empty here, but `first` still holds its default, Search, so test
      // `pages` to see whether there is a sheet.
      return {};
  }
}

std::string_view PageCaption(OptionPageId page) {
  switch (page) {
    case OptionPageId::Search: return "Search";
    case OptionPageId::Libraries: return "Libraries";
    case OptionPageId::Automation: return "Automation";
    case OptionPageId::Limits: return "Limits";
    case OptionPageId::Constraints: return "Constraints";
    case OptionPageId::Peak: return "Peak";
    // Three pages share this caption, so a caption cannot identify a page; their help contexts do
    // differ.
    case OptionPageId::Formula:
    case OptionPageId::Mw:
    case OptionPageId::Sequential: return "Options";
    case OptionPageId::Msms: return "MS/MS";
    case OptionPageId::ExactMass: return "Accurate Precursor Mass Search";
    case OptionPageId::Precursor: return "MS/MS Precursor m/z Search";
    case OptionPageId::Ri: return "RI (GC)";
  }
  return {};
}

int32_t PageHelpContext(OptionPageId page) {
  switch (page) {
    case OptionPageId::Search: return 1018;
    case OptionPageId::Libraries: return 1019;
    case OptionPageId::Automation: return 1020;
    case OptionPageId::Limits: return 1021;
    case OptionPageId::Constraints: return 1022;
    case OptionPageId::Peak: return 1123;
    case OptionPageId::Formula: return 1120;
    case OptionPageId::Mw: return 1122;
    case OptionPageId::Sequential: return 1124;
    case OptionPageId::Msms: return 1143;
    case OptionPageId::ExactMass: return 1163;
    case OptionPageId::Precursor: return 1174;
    case OptionPageId::Ri: return 1170;
  }
  return 0;
}

bool* UseConstraintsFlag(SearchConstraints& c, int32_t searchType) {
  switch (searchType) {
    case kSearchFormula: return &c.useInFormulaSearch;
    case kSearchNominalMw: return &c.useInMwSearch;
    case kSearchAnyPeaks: return &c.useInAnyPeaksSearch;
    case kSearchSequential: return &c.useInSequentialSearch;
    case kSearchLibrarySpectrum:
    // Both types share one flag, though the structure type has no page set above.
    case kSearchStructureSimilarity: return &c.useInLibrarySearch;
    case kSearchExactMass: return &c.useInExactMassSearch;
    case kSearchPrecursorMz: return &c.useInPrecursorSearch;
    default: return nullptr;
  }
}

}  // namespace tolvan
