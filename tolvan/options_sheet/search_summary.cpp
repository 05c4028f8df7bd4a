/*
 * Builds the texts and table rows that summarise a finished search: which pages to show, the
 * search type, the options and the constraints. Each function works only from the records it is
 * given and returns plain strings, so the caller does the display. SummaryPagesOf picks the pages;
 * the other functions supply what goes on them. Constraints that are switched off are left out or
 * shown by a default text, depending on the field.
 */
#include "tolvan/options_sheet/search_summary.h"

#include <cctype>

#include "tolvan/base/printf_format.h"
#include "tolvan/base/search_type.h"

namespace tolvan {

namespace {

template <class... Args>
std::string Printf(const char* format, const Args&... args) {
  return FormatPrintfArgs(format, args...).text;
}

// "CL" and "cl" read "Cl".
std::string SymbolCase(const std::string& symbol) {
  std::string s = symbol;
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(s[i]))
                                    : std::tolower(static_cast<unsigned char>(s[i])));
  }
  return s;
}

}  // namespace

// The Constraints page comes last and does not depend on the search type, so an unknown type with
// constraints still gets that one page.
std::vector<SummaryPage> SummaryPagesOf(const SearchSummaryInput& input) {
  std::vector<SummaryPage> pages;
  switch (input.searchType) {
    case kSearchLibrarySpectrum:
    case kSearchStructureSimilarity: pages.push_back(SummaryPage::Search); break;
    case kSearchFormula:
    case kSearchNominalMw:
    case kSearchAnyPeaks:
    case kSearchSequential:
    case kSearchExactMass: pages.push_back(SummaryPage::Options); break;
    default: break;
  }
  if (input.constraintsUsed) pages.push_back(SummaryPage::Constraints);
  return pages;
}

std::string SummarySearchTypeText(int32_t searchType, int32_t subType, int32_t mw) {
  if (searchType == kSearchStructureSimilarity) return "Structure.";
  if (searchType != kSearchLibrarySpectrum) return {};
  // Sub-types outside 0 to 8 fall to the default below and show just the "Similarity : " prefix.
  std::string text = (subType == 0 || subType == 1 || subType == 6 || subType == 7) ? "Identity : " : "Similarity : ";
  switch (subType) {
    case 0: return text + "Quick";
    case 1: return text + "Normal";
    case 2: return text + "Simple." + Printf("  Precursor m/z = %d", mw);
    case 3: return text + "Hybrid." + Printf("  Precursor m/z = %d", mw);
    case 4: return text + "Neutral Loss." + Printf("  Precursor m/z = %d", mw);
    case 5: return text + "MS/MS in EI." + Printf("  Precursor Ion = %d", mw);
    case 6: return text + "MS/MS";
    case 7: return text + "In-source HiRes";
    case 8: return text + "MS/MS Hybrid.";
    default: return text;
  }
}

std::string ConstraintsUsedText(bool used) { return used ? "Constraints have been used" : "No constraints"; }

std::string SummaryOptionsText(const SearchSummaryInput& input) {
  const SearchOptions& o = input.options;
  std::string text;
  if (input.searchType == kSearchStructureSimilarity) {
    // Rings take precedence: with both options set only the rings sentence appears. The line break
    // is added once if either is set.
    if (o.matchClusters && !o.matchRings) text += "Match number of clusters. ";
    if (o.matchRings) text += "Match number of rings. ";
    if (o.matchClusters || o.matchRings) text += "\n";
    return text;
  }
  if (input.searchType != kSearchLibrarySpectrum) return text;
  if (o.reverse) text += "Reverse Search\n";
  text += "Presearch ";
  switch (o.presearch) {
    case kPresearchDefault: text += "default\n"; break;
    case kPresearchFast: text += "fast\n"; break;
    case kPresearchOff: text += "off\n"; break;
    case kPresearchByMw: text += Printf("search only MW = %d\n", o.presearchMw); break;
    default: break;
  }
  if ((o.searchType == kAlgorithmQuick || o.searchType == kAlgorithmIdent) && o.penalize) {
    text += "Penalize rare compounds\n";
  }
  // applyLimits alone is not enough; without at least one limit switched on, a bare "Limits : "
  // line would be printed.
  if (o.applyLimits && (o.minMzMode != 0 || o.maxMzOn != 0 || o.minAbundanceOn != 0)) {
    text += "Limits : ";
    if (o.minMzMode == 1) text += Printf("Minimum m/z equals to %d. ", o.minMz);
    if (o.minMzMode == 2) text += Printf("Minimum m/z never greater than %d. ", o.minMz);
    if (o.maxMzOn != 0) text += Printf("Maximum m/z %d. ", o.maxMz);
    if (o.minAbundanceOn != 0) text += Printf("Minimum abundance %d.", o.minAbundance);
    text += "\n";
  }
  // There is no line break after this, as it is the last line of the text.
  return text + ConstraintsUsedText(input.constraintsUsed);
}

