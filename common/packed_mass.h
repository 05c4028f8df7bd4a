#pragma once
// Packed masses: the 32-bit form in which the search engine stores accurate masses and m/z
// values (request fields, spectrum records, retention-index blocks).
//
// A packed mass is a shortened IEEE double: bits 31..27 hold the binary exponent + 8, bits
// 26..0 the 27 mantissa bits after the implicit leading 1, rounded. Values below
// 0x3C000000, and 0xFFFFFFFF, are an older form: the mass in hundredths.

#include <cstdint>

// 0 unless 1 < mass < 16777215.875 (both bounds excluded).
uint32_t PackMass(double mass);

// The value of a packed mass; the hundredths form for values outside
// 0x3C000000..0xFFFFFFFE.
double UnpackMass(uint32_t packed);

// The number of decimals worth printing for a packed value: as many as its resolution
// carries, trimmed while a shorter decimal text still names the same packed value;
// at least 1 unless the value resolves nothing below the unit.
int PackedMassDecimals(uint32_t packed);

// A precursor m/z is unset at 0, at 0x3C000000..0x3FFFFFFF (below 1 in the packed form) and
// at 75..99 (0.75 to 0.99 in hundredths).
bool IsPrecursorMzSet(uint32_t packed);
