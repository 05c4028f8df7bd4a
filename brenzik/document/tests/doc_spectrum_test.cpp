// The spectrum record's finalisation and the exchange of its peak sets.

#include <gtest/gtest.h>

#include "brenzik/document/doc_spectrum.h"

namespace brenzik {
namespace {

// Checks how FinalizeDocSpectrum derives ranges, points and the highest abundance from the two
// peak sets, and how SwapPeakSets exchanges them. Set builds a peak set with empty peak texts from
// plain m/z and abundance pairs, and the tests that need peaks fill a DocSpectrum with it before
// the call.
DocPeakSet Set(std::initializer_list<PeakPoint> peaks, int decimals) {
  DocPeakSet set;
  for (const PeakPoint& p : peaks) set.peaks.push_back({"", p.mz, p.abundance, 0});
  set.decimals = decimals;
  return set;
}

// The peaks at 41.2 and 99.7 give the whole-number range 41 to 100. With a weight of 100 the span
// becomes 59, the distance from 41 to 100; a weight of 0 or 4500 leaves the 99.7 set beforehand.
TEST(FinalizeDocSpectrum, RangesSpansAndTheHighestAbundance) {
  const struct {
    const char* name;
    double weight;
    double span;
  } cases[] = {
      {"usable weight", 100, 59},
      {"no weight: the filler's span stays", 0, 99.7},
      {"weight above 4000: the filler's span stays", 4500, 99.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocSpectrum s;
    s.firstPeaks = Set({{41.2, 10}, {99.7, 50}}, 4);
    s.secondPeaks = Set({{41.2, 10}, {99.7, 50}}, 0);
    s.mzSpan = 99.7;
    EXPECT_EQ(FinalizeDocSpectrum(s, 0, c.weight), 0);
    EXPECT_EQ(s.lowMz, 41);
    EXPECT_EQ(s.highMz, 100);
    EXPECT_DOUBLE_EQ(s.plotMzFrom, 36.9);
    EXPECT_DOUBLE_EQ(s.plotMzTo, 115.0);
    EXPECT_DOUBLE_EQ(s.mzSpan, c.span);
    EXPECT_DOUBLE_EQ(s.initialMzSpan, c.span);
    EXPECT_EQ(s.maxAbundance, 50);
  }
}

TEST(FinalizeDocSpectrum, EachPointSequenceComesFromItsOwnSet) {
  // A hand-over fills only the second set: its points are not lost, and a longer first set
  // is not read past the second.
  DocSpectrum handOver;
  handOver.secondPeaks = Set({{50, 5}, {77, 99}, {78, 60}}, 0);
  FinalizeDocSpectrum(handOver, 0, 78);
  EXPECT_EQ(handOver.secondPoints, (std::vector<PeakPoint>{{50, 5}, {77, 99}, {78, 60}}));
  EXPECT_TRUE(handOver.firstPoints.empty());

  DocSpectrum uneven;
  uneven.firstPeaks = Set({{50.01, 5}, {77.04, 99}, {78.05, 60}, {79.05, 7}}, 4);
  uneven.secondPeaks = Set({{50, 5}}, 0);
  FinalizeDocSpectrum(uneven, 0, 78);
  EXPECT_EQ(uneven.firstPoints.size(), 4u);
  EXPECT_EQ(uneven.secondPoints.size(), 1u);
  // The 99 occurs only in the first set; the second set reaches just 5.
  EXPECT_EQ(uneven.maxAbundance, 99);  // both sets count
}

// With both peak sets empty, the point and the upper limit of 120 set beforehand must survive,
// while the lower limit is still set, to 3.
TEST(FinalizeDocSpectrum, AnEmptySpectrumKeepsItsPoints) {
  DocSpectrum s;
  s.secondPoints = {{1, 2}};
  s.highMz = 120;
  FinalizeDocSpectrum(s, 0, 78);
  EXPECT_EQ(s.lowMz, 3);
  EXPECT_EQ(s.highMz, 120);
  EXPECT_EQ(s.maxAbundance, 0);
  EXPECT_EQ(s.secondPoints.size(), 1u);
}

TEST(SwapPeakSets, ExchangesSetsAndPointsAndOnlyRaisesTheMaximum) {
  DocSpectrum s;
  s.firstPeaks = Set({{77.04, 120}}, 4);
  s.secondPeaks = Set({{77, 80}}, 0);
  s.firstPoints = {{77.04, 120}};
  s.secondPoints = {{77, 80}};
  // Starts above both sets' peaks, 120 and 80, so a swap that recomputed the maximum instead of
  // only raising it would fail here.
  s.maxAbundance = 200;
  SwapPeakSets(s);
  EXPECT_EQ(s.secondPeaks.decimals, 4);
  EXPECT_EQ(s.firstPeaks.decimals, 0);
  EXPECT_EQ(s.secondPoints.front().mz, 77.04);
  EXPECT_EQ(s.maxAbundance, 200);

  DocSpectrum empty;
  empty.secondPeaks = Set({{77, 80}}, 0);
  SwapPeakSets(empty);  // nothing in the first set: nothing moves
  EXPECT_EQ(empty.secondPeaks.peaks.size(), 1u);
  // The maximum is still raised to the second set's 80, although no peaks were exchanged.
  EXPECT_EQ(empty.maxAbundance, 80);
}

}  // namespace
}  // namespace brenzik
