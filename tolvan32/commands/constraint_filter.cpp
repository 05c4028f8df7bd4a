/*
 * Turns the constraint block of a request into a checked filter and tests library spectra against
 * it, one row at a time. Read validates the block once, so Accepts can rely on known modes,
 * comparisons and peak kinds. Accepts compares the row's single values first, then its formula,
 * and walks the peaks in PeaksPass only for a row that passed the rest. The same row number is
 * used in the LibraryIndex and the CompoundFacts, so both must describe the same library in the
 * same order.
 */
#include "tolvan32/commands/constraint_filter.h"

#include <algorithm>
#include <cstring>

#include "common/packed_mass.h"
#include "common/chem/element_symbols.h"
#include "tolvan32/commands/peak_percent.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/packed_mass.h"

namespace tolvan32 {

namespace {

// A blank-padded two-character symbol of the block as an element code; false when it is
// not an element ("C ", "Cl").
bool ReadSymbol(const char (&slot)[2], ElementCode* code) {
  // The slot has no room for a terminator after two letters, so the length is given. "C " and "C"
  // with a zero byte both become "C" and yield the same code.
  std::string symbol(slot, 2);
  while (!symbol.empty() && (symbol.back() == ' ' || symbol.back() == '\0')) symbol.pop_back();
  if (symbol.empty() || !chem::IsElementSymbol(symbol)) return false;
  *code = MakeElementCode(symbol[0], symbol.size() > 1 ? symbol[1] : ' ');
  return true;
}

// A count of the block read within 0..capacity; false when negative.
bool ReadCount(int32_t stored, int32_t* count) {
  if (stored < 0) return false;
  *count = std::min(stored, kEngineConstraintItems);
  return true;
}

// An element missing from the formula counts as 0 atoms, which lets a condition such as Br = 0 or
// Br < 1 pass.
uint32_t AtomsOf(std::span<const ElementAtoms> elements, ElementCode code) {
  for (const ElementAtoms& e : elements) {
    if (e.element == code) return e.atoms;
  }
  return 0;
}

}  // namespace

int32_t ConstraintFilter::Read(const EngineConstraintBlock& block, ConstraintFilter* out) {
  // Everything is gathered in a local filter, so an error return leaves the caller's filter
  // untouched.
  ConstraintFilter f;
  // Fields of the packed block are copied out by value.
  f.mwMin_ = block.mwMin;
  f.mwMax_ = block.mwMax;
  // The fragment may fill its field without a terminator, hence the bounded length. It is put in
  // upper case because Accepts looks for it in upper-case names.
  f.name_ = UpperCp1252(std::string_view(block.nameFragment, strnlen(block.nameFragment, sizeof block.nameFragment)));

  int32_t count = 0;
  if (!ReadCount(block.elementCount, &count)) return kEngineBadArgument;
  if (count > 0) {
    f.elementsMode_ = block.elementsMode;
    // The mode is checked only when elements are listed; with an empty list its value does not
    // matter.
    if (f.elementsMode_ != 0 && f.elementsMode_ != 1) return kEngineBadArgument;
    for (int32_t i = 0; i < count; ++i) {
      ElementCode code;
      if (!ReadSymbol(block.elements[i], &code)) return kEngineBadArgument;
      if (std::find(f.elements_.begin(), f.elements_.end(), code) == f.elements_.end()) f.elements_.push_back(code);
    }
  }

  if (!ReadCount(block.atomConditionCount, &count)) return kEngineBadArgument;
  for (int32_t i = 0; i < count; ++i) {
    AtomCondition c;
    c.comparison = block.atomComparisons[i];
    c.atoms = block.atomCounts[i];
    // strchr also finds the terminating zero of its list, so a zero comparison byte needs the
    // separate test below. The peak kinds are checked the same way.
    if (!ReadSymbol(block.atomSymbols[i], &c.element) || std::strchr("<>=", c.comparison) == nullptr ||
        c.comparison == '\0') {
      return kEngineBadArgument;
    }
    f.atoms_.push_back(c);
  }

  if (!ReadCount(block.peakCount, &count)) return kEngineBadArgument;
  if (count > 0) {
    const int32_t mode = block.peaksMode;
    if (mode != 0 && mode != 1) return kEngineBadArgument;
    f.relativePeaks_ = mode == 1;
    for (int32_t i = 0; i < count; ++i) {
      PeakCheck p{block.peakMz[i], block.peakLowIntensity[i], block.peakHighIntensity[i], block.peakKinds[i]};
      if (std::strchr("NLRM", p.kind) == nullptr || p.kind == '\0') return kEngineBadArgument;
      f.peaks_.push_back(p);
    }
  }

  f.otherDb_ = static_cast<uint32_t>(block.otherDbBits);
  f.chargeMin_ = block.chargeMin;
  f.chargeMax_ = block.chargeMax;
  const uint32_t low = block.exactMassLow, high = block.exactMassHigh;
  if (low != 0 && high != 0xFFFFFFFFu) {
    f.exactMass_ = true;
    f.exactLow_ = UnpackMass(low);
    f.exactHigh_ = UnpackMass(high);
  }

  // Limits at their widest count as no limit, for the charge the range -128 to 127. If nothing
  // narrows, Accepts passes each row without reading the index or the facts.
  f.active_ = f.mwMin_ > 0 || f.mwMax_ < INT32_MAX || !f.name_.empty() || !f.elements_.empty() ||
              !f.atoms_.empty() || !f.peaks_.empty() || f.otherDb_ != 0 || f.chargeMin_ > INT8_MIN ||
              f.chargeMax_ < INT8_MAX || f.exactMass_;
  *out = std::move(f);
  return kEngineOk;
}

bool ConstraintFilter::Accepts(const LibraryIndex& index, const CompoundFacts& facts, size_t row) const {
  if (!active_) return true;
  if (row >= index.size() || row >= facts.size()) return false;
  const int32_t mw = index.nominalMW()[row];
  if (mw < mwMin_ || mw > mwMax_) return false;
  if (!name_.empty() && facts.upperName(row).find(name_) == std::string_view::npos) return false;
  if (otherDb_ != 0 && (facts.otherDbFlags(row) & otherDb_) == 0) return false;
  const int32_t charge = facts.charge(row);
  if (charge < chargeMin_ || charge > chargeMax_) return false;
  if (exactMass_) {
    const double mass = index.exactMass()[row];
    // Written as a negation so that a NaN mass fails too, along with a mass of zero.
    if (!(mass > 0) || mass < exactLow_ || mass > exactHigh_) return false;
  }
  if (!elements_.empty() || !atoms_.empty()) {
    const std::span<const ElementAtoms> elements = facts.elements(row);
    if (elements.empty()) return false;  // no formula to check against
    if (!elements_.empty()) {
      // Both modes refuse an element outside the list; mode 0 also needs each listed one. With C,
      // H and O listed, C6H6 passes in mode 1 but fails in mode 0 for want of O.
      for (const ElementAtoms& e : elements) {
        if (std::find(elements_.begin(), elements_.end(), e.element) == elements_.end()) return false;
      }
      if (elementsMode_ == 0) {
        for (ElementCode code : elements_) {
          if (AtomsOf(elements, code) == 0) return false;
        }
      }
    }
    for (const AtomCondition& c : atoms_) {
      // Widened to a signed 64-bit value so that a negative count in the condition compares
      // correctly with the unsigned atom count.
      const int64_t atoms = AtomsOf(elements, c.element);
      if ((c.comparison == '<' && !(atoms < c.atoms)) || (c.comparison == '>' && !(atoms > c.atoms)) ||
          (c.comparison == '=' && atoms != c.atoms)) {
        return false;
      }
    }
  }
  return peaks_.empty() || PeaksPass(index, row);
}

bool ConstraintFilter::PeaksPass(const LibraryIndex& index, size_t row) const {
  const std::span<const int32_t> mz = index.PeakMz(row);
  const std::span<const int32_t> abundance = index.PeakAbundance(row);
  int64_t base = 0;
  int32_t highest = 0;
  for (size_t i = 0; i < mz.size(); ++i) {
    if (abundance[i] <= 0) continue;
    base = std::max<int64_t>(base, abundance[i]);
    highest = std::max(highest, NominalMz(mz[i]));
  }
  // Several peaks can share one nominal m/z; the tallest counts, not their sum. The result is 0
  // where there is no peak.
  auto abundanceAt = [&](int32_t at) {
    int64_t a = 0;
    for (size_t i = 0; i < mz.size(); ++i) {
      if (NominalMz(mz[i]) == at) a = std::max<int64_t>(a, abundance[i]);
    }
    return a;
  };
  // One more than the number of strictly taller peaks, so equal peaks share a rank: in 999, 500,
  // 500, 200 the ranks are 1, 2, 2, 4.
  auto rankOf = [&](int64_t a) {
    int32_t above = 0;
    for (size_t i = 0; i < mz.size(); ++i) above += abundance[i] > a ? 1 : 0;
    return above + 1;
  };
  // A spectrum without a positive peak fails every peak condition, and the percentages below get a
  // base above zero.
  if (base <= 0) return false;
  int64_t reference = base;
  for (size_t k = 0; k < peaks_.size(); ++k) {
    const PeakCheck& p = peaks_[k];
    int32_t at = p.mz;
    // The peak left after losing p.mz from the nominal MW, or from the highest peak's m/z when the
    // MW is unknown: MW 150 and a loss of 18 look at 132.
    if (p.kind == 'L') at = (index.nominalMW()[row] > 0 ? index.nominalMW()[row] : highest) - p.mz;
    if (p.kind == 'M' && highest != p.mz) return false;
    // A loss as large as the MW leaves no place to look, so it counts as an absent peak.
    const int64_t a = at > 0 ? abundanceAt(at) : 0;
    if (p.kind == 'R') {
      // The rank of the peak among the spectrum's peaks, 1 for the tallest.
      if (a <= 0) return false;
      const int32_t rank = rankOf(a);
      if (rank < std::max(p.low, 1) || rank > p.high) return false;
    } else {
      // Whole percent of the base peak, or in relative mode of the first condition's peak
      // (where a peak may be many times taller than the reference).
      const int64_t percent = WholePercent(a, reference);
      if (percent < p.low || percent > p.high) return false;
    }
    // In relative mode the first condition's peak is the scale of the others.
    if (k == 0 && relativePeaks_) {
      // An absent first peak cannot serve as the divisor for the others. With a first peak of 400,
      // a later one of 800 is 200 percent.
      if (a <= 0) return false;
      reference = a;
    }
  }
  return true;
}

}  // namespace tolvan32
