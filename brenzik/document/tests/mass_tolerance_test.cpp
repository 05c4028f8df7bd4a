// Mass windows and peak lookups.

#include <gtest/gtest.h>

#include "brenzik/document/mass_tolerance.h"

namespace brenzik {
namespace {

TEST(MassTolerance, Windows) {
  MassTolerance t;  // 40 ppm, 4 decimals
  EXPECT_NEAR(t.MassWindow(200, 0, false), 0.008, 1e-12);
  EXPECT_DOUBLE_EQ(t.MassWindow(200, 0.002, false), 0.002);
  EXPECT_NEAR(t.MassWindow(200, 0.05, false), 0.008, 1e-12);
  EXPECT_DOUBLE_EQ(t.MassWindow(200, -0.05, false), 0.05);
  EXPECT_NEAR(t.MassWindow(200, 0, true), 0.0001, 1e-15);
  t.decimals = 0;
  EXPECT_DOUBLE_EQ(t.MassWindow(200, 0, true), 0.5);
  t.ppmMode = false;
  EXPECT_DOUBLE_EQ(t.MassWindow(200, 0, false), 0.5);

  t.referenceMz = 250;
  t.absoluteTolerance = 0.005;
  t.Sync();
  EXPECT_NEAR(t.ppm, 20, 1e-9);
  t.ppmMode = true;
  t.ppm = 10;
  t.Sync();
  EXPECT_NEAR(t.absoluteTolerance, 0.0025, 1e-12);
  t.referenceMz = 0.5;  // below 1: nothing follows
  t.ppm = 99;
  t.Sync();
  EXPECT_NEAR(t.absoluteTolerance, 0.0025, 1e-12);
}

TEST(FindPeak, NearestQualifyingPeakWithinTheWindow) {
  DocPeakSet set;
  set.peaks = {{"", 100.000, 50, 0}, {"", 100.010, 80, 0}};
  set.decimals = 4;
  const struct {
    double mz, minimum, window;
    int expected;
  } cases[] = {
      {100.004, 0, 0.01, 0},
      {100.006, 0, 0.01, 1},
      {100.004, 50, 0.01, 0},   // the peak below equals the minimum and the one above exceeds it
      {100.004, 80, 0.01, -1},
      {100.004, 0, 0.003, -1},  // the nearer peak is outside the window; the other is not tried
      {99.995, 0, 0.01, 0},     // below every peak
      {100.02, 0, 0.01, 1},     // above every peak
      {100.03, 0, 0.01, -1},
      {100.006, 60, 0.01, 1},
      {100.004, 60, 0.01, 1},   // the lower peak does not qualify
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindPeakExact(set, c.mz, c.minimum, c.window), c.expected) << c.mz << " " << c.minimum << " " << c.window;
  EXPECT_EQ(FindPeakExact(DocPeakSet{}, 100, 0, 1), -1);
}

TEST(FindPeak, NominalPeaksMatchTheirOwnMassOnly) {
  DocPeakSet set;
  set.peaks = {{"", 77, 99, 0}, {"", 78, 60, 0}};
  EXPECT_EQ(FindPeakNominal(set, 78, 0), 1);
  EXPECT_EQ(FindPeakNominal(set, 78, 60), -1);
  EXPECT_EQ(FindPeakNominal(set, 77.4, 0), -1);

  MassTolerance lowResolution;
  lowResolution.decimals = 0;
  EXPECT_EQ(FindPeakByMz(lowResolution, set, 77.4, 0, 0, false), 0);  // rounded to 77
  EXPECT_EQ(GetPeakAbundance(lowResolution, set, 77.6, 0, 0, false), 60);
  EXPECT_EQ(GetPeakAbundance(lowResolution, set, 80, 0, 0, false), 0);
  MassTolerance accurate;  // 4 decimals: the window of 40 ppm
  EXPECT_EQ(FindPeakByMz(accurate, set, 77.002, 0, 0, false), 0);
  EXPECT_EQ(FindPeakByMz(accurate, set, 77.01, 0, 0, false), -1);
}

}  // namespace
}  // namespace brenzik
