#pragma once
// Packed masses (27-bit-mantissa doubles in 32 bits) and their shortest decimal text, as
// the record and the writers need them.
// TODO(lead): PackMass/UnpackMass duplicate common/packed_mass.h once that lands; use it.

#include <cstdint>
#include <string>

namespace tolvan32 {

uint32_t PackedFromMass(double mass);     // 0 unless 1 < mass < 16777215.875
double MassFromPacked(uint32_t packed); // the hundredths form below 0x3C000000 and at 0xFFFFFFFF
bool PackedHoldsMass(uint32_t packed);   // at least 0x40000000 and not 0xFFFFFFFF

// The shortest fixed-point text (at least one decimal) that packs back to `packed`.
std::string PackedMassText(uint32_t packed);
// A value with a fixed number of decimals.
std::string FixedText(double value, int decimals);

}  // namespace tolvan32
