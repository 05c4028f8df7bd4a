#include "common/packed_mass.h"

#include <bit>
#include <cmath>

namespace {

constexpr uint32_t kPackedFormLow = 0x3C000000;
constexpr uint32_t kPackedFormHigh = 0xFFFFFFFE;

// ceil(n * log10 2) for n = 0..35: decimals that n binary places can need.
constexpr int kDecimalsForBinaryPlaces[36] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4,
                                              4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 7,
                                              8, 8, 8, 9, 9, 9, 10, 10, 10, 10, 11, 11};

}  // namespace

uint32_t PackMass(double mass) {
  if (!(mass > 1.0 && mass < 16777215.875)) return 0;
  const uint64_t bits = std::bit_cast<uint64_t>(mass);
  const uint32_t high = static_cast<uint32_t>(bits >> 32);
  const uint32_t topOfLow = static_cast<uint32_t>(bits >> 24) & 0xFF;
  // Adding 9 to the 11-bit exponent and keeping its low five bits leaves exponent - 1023 + 8.
  uint32_t packed = ((high + 0x900000u) << 7) | (topOfLow >> 1);
  if (topOfLow & 1u) packed += 1;  // round; a carry out of the mantissa is the next power of two
  return packed;
}

double UnpackMass(uint32_t packed) {
  if (packed >= kPackedFormLow && packed <= kPackedFormHigh) {
    const uint64_t high = static_cast<uint64_t>((packed >> 7) + 0x3F700000u);
    const uint64_t low = static_cast<uint64_t>(packed & 0x7Fu) << 25;
    return std::bit_cast<double>((high << 32) | low);
  }
  return static_cast<double>(packed) / 100.0;
}

int PackedMassDecimals(uint32_t packed) {
  const int n = 35 - static_cast<int>(packed >> 27);  // binary places below the unit
  if (n <= 0) return 0;
  if (n >= 36) return 11;
  const int d = kDecimalsForBinaryPlaces[n];

  const double x = UnpackMass(packed);
  const double fraction = x - std::floor(x);
  const double halfStep = 0.5 * std::ldexp(1.0, -n);
  int result = d;
  for (int k = d - 1; k >= 1; --k) {
    const double scale = std::pow(10.0, k);
    const double a = fraction * scale;
    const double rounded = std::floor(a + 0.5);
    const double h = halfStep * scale;
    if (!(a - h <= rounded && rounded < a + h)) break;
    result = k;  // k decimals still name the same packed value
  }
  return result;
}

bool IsPrecursorMzSet(uint32_t packed) {
  if (packed == 0) return false;
  if (packed >= 0x3C000000u && packed <= 0x3FFFFFFFu) return false;
  return !(packed >= 75 && packed <= 99);
}
