/*
 * Pins down the packed mass format with fixed bit patterns, then checks round trips to within one
 * part in 10^8.
 */
#include "tolvan32/packed_mass.h"

#include <gtest/gtest.h>

#include "common/engine_interface.h"

namespace tolvan32 {
namespace {

TEST(PackedMass, UnpacksBothFormsAndPacksTheShortenedDouble) {
  EXPECT_EQ(PackMassValue(1.5), 0x44000000u);
  EXPECT_DOUBLE_EQ(UnpackEngineMass(static_cast<int32_t>(0x44000000u)), 1.5);
  EXPECT_EQ(PackMassValue(1.0), 0u);
  EXPECT_EQ(PackMassValue(16777215.875), 0u);
  EXPECT_NEAR(UnpackEngineMass(0x3BFFFFFF), 10066329.59, 1e-6);
  // The bits of -1 are read as unsigned hundredths: 4294967295 / 100 = 42949672.95.
  EXPECT_NEAR(UnpackEngineMass(static_cast<int32_t>(0xFFFFFFFFu)), 42949672.95, 1e-6);
  for (double m : {18.0106, 247.06333, 1234.5678, 99999.25}) EXPECT_NEAR(UnpackMassValue(PackMassValue(m)), m, m * 1e-8);
  EXPECT_EQ(NominalMz(57), 57);
  // NominalMz takes a plain integer as well as a packed mass.
  EXPECT_EQ(NominalMz(static_cast<int32_t>(PackMassValue(138.0662))), 138);
}

}  // namespace
}  // namespace tolvan32
