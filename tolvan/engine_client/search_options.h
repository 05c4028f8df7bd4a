#pragma once
// Settings of the library spectrum search (and, through a few fields, of the structure
// similarity search, the automation and the printed reports). Kept in the profile
// section "Search Options"; hit-list files store the stream form.

#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

inline constexpr const char* kSearchOptionsSection = "Search Options";

// Spectrum search algorithms.
enum SearchAlgorithm : int32_t {
  kAlgorithmQuick = 0,
  kAlgorithmIdent = 1,
  kAlgorithmSimple = 2,
  kAlgorithmHybrid = 3,       // 3..5 use a precursor MW
  kAlgorithmNeutralLoss = 4,
  kAlgorithmMsMsInEi = 5,
  kAlgorithmMsMs = 6,         // 6..8 use the parent mass and the MS/MS tolerances
  kAlgorithmHiRes = 7,
  kAlgorithmMsMsHybrid = 8,
};

// Presearch kinds.
enum PresearchKind : int32_t {
  kPresearchDefault = 0,
  kPresearchFast = 1,
  kPresearchOff = 2,
  kPresearchByMw = 3,        // uses presearchMw
  kPresearchByInchiKey = 4,  // uses inchiKey (empty: the search spectrum's own)
};

struct SearchOptions {
  int32_t searchType = kAlgorithmIdent;
  bool precursorMwFromSpectrum = true;  // types 3..5: the search spectrum's MW, not precursorMw
  int32_t precursorMw = 1;
  bool reverse = false;
  bool penalize = false;                // types 0 and 1 only
  int32_t presearch = kPresearchDefault;
  int32_t presearchMw = 1;
  bool applyLimits = false;
  int32_t minMzMode = 0;                // 0 off, 1 "equals to", 2 "never greater than"
  int32_t minMz = 1;
  int32_t maxMzOn = 0;
  int32_t maxMz = 2000;
  int32_t minAbundanceOn = 0;
  int32_t minAbundance = 1;
  bool automaticSearch = false;
  bool autoReport = false;              // print a report after each automatic search
  bool returnFocus = false;
  int32_t hitsToPrint = 2;
  bool printSpectra = true;
  bool printStructure = true;
  bool applyMaxLength = false;
  int32_t maxLength = 2000;
  int32_t structureSortMode = 0;        // structure similarity: 0 dot product, 1 distance
  bool matchClusters = true;
  bool matchRings = true;
  bool showHomologues = true;
  int32_t weighting = 0;                // structure similarity: 0 default, 1 custom
  bool precursorFromSpectrum = false;   // types 6..8: the precursor of the spectrum, not parentMass
  double parentMass = 0;
  double precursorTolerance = 1.6;
  double productTolerance = 0.8;
  bool ignorePrecursor = false;
  bool peptideScoring = true;
  int32_t precursorToleranceUnits = 0;  // 0 m/z, 1 ppm
  int32_t productToleranceUnits = 0;
  double ignoreTolerance = 1.6;         // 0: the engine's default
  int32_t ignoreToleranceUnits = 0;
  std::string inchiKey;                 // presearch by InChIKey
  bool matchIonMode = false;

  bool operator==(const SearchOptions&) const = default;
};

void InitSearchOptions(SearchOptions& options);
void LoadSearchOptions(SearchOptions& options, const platform::Profile& profile);
// False when the profile could not be written.
bool SaveSearchOptions(const SearchOptions& options, platform::Profile& profile);

// "Quick", "Ident", ... "MS/MS Hybrid"; an empty text for a type outside the table.
std::string GetSearchTypeName(int32_t searchType);
inline std::string GetSearchTypeName(const SearchOptions& options) { return GetSearchTypeName(options.searchType); }

// One line for a result and the hit-list's saved description.
std::string DescribeSearchOptions(const SearchOptions& options, int32_t precursorMw);

void WriteSearchOptionsToStream(const SearchOptions& options, OutStream& out);
// Nothing happens on a failed stream; a short stream leaves the fields read so far filled.
void ReadSearchOptionsFromStream(SearchOptions& options, InStream& in);

}  // namespace tolvan
