/*
 * Checks the 32-bit code for a mass: its two encoders, one to the nearest code and one upwards,
 * the decoder and the number of decimals. Known codes come first, then the rounding error, the
 * ends of the range and the order of codes. That order matters because it lets codes be compared
 * in place of masses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "brenzik/input/mass_code.h"

namespace brenzik {
namespace {

TEST(MassCode, KnownCodesAndDecimals) {
  struct Case {
    double mass;
    MassCode nearest, up;
    int decimals;
  };
  // 100 is 1.5625 * 2^6. Counting exponents from 2^-8, the code 0, gives 14 for the top five bits,
  // and 0.5625 fills the lower 27, which makes 0x74800000.
  const Case cases[] = {
      {100.0, 0x74800000u, 0x74800000u, 1},
      {78.04695, 0x71C1809Du, 0x71C1809Eu, 5},
      {0.00390625, 0u, 0u, 8},
      {16777215.0, 0xFFFFFFF0u, 0xFFFFFFF1u, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mass);
    EXPECT_EQ(EncodeMassCode(&c.mass), c.nearest);
    EXPECT_EQ(EncodeMassCodeUp(&c.mass), c.up);
    EXPECT_EQ(MassCodeDecimals(c.nearest), c.decimals);
  }
  EXPECT_EQ(DecodeMassCode(0x74800000u), 100.0);
  EXPECT_NEAR(DecodeMassCode(0x71C1809Du), 78.04695, 1e-6);
  EXPECT_LT(DecodeMassCode(0x71C1809Du), 78.04695);
}

TEST(MassCode, RoundingDiffersOnlyInTheDroppedBits) {
  const double third = 100.0 / 3.0;  // dropped bits hold a one after the first
  const MassCode nearest = EncodeMassCode(&third), up = EncodeMassCodeUp(&third);
  EXPECT_TRUE(up == nearest || up == nearest + 1) << std::hex << nearest << " " << up;
  const double decoded = DecodeMassCode(EncodeMassCode(&third));
  // One step of the code is 2^-27 of the power of two at or below the mass, so the error stays
  // within this share of the mass.
  EXPECT_NEAR(decoded, third, third * std::ldexp(1.0, -27));
  EXPECT_GE(DecodeMassCode(EncodeMassCodeUp(&third)), third);
}

// Masses outside the coded range saturate instead of wrapping to the other end.
TEST(MassCode, OutOfRangeSaturates) {
  // 0.001 lies below the smallest coded mass, 2^-8. NaN fails every ordered comparison, so a range
  // check has to catch it explicitly.
  const double low[] = {0.0, -5.0, 0.001, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};
  for (double m : low) {
    EXPECT_EQ(EncodeMassCode(&m), 0u) << m;
    EXPECT_EQ(EncodeMassCodeUp(&m), 0u) << m;
  }
  const double high[] = {16777216.0, 1e30, std::numeric_limits<double>::infinity()};
  for (double m : high) {
    EXPECT_EQ(EncodeMassCode(&m), 0xFFFFFFFFu) << m;
    EXPECT_EQ(EncodeMassCodeUp(&m), 0xFFFFFFFFu) << m;
  }
  // The largest coded mass rounds up into the top code, not past it.
  const double top = std::nextafter(16777216.0, 0.0);
  EXPECT_EQ(EncodeMassCode(&top), 0xFFFFFFFFu);
  EXPECT_EQ(EncodeMassCodeUp(&top), 0xFFFFFFFFu);
}

TEST(MassCode, OrderOfCodesIsOrderOfMasses) {
  std::mt19937_64 random(7);
  // Drawing the exponent rather than the mass spreads the samples evenly over all powers of two in
  // the range; masses drawn directly would nearly all be large.
  std::uniform_real_distribution<double> exponent(-8.0, 24.0);
  std::vector<double> masses(20000);
  for (double& m : masses) m = std::exp2(exponent(random));
  std::sort(masses.begin(), masses.end());
  for (size_t i = 1; i < masses.size(); ++i) {
    // Neighbouring masses can share a code, so equal codes are allowed and only a falling code is
    // wrong.
    ASSERT_LE(EncodeMassCode(&masses[i - 1]), EncodeMassCode(&masses[i])) << masses[i - 1] << " " << masses[i];
    ASSERT_LE(EncodeMassCodeUp(&masses[i - 1]), EncodeMassCodeUp(&masses[i]));
  }
}

}  // namespace
}  // namespace brenzik
