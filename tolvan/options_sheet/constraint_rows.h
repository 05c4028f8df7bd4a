#pragma once
// The check list of the Constraints page: fourteen rows, one per constraint, each mirroring
// the "active" flag of its constraint. Rows are enabled by search type and by the rule that
// the molecular-weight range and the exact-mass window exclude each other; the count of
// ticked enabled rows is what "Use Constraints" follows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvan/engine_client/search_constraints.h"

namespace tolvan {

enum ConstraintRow : int {
  kRowMw = 0,
  kRowExactMass,
  kRowName,
  kRowElementsValue,
  kRowElementsPresent,
  kRowPeaks,
  kRowOtherDb,
  kRowTags,
  kRowPeptide,
  kRowProton,
  kRowCharge,
  kRowResidue,
  kRowInstrumentType,
  kRowPrecursorType,
  kConstraintRowCount
};

std::string_view ConstraintRowText(int row);
// The record's "active" flag of a row.
bool& ConstraintRowFlag(SearchConstraints& c, int row);

class ConstraintRows {
 public:
  // Ticks every row by its flag and enables the rows the search type uses; returns the row
  // selected first.
  int Init(int32_t searchType, const SearchConstraints& c);

  bool Enabled(int row) const { return enabled_[static_cast<size_t>(row)]; }
  bool Checked(int row) const { return checked_[static_cast<size_t>(row)]; }
  // Ticks or clears a row (a disabled row too, as the list box allows) and applies the rule.
  void SetChecked(int row, bool on);
  void ClearAll();
  // Rows that are enabled and ticked.
  int Count() const;
  std::string CountText() const;  // "Selected:%d"
  // Every row's flag takes its tick.
  void StoreFlags(SearchConstraints& c) const;

 private:
  void ApplyMwExactMassRule();

  std::array<bool, kConstraintRowCount> enabled_{};
  std::array<bool, kConstraintRowCount> checked_{};
  bool typeFixesMwRows_ = false;  // types 2, 4 and 11 keep both rows disabled
};

// The name fragment as stored: trimmed, cut to 40 characters, in upper case.
std::string StoredNameFragment(std::string_view typed);
// The molecular-weight range as stored: each bound at most 2000, the lower first.
void StoreMwRange(uint32_t low, uint32_t high, SearchConstraints& c);

}  // namespace tolvan
