// PepLabel on peaks placed at ion masses worked out by hand from the monoisotopic residue
// masses (G 57.02147, A 71.03712, S 87.03203; water 18, proton 1).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corvash/corvash.h"

namespace {

std::vector<PeptidePeak> Peaks(const std::vector<double>& mz) {
  std::vector<PeptidePeak> peaks(mz.size());
  for (size_t i = 0; i < mz.size(); ++i) {
    std::strcpy(peaks[i].label, "old");
    peaks[i].mz = mz[i];
  }
  return peaks;
}

TEST(PepLabel, IonsOfGasAtCharge1) {
  // G A S: L(1) = 57.02147, L(2) = 128.05859, M = 215.09062.
  const struct {
    double mz;
    const char* label;
  } expected[] = {
      {30.02147, "a1"},   {58.02147, "b1"},   {129.05859, "b2"},   {106.03203, "y1"},
      {177.06915, "y2"},  {88.03203, "y1-18"}, {159.06915, "y2-18"}, {234.09062, "X"},
      {216.09062, "X-18"}, {217.09062, "X-17"}, {30.03438, "IG"},   {60.04494, "IS"},
      {500.0, ""},  // far from every ion
  };
  std::vector<double> mz;
  for (const auto& e : expected) mz.push_back(e.mz);
  std::vector<PeptidePeak> peaks = Peaks(mz);
  ASSERT_EQ(PepLabel(u"GAS", 1, peaks.data(), static_cast<int32_t>(peaks.size()), 0.001, 0, 0), 1);
  for (size_t i = 0; i < peaks.size(); ++i) EXPECT_STREQ(peaks[i].label, expected[i].label) << expected[i].mz;
}

TEST(PepLabel, NoLossOfTheLastResidueOnAOrBIons) {
  // b2-18 of GAS would need S among the first two residues.
  std::vector<PeptidePeak> peaks = Peaks({129.05859 - 18, 101.05859 - 18});
  ASSERT_EQ(PepLabel(u"GAS", 1, peaks.data(), 2, 0.001, 0, 0), 1);
  EXPECT_STREQ(peaks[0].label, "");
  EXPECT_STREQ(peaks[1].label, "");
}

TEST(PepLabel, DoubleChargeModificationsAndParsing) {
  std::vector<PeptidePeak> peaks = Peaks({29.510735});
  ASSERT_EQ(PepLabel(u"GA", 2, peaks.data(), 1, 0.0001, 0, 0), 1);
  EXPECT_STREQ(peaks[0].label, "b^2^1");

  // M(O) is one residue: the b1 ion is 147.04049 + 1.
  peaks = Peaks({148.04049});
  ASSERT_EQ(PepLabel(u"M(O)K", 1, peaks.data(), 1, 0.001, 0, 0), 1);
  EXPECT_STREQ(peaks[0].label, "b1");

  // An acetylated N-terminus (+42.01) moves b1 of GA; carbamidomethyl-free cysteine (index 2)
  // keeps its table mass.
  peaks = Peaks({57.02147 + 42.01 + 1, 160.03065 + 1});
  ASSERT_EQ(PepLabel(u"GA", 1, peaks.data(), 1, 0.001, 1, 0), 1);
  EXPECT_STREQ(peaks[0].label, "b1");
  ASSERT_EQ(PepLabel(u"CA", 1, peaks.data() + 1, 1, 0.001, 0, 2), 1);
  EXPECT_STREQ(peaks[1].label, "b1");
}

TEST(PepLabel, BetterIonsWinAndEqualOnesKeepTheFirst) {
  // A peak halfway between takes X-18, which scores better.
  std::vector<PeptidePeak> peaks = Peaks({216.59062});
  ASSERT_EQ(PepLabel(u"GAS", 1, peaks.data(), 1, 0.6, 0, 0), 1);
  EXPECT_STREQ(peaks[0].label, "X-18");  // X-18 scores 6, X-17 scores 11

  // Two peaks equally near one ion: the first takes it.
  peaks = Peaks({58.02147, 58.02147});
  ASSERT_EQ(PepLabel(u"GAS", 1, peaks.data(), 2, 0.01, 0, 0), 1);
  EXPECT_STREQ(peaks[0].label, "b1");
  EXPECT_STREQ(peaks[1].label, "");
}

TEST(PepLabel, RefusedCallsLeaveTheLabels) {
  std::vector<PeptidePeak> peaks = Peaks({58.02147});
  EXPECT_EQ(PepLabel(u"ZZ", 1, peaks.data(), 1, 0.01, 0, 0), 0);
  EXPECT_EQ(PepLabel(u"", 1, peaks.data(), 1, 0.01, 0, 0), 0);
  EXPECT_EQ(PepLabel(nullptr, 1, peaks.data(), 1, 0.01, 0, 0), 0);
  EXPECT_EQ(PepLabel(u"GAS", 0, peaks.data(), 1, 0.01, 0, 0), 0);
  EXPECT_EQ(PepLabel(u"GAS", 1, peaks.data(), 0, 0.01, 0, 0), 0);
  EXPECT_EQ(PepLabel(u"GAS", 1, nullptr, 1, 0.01, 0, 0), 0);
  EXPECT_STREQ(peaks[0].label, "old");
}

}  // namespace
