#pragma once
// The checks of the mass fields of the option pages: the MS/MS tolerances by their units,
// the m/z limits against each other, and the search value, uncertainty, gain formula and
// charge of the exact-mass and precursor searches.

#include <cstdint>
#include <string>

#include "tolvan/engine_client/search_options.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

struct NumberRange {
  double lo;
  double hi;
};

// Units 0 m/z, 1 ppm. A search tolerance must be above zero; the window of peaks ignored
// around the precursor may be 0 (the engine's default).
NumberRange SearchToleranceRange(int32_t units);
NumberRange IgnoreToleranceRange(int32_t units);

// Error 4048 when a maximum m/z above 0 lies below the minimum m/z.
FieldCheck CheckMzLimits(const SearchOptions& options);

// The uncertainty text (trimmed in place): blank, or a number of 0 or more (else 738).
FieldCheck CheckUncertaintyText(std::string& text);
// The search value (trimmed in place) of value kind 0 mass, 1 m/z or 2 formula: a formula
// must be valid and not blank (4015) and is normalised; a mass or m/z a number above 0 (742).
FieldCheck CheckSearchValueText(int32_t valueKind, std::string& text);
// The gain or loss formula (trimmed in place) of a mass or m/z value: blank or a valid
// formula; ignored for a formula value.
FieldCheck CheckGainFormulaText(int32_t valueKind, std::string& text);
// Error 739 for a charge of 0 where the value kind needs a charge.
FieldCheck CheckCharge(bool chargeNeeded, int32_t charge);

}  // namespace tolvan
