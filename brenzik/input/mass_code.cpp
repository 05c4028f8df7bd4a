/*
 * Converts between doubles and 32-bit codes by moving bits instead of calculating. SplitMass
 * checks the range and cuts the mass for both encoders, handing back the low word from which they
 * decide whether to step the code up. MassCodeDecimals works on the decoded value and the coding
 * step at its size.
 */
#include "brenzik/input/mass_code.h"

#include <cmath>
#include <cstring>

namespace brenzik {
namespace {

constexpr double kLowest = 0.00390625;   // 2^-8
constexpr double kAbove = 16777216.0;    // 2^24

// The truncated code and the dropped low word, or false with the saturated code.
bool SplitMass(double mass, MassCode& code, uint32_t& low) {
  if (!(mass >= kLowest)) {  // also NaN
    code = 0;
    return false;
  }
  if (mass >= kAbove) {
    code = 0xFFFFFFFFu;
    return false;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, &mass, sizeof bits);
  const uint32_t high = static_cast<uint32_t>(bits >> 32);
  low = static_cast<uint32_t>(bits);
  // Subtracting the high word of 2^-8 makes that mass code 0; 1.0 becomes 0x40000000.
  code = ((high - 0x3F700000u) << 7) | (low >> 25);
  return true;
}

}  // namespace

MassCode EncodeMassCode(const double* mass) {
  MassCode code = 0;
  uint32_t low = 0;
  if (!SplitMass(*mass, code, low)) return code;
  // Bit 24 is the highest dropped bit, so half a step rounds up. A carry out of the mantissa moves
  // correctly into the exponent.
  if ((low & 0x01000000u) && code != 0xFFFFFFFFu) ++code;
  return code;
}

MassCode EncodeMassCodeUp(const double* mass) {
  MassCode code = 0;
  uint32_t low = 0;
  if (!SplitMass(*mass, code, low)) return code;
  if (low != 0 && code != 0xFFFFFFFFu) ++code;
  return code;
}

double DecodeMassCode(MassCode code) {
  const uint64_t bits = (static_cast<uint64_t>(code) << 25) + 0x3F70000000000000ull;
  double mass = 0;
  std::memcpy(&mass, &bits, sizeof mass);
  return mass;
}

int MassCodeDecimals(MassCode code) {
  // The coding step is 2^-e: for 57 the exponent field is 13, so e is 22 and the search starts
  // from 7 decimals.
  const int e = 35 - static_cast<int>(code >> 27);
  if (e <= 0) return 0;
  if (e >= 36) return 11;
  int d = static_cast<int>(std::ceil(e * std::log10(2.0) - 1e-12));
  const double value = DecodeMassCode(code);
  const double f = value - std::floor(value);
  const double t = 0.5 * std::ldexp(1.0, -e);
  for (int k = d - 1; k >= 1; --k) {
    const double scale = std::pow(10.0, k);
    const double v = f * scale, w = t * scale;
    const double r = std::floor(v + 0.5);
    // Drops a decimal while the rounded value stays within half a step. Exactly 57.25 gets down to
    // 2: at one decimal, 2.5 rounds to 3, far outside.
    if (v - w <= r && r < v + w) d = k;
    else break;
  }
  return d;
}

}  // namespace brenzik
