/*
 * Checks the mass-related fields of the option pages by combining the shared number and formula
 * checks with rules that depend on the units or the value kind. The text checks trim the caller's
 * string in place, even when they then refuse it.
 */
#include "tolvan/options_sheet/mass_field_checks.h"

#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/base/message_ids.h"

namespace tolvan {

namespace {

constexpr unsigned kMzLimitsCrossed = 4048;
constexpr unsigned kPositiveOrZero = 738;  // "Enter positive value or zero"
constexpr unsigned kChargeNeeded = 739;    // "Please Enter charge value"
constexpr unsigned kPositive = 742;        // "Enter positive value"

}  // namespace

NumberRange SearchToleranceRange(int32_t units) { return units == 1 ? NumberRange{0.015, 100000} : NumberRange{0.00006, 500}; }

NumberRange IgnoreToleranceRange(int32_t units) { return units == 1 ? NumberRange{0, 100000} : NumberRange{0, 500}; }

FieldCheck CheckMzLimits(const SearchOptions& options) {
  // A maximum of 0 or less sets no upper limit, so 50 to 0 passes while 50 to 40 is refused. Equal
  // limits pass.
  if (options.maxMz > 0 && options.maxMz < options.minMz) return Refusal{kMzLimitsCrossed, {}};
  return std::nullopt;
}

FieldCheck CheckUncertaintyText(std::string& text) {
  text = Trimmed(text);
  if (text.empty()) return std::nullopt;
  const std::optional<double> v = ParseNumberText(text);
  if (!v || *v < 0) return Refusal{kPositiveOrZero, {}};
  return std::nullopt;
}

FieldCheck CheckSearchValueText(int32_t valueKind, std::string& text) {
  text = Trimmed(text);
  if (valueKind == kValueFormula) {
    // ValidateFormulaField accepts an empty text, so the blank case has to be refused before
    // calling it.
    if (text.empty()) return Refusal{kMsgInvalidFormula, {text}};
    return ValidateFormulaField(text);
  }
  const std::optional<double> v = ParseNumberText(text);
  if (!v || *v <= 0) return Refusal{kPositive, {}};
  return std::nullopt;
}

FieldCheck CheckGainFormulaText(int32_t valueKind, std::string& text) {
  text = Trimmed(text);
  // The text is not checked here, so an invalid one left in the field cannot block a formula
  // search.
  if (valueKind == kValueFormula) return std::nullopt;
  return ValidateFormulaField(text);
}

FieldCheck CheckCharge(bool chargeNeeded, int32_t charge) {
  if (chargeNeeded && charge == 0) return Refusal{kChargeNeeded, {}};
  return std::nullopt;
}

}  // namespace tolvan
