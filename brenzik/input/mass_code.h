#pragma once
// Mass codes: an exact mass cut to 32 bits so that the integer order of the codes is the
// order of the masses. The code holds the double's exponent (biased by 1015, five bits) and
// the 27 leading bits of its mantissa; masses from 2^-8 up to (not including) 2^24 are
// coded exactly so. Smaller masses (zero, negative, NaN) code as 0 and larger ones as
// 0xFFFFFFFF: a code never wraps.
#include <cstdint>

namespace brenzik {

using MassCode = uint32_t;

MassCode EncodeMassCode(const double* mass);    // rounded to the nearest code
MassCode EncodeMassCodeUp(const double* mass);  // the next code up when bits were dropped
double DecodeMassCode(MassCode code);
// The fewest decimals (0..11) that print the coded mass to within half a coding step.
int MassCodeDecimals(MassCode code);

}  // namespace brenzik
