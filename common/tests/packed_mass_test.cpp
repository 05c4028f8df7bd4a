#include "common/packed_mass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/engine_interface.h"

namespace {

TEST(PackMass, BoundsAndKnownValues) {
  struct Case {
    double mass;
    uint32_t packed;
  };
  const Case cases[] = {
      {1.0, 0},                 // lower bound excluded
      {0.5, 0},
      {-3.0, 0},
      {16777215.875, 0},        // upper bound excluded
      {1e9, 0},
      {NAN, 0},
      {1.5, 0x44000000},
      {2.0, 0x48000000},
      {100.5, 0x74900000},
      {std::nextafter(2.0, 0.0), 0x48000000},  // all-ones mantissa rounds into the next exponent
      {16777215.8125, 0xFFFFFFFD},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackMass(c.mass), c.packed) << c.mass;
  }
}

TEST(UnpackMass, PackedAndHundredthsForms) {
  struct Case {
    uint32_t packed;
    double mass;
  };
  const Case cases[] = {
      {0x44000000, 1.5},
      {0x48000000, 2.0},
      {0x3C000000, 0.75},            // lowest packed value: exponent -1, mantissa 1.5
      {0x3BFFFFFF, 10066329.59},     // hundredths form
      {0xFFFFFFFF, 42949672.95},     // hundredths form as well
      {0, 0.0},
      {12345, 123.45},
      {0xFFFFFFFE, 16777215.875},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(UnpackMass(c.packed), c.mass) << std::hex << c.packed;
  }
}

TEST(PackMass, RoundTripKeepsTwentySevenMantissaBits) {
  // Real accurate masses: the value read back is within half a unit of the last place kept.
  for (double mass : {1.0000001, 18.010565, 57.07042, 212.1, 247.06333, 1234.5678, 65535.99, 9999999.123}) {
    const uint32_t packed = PackMass(mass);
    ASSERT_NE(packed, 0u) << mass;
    const int exponent = std::ilogb(mass);
    const double halfStep = std::ldexp(0.5, exponent - 27);
    EXPECT_NEAR(UnpackMass(packed), mass, halfStep) << mass;
    EXPECT_EQ(PackMass(UnpackMass(packed)), packed) << mass;
  }
}

TEST(PackedMassDecimals, TrimsToTheShortestTextOfTheSameValue) {
  struct Case {
    double mass;
    int decimals;
  };
  const Case cases[] = {
      {100.5, 1},
      {100.0, 1},         // whole numbers keep one decimal
      {212.1, 1},         // 20 binary places would allow 7 decimals
      {57.07042, 5},
      {18.010565, 6},
      {1.0000001, 7},
      {8388607.5, 1},     // exponent 22: 5 binary places, 2 decimals before trimming
      {16777000.25, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackedMassDecimals(PackMass(c.mass)), c.decimals) << c.mass;
  }
  // A value of exponent 23 resolves 4 binary places: 1/16 = 0.0625 needs 2 decimals, while
  // 0.5 trims to one.
  EXPECT_EQ(PackedMassDecimals(PackMass(16777000.0625)), 2);
  EXPECT_EQ(PackedMassDecimals(PackMass(16777000.5)), 1);
}

TEST(UnpackEngineMass, EngineExportAgreesWithTheClient) {
  for (uint32_t p : {0u, 12345u, 0x3BFFFFFFu, 0x3C000000u, 0x44000000u, 0x74900000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    EXPECT_EQ(UnpackEngineMass(static_cast<int32_t>(p)), UnpackMass(p)) << std::hex << p;
  }
}

}  // namespace
