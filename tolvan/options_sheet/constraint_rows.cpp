/*
 * Keeps a tick and an enabled state for each constraint row and copies the ticks from and to the
 * record's flags. Init must run first, since it records whether the search type fixes the mass
 * rows, and the exclusion rule depends on that. Each later change of ticks applies the rule again.
 * Two helpers bring the name fragment and the weight range into the form in which they are stored.
 */
#include "tolvan/options_sheet/constraint_rows.h"

#include <algorithm>
#include <cctype>

#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

namespace {

constexpr std::string_view kRowTexts[kConstraintRowCount] = {
    "MW(Nominal Mass)", "Exact Mass",     "Name Fragment",          "Elements Value",
    "Elements Present", "Peaks",          "Other Databases",        "Tags in Comment",
    "Peptide Sequence", "Peptide Mobile Protons", "MS/MS Charge",   "Peptide Number of Residues",
    "MS/MS Instrument Type", "MS/MS Precursor Type"};

constexpr size_t kNameFragmentLength = 40;
constexpr uint32_t kHighestConstraintMw = 2000;

}  // namespace

std::string_view ConstraintRowText(int row) {
  return row >= 0 && row < kConstraintRowCount ? kRowTexts[row] : std::string_view();
}

// The result is a reference, so the same switch serves Init for reading and StoreFlags for
// writing. Any row without a case of its own ends at the precursor type flag, so check the range
// before calling.
bool& ConstraintRowFlag(SearchConstraints& c, int row) {
  switch (row) {
    case kRowMw: return c.mwActive;
    case kRowExactMass: return c.exactMassActive;
    case kRowName: return c.nameActive;
    case kRowElementsValue: return c.elementCountsActive;
    case kRowElementsPresent: return c.elementsPresentActive;
    case kRowPeaks: return c.peaksActive;
    case kRowOtherDb: return c.otherDbActive;
    case kRowTags: return c.tagsActive;
    case kRowPeptide: return c.peptideActive;
    case kRowProton: return c.proton.active;
    case kRowCharge: return c.charge.active;
    case kRowResidue: return c.residue.active;
    case kRowInstrumentType: return c.instrumentActive;
    default: return c.precursorTypeActive;
  }
}

int ConstraintRows::Init(int32_t searchType, const SearchConstraints& c) {
  // ConstraintRowFlag needs a record it may change, so the flags are read from a copy.
  SearchConstraints copy = c;
  for (int row = 0; row < kConstraintRowCount; ++row) {
    checked_[static_cast<size_t>(row)] = ConstraintRowFlag(copy, row);
    enabled_[static_cast<size_t>(row)] = true;
  }
  typeFixesMwRows_ = searchType == kSearchFormula || searchType == kSearchNominalMw || searchType == kSearchExactMass;
  if (typeFixesMwRows_) {
    enabled_[kRowMw] = enabled_[kRowExactMass] = false;
    // A formula fixes the elements as well.
    if (searchType == kSearchFormula) enabled_[kRowElementsValue] = enabled_[kRowElementsPresent] = false;
  }
  ApplyMwExactMassRule();
  // The rule has run by now, so the search below cannot pick a mass row it cleared: with both mass
  // rows ticked in the record, the exact mass row is returned.
  if (typeFixesMwRows_) return kRowName;
  const auto ticked = std::find(checked_.begin(), checked_.end(), true);
  return ticked == checked_.end() ? kRowMw : static_cast<int>(ticked - checked_.begin());
}

void ConstraintRows::SetChecked(int row, bool on) {
  if (row < 0 || row >= kConstraintRowCount) return;
  checked_[static_cast<size_t>(row)] = on;
  ApplyMwExactMassRule();
}

void ConstraintRows::ClearAll() {
  checked_.fill(false);
  ApplyMwExactMassRule();
}

int ConstraintRows::Count() const {
  int n = 0;
  // A disabled row can keep its tick, for example the weight row in a formula search. It is not
  // counted here, but StoreFlags still writes its flag as set.
  for (size_t row = 0; row < checked_.size(); ++row) n += enabled_[row] && checked_[row] ? 1 : 0;
  return n;
}

std::string ConstraintRows::CountText() const { return "Selected:" + std::to_string(Count()); }

void ConstraintRows::StoreFlags(SearchConstraints& c) const {
  for (int row = 0; row < kConstraintRowCount; ++row) ConstraintRowFlag(c, row) = checked_[static_cast<size_t>(row)];
}

// Exact mass is tested first and wins when both are ticked. Clearing it later enables the weight
// row again but does not bring back its tick.
void ConstraintRows::ApplyMwExactMassRule() {
  if (typeFixesMwRows_) return;
  if (checked_[kRowExactMass]) {
    checked_[kRowMw] = false;
    enabled_[kRowMw] = false;
    enabled_[kRowExactMass] = true;
    return;
  }
  enabled_[kRowMw] = true;
  if (checked_[kRowMw]) {
    checked_[kRowExactMass] = false;
    enabled_[kRowExactMass] = false;
  } else {
    enabled_[kRowExactMass] = true;
  }
}

std::string StoredNameFragment(std::string_view typed) {
  // Trimming comes before the cut, so blanks at the start do not use up any of the 40 characters.
  std::string name = Trimmed(typed).substr(0, kNameFragmentLength);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return name;
}

// The bounds are limited before they are put in order: 2500 and 300 become 2000 and 300, then 300
// to 2000. The limit also makes both values fit the signed fields.
void StoreMwRange(uint32_t low, uint32_t high, SearchConstraints& c) {
  low = std::min(low, kHighestConstraintMw);
  high = std::min(high, kHighestConstraintMw);
  if (high < low) std::swap(low, high);
  c.mwMin = static_cast<int32_t>(low);
  c.mwMax = static_cast<int32_t>(high);
}

}  // namespace tolvan
