/*
 * One constant table ties every SearchOptions member to its profile key, default, range and stream
 * position. Loading, saving and both stream functions walk that table, so a setting added there
 * reaches the profile and the hit-list files together. The two text functions stand apart from it:
 * they turn the type number into a name and the options into one descriptive line. Nothing is
 * shared between calls but the constant tables; the caller owns the record.
 */
#include "tolvan/engine_client/search_options.h"

#include <cstdlib>

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {


// Indexed by the SearchAlgorithm value, so the order must follow that enum: entry 3, "Hybrid",
// belongs to kAlgorithmHybrid. A new algorithm needs its name at its own index.
constexpr const char* kSearchTypeNames[] = {
    "Quick", "Ident", "Simple", "Hybrid", "Neutral Loss", "MS/MS in EI", "MS/MS", "HiRes", "MS/MS Hybrid",
};

using namespace record_fields;

// The largest m/z must not lie below the smallest one's magnitude.
int32_t MinMzMagnitude(const SearchOptions& o) { return std::abs(o.minMz); }

// Profile order is the order the keys are written in; stream positions follow the
// hit-list file's layout.
constexpr auto kSearchOptionsFields = [] {
  using O = SearchOptions;
  // The position given to Stream is independent of the row's place: "Search with MW" follows
  // "Preasearch" here but has position 5, ahead of 6. Key texts are part of the saved profile, so
  // respelling one, "Preasearch" included, would lose the values users already have. Renumbering a
  // position would likewise misread existing hit-list files. The lower bound of "Max Mass" is
  // computed from the record: with minMz at -150 it is 150.
  return Fields<O>(
      IntField(&O::searchType, "Type", 1).Range(0, 8, 1).Stream(kInt32, 0),
      FlagField(&O::precursorMwFromSpectrum, "As MW", true).Stream(kFlagByte, 1),
      IntField(&O::precursorMw, "MW", 1).Range(1, 2000, 1).Stream(kInt32, 2),
      FlagField(&O::reverse, "Reverse", false).Stream(kFlagByte, 3),
      FlagField(&O::penalize, "Penalize", false).Stream(kFlagByte, 4),
      IntField(&O::presearch, "Preasearch", 0).Range(0, 4, 0).Stream(kInt32, 6),
      IntField(&O::presearchMw, "Search with MW", 1).Range(1, 2000, 1).Stream(kInt32, 5),
      FlagField(&O::applyLimits, "Apply Limits", false).Stream(kFlagByte, 7),
      IntField(&O::minMzMode, "Min Mass Type", 0).Range(0, 2, 0).Stream(kInt32, 8),
      IntField(&O::minMz, "Min Mass", 1).Range(-2000, 2000, 0).Stream(kInt32, 9),
      IntField(&O::maxMzOn, "Max Mass ON", 0).Range(0, 1, 0).Stream(kInt32, 10),
      IntField(&O::maxMz, "Max Mass", 2000).Range(MinMzMagnitude, 2000, 0).Stream(kInt32, 11),
      IntField(&O::minAbundanceOn, "Min Abund ON", 0).Range(0, 1, 0).Stream(kInt32, 12),
      IntField(&O::minAbundance, "Min Abund", 1).Range(1, 999, 1).Stream(kInt32, 13),
      FlagField(&O::automaticSearch, "Automatic", false).Stream(kFlagByte, 14),
      FlagField(&O::autoReport, "Printing", false).Stream(kFlagByte, 15),
      FlagField(&O::returnFocus, "Return Focus", false).Stream(kFlagByte, 16),
      IntField(&O::hitsToPrint, "Hits to Print", 2).Range(0, 1000, 2).Stream(kInt32, 17),
      FlagField(&O::printSpectra, "Print Spectra", true).Stream(kFlagByte, 18),
      FlagField(&O::printStructure, "Print Structure", true).Stream(kFlagByte, 19),
      FlagField(&O::applyMaxLength, "Apply MaxLength", false).Stream(kFlagByte, 20),
      IntField(&O::maxLength, "MaxLength", 2000).Range(0, 2000, 2000).Stream(kInt32, 21),
      IntField(&O::structureSortMode, "Sort Mode", 0).Range(0, 1, 0).Stream(kInt32, 22),
      FlagField(&O::matchClusters, "Match Clusters", true).Stream(kFlagByte, 23),
      FlagField(&O::matchRings, "Match Rings", true).Stream(kFlagByte, 25),
      FlagField(&O::showHomologues, "Show Struct Homolog", true).Stream(kFlagByte, 24),
      IntField(&O::weighting, "Weighting", 0).Stream(kInt32, 26),
      FlagField(&O::precursorFromSpectrum, "Use Specified Parent", false).Stream(kFlagByte, 27),
      RealField(&O::parentMass, "Parent Mass", 0.0).Stream(kReal64, 29),
      RealField(&O::precursorTolerance, "Precursor Tolerance", 1.6).Stream(kReal64, 30),
      RealField(&O::productTolerance, "Ions Tolerance", 0.8).Stream(kReal64, 31),
      FlagField(&O::ignorePrecursor, "Ignore Precursor", false).Stream(kFlagByte, 28),
      FlagField(&O::peptideScoring, "Peptide Search", true).Stream(kFlagByte, 34),
      IntField(&O::precursorToleranceUnits, "Precursor Tolerance Units", 0).Stream(kInt32, 32),
      IntField(&O::productToleranceUnits, "Ions Tolerance Units", 0).Stream(kInt32, 33),
      RealField(&O::ignoreTolerance, "Ignore Precursor Tolerance", 1.6).Stream(kReal64, 35),
      IntField(&O::ignoreToleranceUnits, "Ignore Precursor Tolerance Units", 0).Stream(kInt32, 36),
      TextField(&O::inchiKey, "INCHIKEY", "").Stream(kString, 38),
      FlagField(&O::matchIonMode, "Ion Mode", false).Stream(kFlagByte, 37));
}();
static_assert(IsWellFormed(kSearchOptionsFields));

}  // namespace

