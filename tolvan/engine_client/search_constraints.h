#pragma once
// Constraints that narrow a search's hit list by properties of the library compounds.
// One record serves every search type, with a flag per type saying whether the
// constraints apply to it. Kept in the profile section "Constraints"; hit-list files
// store the stream form; before a search the record becomes the engine's constraint
// block.
//
// Multi-line texts (tags, peptide patterns) hold "\n" between lines.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/engine_constraints.h"
#include "platform/profile.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

inline constexpr const char* kConstraintsSection = "Constraints";
inline constexpr int kMaxConstraintItems = kEngineConstraintItems;  // elements, atom counts, peaks

// Instrument-type bits.
inline constexpr int32_t kInstrumentUnspecified = 0x1;
inline constexpr int32_t kInstrumentIonTrap = 0x2;
inline constexpr int32_t kInstrumentQTof = 0x4;
inline constexpr int32_t kInstrumentTripleQuad = 0x8;
inline constexpr int32_t kInstrumentHcd = 0x10;
inline constexpr int32_t kInstrumentIonTrapFt = 0x20;  // every bit from 0x40 up: other

// One atom-count condition, e.g. "Cl > 2".
struct ElementCondition {
  std::string symbol;           // one or two letters
  char16_t comparison = u'=';   // '>', '<' or '='
  int32_t count = 0;            // 0..99

  bool operator==(const ElementCondition&) const = default;
};

// One peak condition of the constraints.
struct PeakConstraint {
  int32_t mz = 0;               // 0..2000
  int32_t lowIntensity = 0;
  int32_t highIntensity = 0;    // lowIntensity..1000
  char16_t kind = u'N';         // 'N', 'L', 'R' or 'M'

  bool operator==(const PeakConstraint&) const = default;
};

// Proton, charge and residue counts: an exact value or a range, typed as decimal texts.
struct CountConstraint {
  bool active = false;
  int32_t mode = 0;             // 0 exact, 1 range
  std::string low;
  std::string high;
  std::string exact;

  bool operator==(const CountConstraint&) const = default;
};

struct SearchConstraints {
  bool useInLibrarySearch = false;     // search types 8 and 9
  bool useInFormulaSearch = false;     // 2
  bool useInMwSearch = false;          // 4
  bool useInAnyPeaksSearch = false;    // 5
  bool useInSequentialSearch = false;  // 7
  bool useInExactMassSearch = false;   // 11
  bool useInPrecursorSearch = false;   // 12
  bool mwActive = false;
  int32_t mwMin = 1;
  int32_t mwMax = 2000;
  bool nameActive = false;
  std::string nameFragment;
  bool elementsPresentActive = false;
  int32_t elementsMode = 0;            // 0 exactly these elements, 1 no element outside the list
  std::vector<std::string> elements;
  bool elementCountsActive = false;
  std::vector<ElementCondition> elementCounts;
  bool peaksActive = false;
  int32_t peaksMode = 0;               // 0 absolute, 1 relative to the first peak
  std::vector<PeakConstraint> peaks;
  bool otherDbActive = false;
  int32_t otherDbBits = 0;             // the other-database bits of Corvash
  bool tagsActive = false;
  std::string tags;                    // tag conditions, one per line
  bool peptideActive = false;
  std::string peptide;                 // sequence patterns, one per line
  CountConstraint proton{.mode = 1};
  CountConstraint charge;
  CountConstraint residue;
  bool exactMassActive = false;
  ExactMassOptions exactMass;
  bool instrumentActive = false;
  int32_t instrumentBits = 0;
  bool precursorTypeActive = false;
  int32_t precursorTypeBits = 0;

  bool operator==(const SearchConstraints&) const = default;
};

// The packed mass window of exact-mass options (the engine computes it from the query
// text); false when the engine refuses the options.
using ExactMassRangeFn = std::function<bool(const ExactMassOptions& options, uint32_t& low, uint32_t& high)>;

void InitSearchConstraints(SearchConstraints& constraints);
// Lists read from the profile hold at most ten items; invalid entries are dropped.
void LoadSearchConstraints(SearchConstraints& constraints, const platform::Profile& profile);
bool SaveSearchConstraints(const SearchConstraints& constraints, platform::Profile& profile);

// Whether the record narrows a search of `searchType` at all.
bool HasActiveConstraints(const SearchConstraints& c, int32_t searchType, const ExactMassRangeFn& exactMassRange);
// The single tests, each including its own on flag.
bool HasMwRangeConstraint(const SearchConstraints& c);
bool HasElementValueConstraint(const SearchConstraints& c);
bool HasElementsPresentConstraint(const SearchConstraints& c);
bool HasTagsConstraint(const SearchConstraints& c);
bool HasPeptideConstraint(const SearchConstraints& c);
bool HasInstrumentTypeConstraint(const SearchConstraints& c);
bool HasPrecursorTypeConstraint(const SearchConstraints& c);
// The exact-mass window is on and the engine gives it a nonzero low and a set high bound.
bool HasExactMassConstraint(const SearchConstraints& c, const ExactMassRangeFn& exactMassRange);

// Fills the engine block for a search of `searchType` (the block is zeroed first).
void ConstraintsToEngineBlock(int32_t searchType, const SearchConstraints& c, EngineConstraintBlock& block,
                              const ExactMassRangeFn& exactMassRange);

// The one-line summary ("MW; Peaks; Exact Mass;"), empty when nothing is active.
std::string DescribeSearchConstraints(const SearchConstraints& c, int32_t searchType, int32_t algorithm,
                                      int32_t presearch, const ExactMassRangeFn& exactMassRange);

void WriteConstraintsToStream(const SearchConstraints& c, OutStream& out);
// Nothing happens on a failed stream; a negative list count fails it; lists longer than
// ten items are read and cut to ten.
void ReadConstraintsFromStream(SearchConstraints& c, InStream& in);

// "mz low high kind"; false (and `peak` unchanged) when refused.
bool ParsePeakConstraint(std::string_view text, PeakConstraint& peak);
std::string FormatPeakConstraintText(const PeakConstraint& peak);
// "%-2.2s%c %d": the symbol in two columns, the comparison, a blank, the count.
std::string FormatElementConditionText(const ElementCondition& condition);
// False (and `condition` unchanged) for an unknown symbol, comparison or a count outside 0..99.
bool ParseElementConditionText(std::string_view text, ElementCondition& condition);

}  // namespace tolvan
