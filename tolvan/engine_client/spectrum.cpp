/*
 * Tells whether a packed precursor m/z or exact mass holds a value.
 */
#include "tolvan/engine_client/spectrum.h"

#include "common/packed_mass.h"

namespace tolvan {

// The leading `::` selects the global function; without it this one would call itself endlessly.
bool IsPrecursorMzSet(uint32_t packed) { return ::IsPrecursorMzSet(packed); }

bool IsExactMassSet(uint32_t packed) { return packed >= 0x40000000u && packed != 0xFFFFFFFFu; }

}  // namespace tolvan
