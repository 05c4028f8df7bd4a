// The formula normaliser's export: the common chemistry code does the work.

#include "common/chem/formula_normaliser.h"
#include "corvash/corvash.h"

// Exports the common code's Hill formula routine through a C interface. Flags and result codes
// cross it unconverted, so the build checks that both sides give them equal values.
static_assert(int32_t{kHillOrderWithoutCarbon} == chem::kHillOrderWithoutCarbon &&
              int32_t{kHillUpperCaseRetry} == chem::kHillUpperCaseRetry &&
              int32_t{kHillExpandHydrates} == chem::kHillExpandHydrates && int32_t{kHillCutAtDot} == chem::kHillCutAtDot &&
              int32_t{kHillRefuseOtherCharacters} == chem::kHillRefuseOtherCharacters);
static_assert(kHillEmpty == chem::kHillEmpty && kHillNoMass == chem::kHillNoMass &&
              kHillUnbalanced == chem::kHillUnbalanced && kHillUnknownSymbol == chem::kHillUnknownSymbol &&
              kHillTooLong == chem::kHillTooLong && kHillBadStart == chem::kHillBadStart &&
              kHillDotLeft == chem::kHillDotLeft && kHillNoRoom == chem::kHillNoRoom &&
              kHillRefusedCharacter == chem::kHillRefusedCharacter &&
              kHillTooManyElements == chem::kHillTooManyElements);

// Catches everything, because an exception must not cross into a C caller. A failure comes back in
// the same double as an ordinary result, so callers must test for the codes.
extern "C" CORVASH_API double standard_hill(char* formula, int32_t flags) {
  try {
    return chem::StandardHill(formula, flags);
  } catch (...) {
    return kHillTooManyElements;  // only an allocation failure gets here
  }
}
