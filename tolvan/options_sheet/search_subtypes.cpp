/*
 * Decides how a library search sub-type shapes the page and how its precursor field is read and
 * written. One field serves two options: the parent m/z for some sub-types and the integer
 * precursor MW for the rest, with UsesParentMass making the choice throughout. StorePrecursorField
 * validates and can refuse, while StorePrecursorFieldOnSwitchOff takes whatever is there.
 */
#include "tolvan/options_sheet/search_subtypes.h"

#include <algorithm>

#include "tolvan/base/printf_format.h"

namespace tolvan {

namespace {

constexpr SubtypeItem kIdentity[] = {{"Quick", 0}, {"Normal", 1}, {"MS/MS", 6}, {"In-source HiRes", 7}};
constexpr SubtypeItem kSimilarity[] = {
    {"Simple", 2}, {"Hybrid", 3}, {"Neutral Loss", 4}, {"MS/MS in EI", 5}, {"MS/MS Hybrid", 8}};

constexpr unsigned kNeedsValue = 4400;      // "This search type requires a %s value"
constexpr unsigned kValueBetween = 4401;    // "Please enter value between %d and %d"
constexpr unsigned kMzAboveThree = 4405;    // "Please enter m/z greater than 3"
constexpr int32_t kLowestMw = 1;
constexpr int32_t kHighestSubtypeMw = 2000;

}  // namespace

std::span<const SubtypeItem> SubtypesOfKind(bool identity) {
  if (identity) return kIdentity;
  return kSimilarity;
}

// These numbers must match the kIdentity list above; they are not contiguous, so a simple range
// test would not do.
bool IsIdentitySubtype(int32_t type) { return type == 0 || type == 1 || type == 6 || type == 7; }

bool UsesParentMass(int32_t type) { return type >= kAlgorithmMsMs && type <= kAlgorithmMsMsHybrid; }

SubtypeControls ControlsOfSubtype(int32_t type) {
  SubtypeControls c;
  // With nothing selected, -1 is treated as 0 for the tests below, while penalizeEnabled looks at
  // the raw type.
  const int32_t v = std::max(type, 0);
  c.penalizeEnabled = type < 0 || v == kAlgorithmQuick || v == kAlgorithmIdent;
  c.precursorEnabled = v > kAlgorithmSimple;
  c.precursorFieldWanted = v >= kAlgorithmHybrid;
  c.presearchMwEnabled = !UsesParentMass(v);
  if (UsesParentMass(v)) {
    c.groupCaption = "Precursor Ion m/z";
    c.checkCaption = "in spectrum";
  } else if (v >= kAlgorithmHybrid) {
    c.groupCaption = v == kAlgorithmMsMsInEi ? "Precursor Ion MW" : "Precursor MW";
    c.checkCaption = "Nom. Mass";
  }
  return c;
}

std::string PrecursorFieldText(int32_t type, const SearchOptions& options) {
  if (UsesParentMass(type)) return FormatPrintfArgs("%g", options.parentMass).text;
  return std::to_string(options.precursorMw);
}

void StorePrecursorFieldOnSwitchOff(int32_t filledForType, std::string_view text, SearchOptions& options) {
  // The type is the one the field was filled for, since the selection may have changed meanwhile;
  // using the new one could put an m/z into the MW option.
  if (UsesParentMass(filledForType)) {
    options.parentMass = ParseNumberText(text).value_or(0);
  } else {
    options.precursorMw = ParseIntegerText(text).value_or(0);
  }
}

FieldCheck StorePrecursorField(int32_t type, std::string_view text, SearchOptions& options) {
  if (UsesParentMass(type)) {
    double mz = 0;
    // The number goes into a local first, so a refused text leaves the stored option unchanged.
    if (FieldCheck refused = ReadNumberField(text, mz)) return refused;
    if (mz <= 3) return Refusal{kMzAboveThree, {}};
    options.parentMass = mz;
    return std::nullopt;
  }
  if (type >= kAlgorithmHybrid) {
    // Blank text is caught before the integer check so that the message can name the missing
    // value.
    if (Trimmed(text).empty()) {
      return Refusal{kNeedsValue, {type == kAlgorithmMsMsInEi ? "Precursor Ion MW" : "Precursor MW"}};
    }
    int32_t mw = 0;
    if (FieldCheck refused = ReadIntegerField(text, mw)) return refused;
    if (mw < kLowestMw || mw > kHighestSubtypeMw) return Refusal{kValueBetween, {kLowestMw, kHighestSubtypeMw}};
    options.precursorMw = mw;
    return std::nullopt;
  }
  int32_t mw = 0;
  if (FieldCheck refused = ReadIntegerField(text, mw)) return refused;
  // The remaining sub-types correct the number instead of refusing it: 0 becomes 1 and 5000
  // becomes 2000. Text that is no integer is still refused.
  options.precursorMw = std::clamp(mw, kLowestMw, kHighestSubtypeMw);
  return std::nullopt;
}

}  // namespace tolvan
