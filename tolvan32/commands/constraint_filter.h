#pragma once
// The engine's reading of a constraint block (common/engine_constraints.h): which library
// spectra a search keeps. Read once per command; each spectrum is then checked against
// the compound facts and the derived files of its library.
//
// What is checked: the MW range, the name fragment (anywhere in the name, without regard
// to case), the element list (mode 0: exactly these elements; 1: no element outside the
// list), atom-count conditions, peaks (kinds N, L, R, M; intensities in whole percent of
// the base peak, or in relative mode of the first condition's peak; ranks for R), other-database
// bits (any of them), the charge range and the exact-mass window. Tags, peptide patterns,
// proton and residue counts, instrument and precursor types describe tandem spectra,
// which these libraries do not hold; they narrow nothing here.

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_constraints.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/index/library_index.h"

namespace tolvan32 {

class ConstraintFilter {
 public:
  // kEngineBadArgument for a block that cannot be meant: a negative count, an unknown
  // element symbol, comparison or peak kind, a mode other than 0 or 1. Counts above ten
  // are read as ten.
  static int32_t Read(const EngineConstraintBlock& block, ConstraintFilter* out);

  // Whether any check narrows at all.
  bool active() const { return active_; }
  bool Accepts(const LibraryIndex& index, const CompoundFacts& facts, size_t row) const;

 private:
  struct AtomCondition {
    ElementCode element;
    char comparison;  // '<', '>' or '='
    int32_t atoms;
  };
  struct PeakCheck {
    int32_t mz;
    int32_t low;
    int32_t high;
    char kind;
  };
  bool PeaksPass(const LibraryIndex& index, size_t row) const;

  bool active_ = false;
  int32_t mwMin_ = 0, mwMax_ = INT32_MAX;
  std::string name_;  // upper case
  int32_t elementsMode_ = 0;
  std::vector<ElementCode> elements_;
  std::vector<AtomCondition> atoms_;
  bool relativePeaks_ = false;
  std::vector<PeakCheck> peaks_;
  uint32_t otherDb_ = 0;
  int32_t chargeMin_ = INT32_MIN, chargeMax_ = INT32_MAX;
  double exactLow_ = 0, exactHigh_ = 0;
  bool exactMass_ = false;
};

}  // namespace tolvan32