std::string SummaryOptionsPageText(const SearchSummaryInput& input) {
  std::string text;
  if (input.searchType == kSearchExactMass) text = "Exact Mass: " + DescribeExactMassOptions(input.exactMass);
  // The carriage return is added for every search type, so for all but the exact-mass search the
  // text starts with it.
  return text + "\r" + ConstraintsUsedText(input.constraintsUsed);
}

std::array<std::string, 4> SummaryPeakRow(const PeakCondition& c) {
  const std::string mz = c.kind == kPeakExactMass ? FormatExactMassPeakCondition(c) : std::to_string(c.mz);
  // The kind is a char16_t and is cut down to a single char, which works for kinds in the ASCII
  // range.
  return {std::string(1, static_cast<char>(c.kind)), mz, std::to_string(c.lowIntensity),
          std::to_string(c.highIntensity)};
}

ConstraintsSummary SummarizeConstraints(const SearchConstraints& c, int32_t searchType,
                                        const ExactMassRangeFn& exactMassRange, const std::string& otherDatabasesText) {
  ConstraintsSummary s;
  s.nameFragment = c.nameActive ? c.nameFragment : "None";
  s.showMassText = searchType != kSearchFormula && searchType != kSearchNominalMw;
  // An exact-mass constraint wins over the MW range: when both are set, only the exact mass is
  // described.
  const bool exact = HasExactMassConstraint(c, exactMassRange);
  if (exact) {
    s.massText = "Exact Mass: " + DescribeExactMassOptions(c.exactMass);
  } else {
    // An inactive MW constraint is shown as the full range, 0 to 2000, and not as missing.
    s.massText = c.mwActive ? Printf("Precursor m/z from %u to %u", static_cast<uint32_t>(c.mwMin), static_cast<uint32_t>(c.mwMax))
                            : Printf("Precursor m/z from %u to %u", 0u, 2000u);
  }
  if (c.otherDbActive) {
    size_t from = 0;
    // Splits the text at each comma followed by a blank. For "A, B" the separator is at 1, so "A"
    // is taken and from moves to 3, where no further separator is found and the rest, "B", ends
    // the loop. Empty pieces are skipped, and a comma without a blank stays inside its name.
    while (from < otherDatabasesText.size()) {
      const size_t comma = otherDatabasesText.find(", ", from);
      const size_t end = comma == std::string::npos ? otherDatabasesText.size() : comma;
      if (end > from) s.otherDatabases.push_back(otherDatabasesText.substr(from, end - from));
      from = comma == std::string::npos ? end : comma + 2;
    }
  }
  // The conditions may still be in the record while their switch is off, so the switch decides
  // whether rows are made; element counts follow the same rule.
  if (c.peaksActive) {
    for (const PeakConstraint& p : c.peaks) {
      s.peaks.push_back({std::string(1, static_cast<char>(p.kind)), std::to_string(p.mz), std::to_string(p.lowIntensity),
                         std::to_string(p.highIntensity)});
    }
  }
  // The record's mode is the engine's: 0 absolute, 1 relative to the first peak.
  s.peakMode = c.peaksMode == 0 ? "Absolute" : "Relative";
  s.showElements = searchType != kSearchFormula;
  // Any mode other than 1 reads "All of".
  s.elementsMode = std::string(c.elementsMode == 1 ? "Some of" : "All of") + " \rthese";
  if (c.elementCountsActive) {
    for (const ElementCondition& e : c.elementCounts) {
      s.elementCounts.push_back({SymbolCase(e.symbol), std::string(1, static_cast<char>(e.comparison)), std::to_string(e.count)});
    }
  }
  if (c.elementsPresentActive) s.elementsPresent = c.elements;
  uint32_t low = 0, high = 0;
  // The order matters: the function object is tested before it is called, and low and high are
  // looked at only after it has returned true. A range that starts at 0 or ends at the largest
  // 32-bit value is not listed.
  if (c.exactMassActive && exactMassRange && exactMassRange(c.exactMass, low, high) && low != 0 &&
      high != static_cast<uint32_t>(-1)) {
    s.otherConstraints += "Exact Mass\r\n";
  }
  // A constraint that is switched on but has no content would restrict nothing, so tags, peptide
  // and instrument need both. The proton, charge and residue lines depend on their switch alone.
  if (c.tagsActive && !c.tags.empty()) s.otherConstraints += "Tags in Comment\r\n";
  if (c.peptideActive && !c.peptide.empty()) s.otherConstraints += "Peptide Sequence\r\n";
  if (c.proton.active) s.otherConstraints += "Peptide Mobile Protons\r\n";
  if (c.charge.active) s.otherConstraints += "MS/MS Charge\r\n";
  if (c.residue.active) s.otherConstraints += "Peptide Number of Residues\r\n";
  if (c.instrumentActive && c.instrumentBits != 0) s.otherConstraints += "MS/MS Instrument Type\r\n";
  return s;
}

}  // namespace tolvan
