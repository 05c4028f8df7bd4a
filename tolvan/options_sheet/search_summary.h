#pragma once
// The texts of the read-only sheet that tells with which settings a hit list was found:
// the search type and options, the libraries, the peak conditions and the constraints.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_options.h"

namespace tolvan {

// What a hit list keeps of its search.
struct SearchSummaryInput {
  int32_t searchType = 0;
  SearchOptions options;            // types 8 and 9
  bool constraintsUsed = false;
  SearchConstraints constraints;
  int32_t searchMw = 0;             // the MW (or precursor) the search used
  std::vector<std::string> libraries;  // the libraries the hits come from
  std::vector<PeakCondition> peakConditions;  // type 5
  ExactMassOptions exactMass;       // type 11
};

enum class SummaryPage { Search, Options, Constraints };
// The pages of the sheet, in order: "Search" for types 8 and 9, "Options" for 2, 4, 5, 7
// and 11, then "Constraints" when constraints were used.
std::vector<SummaryPage> SummaryPagesOf(const SearchSummaryInput& input);

// "Identity : Normal", "Similarity : Hybrid.  Precursor m/z = 120", "Structure." ...
std::string SummarySearchTypeText(int32_t searchType, int32_t subType, int32_t mw);
// The options of a library search (reverse, presearch, penalty, limits, constraints) or
// of a structure search (rings and clusters), one per line.
std::string SummaryOptionsText(const SearchSummaryInput& input);
std::string ConstraintsUsedText(bool used);
// The text of the "Options" page: the exact-mass query of type 11, then whether
// constraints were used.
std::string SummaryOptionsPageText(const SearchSummaryInput& input);
// One row of the peak list: kind letter, m/z (or the accurate condition's text), from, to.
std::array<std::string, 4> SummaryPeakRow(const PeakCondition& condition);

struct ConstraintsSummary {
  std::string nameFragment;             // "None" when the name was not constrained
  bool showMassText = true;             // not for the formula and MW searches
  std::string massText;                 // "Exact Mass: ..." or "Precursor m/z from %u to %u"
  std::vector<std::string> otherDatabases;
  std::vector<std::array<std::string, 4>> peaks;
  std::string peakMode;                 // "Absolute" or "Relative"
  bool showElements = true;             // not for the formula search
  std::string elementsMode;             // "Some of \rthese" or "All of \rthese"
  std::vector<std::array<std::string, 3>> elementCounts;
  std::vector<std::string> elementsPresent;
  std::string otherConstraints;         // one name per line, each ended by "\r\n"
};

// `otherDatabasesText` is the comma-separated list of the other-database bits.
ConstraintsSummary SummarizeConstraints(const SearchConstraints& c, int32_t searchType,
                                        const ExactMassRangeFn& exactMassRange, const std::string& otherDatabasesText);

}  // namespace tolvan