// Assigning a fresh record resets every field, inchiKey included, to the member initializers in
// the header. The table repeats those defaults, so change both together; otherwise a reset and a
// load from an empty profile would give different settings.
void InitSearchOptions(SearchOptions& options) { options = SearchOptions{}; }

void LoadSearchOptions(SearchOptions& o, const platform::Profile& p) {
  LoadFields(kSearchOptionsFields, o, p, kSearchOptionsSection);
}

bool SaveSearchOptions(const SearchOptions& o, platform::Profile& p) {
  return SaveFields(kSearchOptionsFields, o, p, kSearchOptionsSection);
}

std::string GetSearchTypeName(int32_t searchType) {
  // There are nine names, so 8 gives "MS/MS Hybrid" while -1 and 9 give an empty text. The size is
  // cast to a signed type so that both sides compare as signed numbers.
  if (searchType < 0 || searchType >= static_cast<int32_t>(std::size(kSearchTypeNames))) return {};
  return kSearchTypeNames[searchType];
}

// The precursor MW comes from the caller, not from o.precursorMw, because the search may have
// taken it from the spectrum. Type 3 with MW 250, reverse on and the fast presearch gives "Hybrid
// precursor = 250, Reverse, Presearch Fast".
std::string DescribeSearchOptions(const SearchOptions& o, int32_t precursorMw) {
  std::string text = GetSearchTypeName(o);
  // Relies on the values 3 to 5 being consecutive in the enum.
  if (o.searchType >= kAlgorithmHybrid && o.searchType <= kAlgorithmMsMsInEi) {
    text += " precursor = " + std::to_string(precursorMw);
  }
  if (o.reverse) text += ", Reverse";
  // The flag may stay set in the record while another type is chosen, so it is named only for the
  // types it applies to.
  if (o.penalize && (o.searchType == kAlgorithmQuick || o.searchType == kAlgorithmIdent)) text += ", Penalize";
  switch (o.presearch) {
    case kPresearchDefault: text += ", Presearch Default"; break;
    case kPresearchFast: text += ", Presearch Fast"; break;
    case kPresearchOff: text += ", Presearch Off"; break;
    case kPresearchByMw: text += ", Presearch MW=" + std::to_string(o.presearchMw); break;
    // kPresearchByInchiKey and numbers outside the enum add no text.
    default: break;
  }
  return text;
}

void WriteSearchOptionsToStream(const SearchOptions& o, OutStream& out) { WriteFields(kSearchOptionsFields, o, out); }

void ReadSearchOptionsFromStream(SearchOptions& o, InStream& in) { ReadFields(kSearchOptionsFields, o, in); }

}  // namespace tolvan
