#pragma once
// Decimal texts of masses: the shortest text of a packed mass, and fixed decimals.

#include <cstdint>
#include <string>

namespace formats {

bool PackedHoldsMass(uint32_t packed);   // at least 0x40000000 and not 0xFFFFFFFF

// The shortest fixed-point text (at least one decimal) that packs back to `packed`.
std::string PackedMassText(uint32_t packed);
// A value with a fixed number of decimals.
std::string FixedText(double value, int decimals);

}  // namespace formats
