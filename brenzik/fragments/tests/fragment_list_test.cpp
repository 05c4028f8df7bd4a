// The fragment list over a stand-in library whose records the test chooses: listing and
// sorting, stepping, lookups by exact and nominal mass, the peak that explains a fragment,
// tick colours and what a fetch puts in the information box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "brenzik/fragments/fragment_info_box.h"
#include "brenzik/fragments/fragment_list.h"

namespace brenzik {
namespace {

std::vector<FragmentRecord> g_records;
std::vector<std::string> g_neutral;  // second text per record

FragmentRecord Record(double mass, int score, int mechanism, int generalRank = 0, int abundanceRank = 0) {
  FragmentRecord r{};
  r.nominalMass = static_cast<int16_t>(mass + 0.5);
  r.score = static_cast<int16_t>(score);
  r.packedMass = EncodeMassCode(&mass);
  r.generalRank = static_cast<int16_t>(generalRank);
  r.abundanceRank = static_cast<int16_t>(abundanceRank);
  r.mechanism = static_cast<int16_t>(mechanism);
  r.formationRate = 40;
  return r;
}

int32_t FakeFragmentation(const FragmentationRequest*, FragmentationResult* result) {
  result->molecularIonMass = 100;
  const int n = std::min<int>(static_cast<int>(g_records.size()), result->capacity);
  std::copy(g_records.begin(), g_records.begin() + n, result->records);
  return n;
}

int32_t FakeForIndex(int32_t index, FragmentDetail* d) {
  if (index < 0 || index >= static_cast<int>(g_records.size())) return 0;
  std::snprintf(d->formula, static_cast<size_t>(d->formulaSize), "C%dH9", index);
  std::snprintf(d->mechanism, static_cast<size_t>(d->mechanismSize), "%s", "dissociation");
  const std::string neutral = index < static_cast<int>(g_neutral.size()) ? g_neutral[static_cast<size_t>(index)] : "";
  std::snprintf(d->neutral, static_cast<size_t>(d->neutralSize), "%s", neutral.c_str());
  d->highlightPoints[0] = 0;
  d->hydrogenShift = index == 1 ? -1 : 0;
  d->isotopeOffset = 0;
  return 1;
}

struct ListFixture {
  std::unique_ptr<FragmentList> list = std::make_unique<FragmentList>();
  std::vector<DormikPeakPoint> peaks;

  int Run(std::vector<FragmentRecord> records, int decimals, std::vector<DormikPeakPoint> spectrum = {}) {
    g_records = std::move(records);
    peaks = std::move(spectrum);
    FragmentationRequest r{};
    r.peakBlock.peaks = peaks.data();
    r.peakBlock.peakCount = static_cast<int32_t>(peaks.size());
    r.peakBlock.decimals = decimals;
    r.peakBlock.ppmTolerance = 20;
    int32_t mass = 0;
    const int n = list->Generate(r, nullptr, &mass, FakeFragmentation);
    EXPECT_EQ(mass, 100);
    return n;
  }
};

TEST(FindNearestPeak, Cases) {
  const std::vector<DormikPeakPoint> peaks = {{41.0, 10}, {43.0, 999}, {43.2, 0}, {43.4, 50}, {57.0, 300}};
  struct Case {
    int decimals;
    double abs, mz;
    int expected;
  };
  const Case cases[] = {
      {4, 1.0, 42.0, 0},    // equally far from 41 and 43: the lower one
      {4, 0.5, 43.25, 3},   // 43.2 has no abundance; 43.4 is within 0.5
      {4, 0.1, 43.25, -1},  // 43.4 lies outside 0.1, and 43.2 does not count
      {4, 0.5, 60.0, -1},   // past the end, too far
      {4, 0.5, 40.8, 0},    // before the first peak
      {0, 5.0, 42.0, -1},   // nominal and whole: only an exact m/z counts
      {0, 5.0, 57.0, 4},
      {0, 0.5, 56.8, 4},    // nominal spectrum, fractional m/z: by window
  };
  for (const Case& c : cases) {
    FragmentTolerance t{};
    t.peaks = peaks.data();
    t.peakCount = static_cast<int32_t>(peaks.size());
    t.decimals = c.decimals;
    t.absoluteTolerance = c.abs;
    EXPECT_EQ(FindNearestPeak(t, c.mz), c.expected) << c.mz << " within " << c.abs;
  }
  FragmentTolerance empty{};
  EXPECT_EQ(FindNearestPeak(empty, 43), -1);
  EXPECT_DOUBLE_EQ(MassWindowOfTolerance(empty, 100), 1e-6);
}

TEST(FragmentList, ListsSortsAndSteps) {
  ListFixture f;
  // Library order is by mass; ranks order them otherwise.
  ASSERT_EQ(f.Run({Record(43.0184, 40, 2, 2, 1), Record(57.0704, 60, 1, 0, 2), Record(58.0419, 95, 6, 1, 0),
                   Record(100.0888, 0, 0, 3, 3)},
                  4, {{43.0184, 999}, {58.0419, 300}, {100.0888, 5}}),
            4);
  EXPECT_EQ(f.list->GetMaxDissociation(), 95);

  struct Case {
    FragmentListing listing;
    std::vector<int> ionMasses;
  };
  const auto peakAt = [&](double mz) {
    for (const auto& p : f.peaks)
      if (std::fabs(p.mz - mz) < 0.001 && p.abundance >= 10) return true;
    return false;
  };
  const Case cases[] = {
      {{true, true, false, 0}, {43, 57, 58, 100}},
      {{false, true, false, 0}, {43, 58, 100}},  // no unspecified cleavage
      {{true, false, false, 0}, {43, 58}},       // 57 has no peak, 100 too small a one
      {{true, true, false, 1}, {57, 58, 43, 100}},
      {{true, true, false, 2}, {58, 43, 57, 100}},
      {{true, false, true, 0}, {}},  // nominal masses find no peak of an exact spectrum
  };
  for (const Case& c : cases) {
    ASSERT_EQ(f.list->SelectAndSort(c.listing, peakAt), static_cast<int>(c.ionMasses.size()));
    std::vector<int> got;
    for (int p = 0; p < f.list->GetCount(); ++p) got.push_back(f.list->GetIonMassAt(p));
    EXPECT_EQ(got, c.ionMasses) << "sort order " << c.listing.sortOrder;
    EXPECT_EQ(f.list->current(), 0);
  }

  f.list->SelectAndSort({true, true, false, 1}, peakAt);
  EXPECT_EQ(f.list->FindListedByRank(1, 0), 0);
  EXPECT_EQ(f.list->FindListedByRank(2, 0), 1);
  f.list->MoveToPrevious();
  EXPECT_EQ(f.list->current(), 3);  // wraps to the last
  f.list->MoveToNext();
  EXPECT_EQ(f.list->current(), 0);
  EXPECT_EQ(f.list->GetIonMassAt(4), 0);
  EXPECT_EQ(f.list->GetFragmentMz(9), 0);
  EXPECT_NEAR(f.list->GetFragmentMz(1), 58.0419, 1e-6);

  f.list->SelectAndSort({true, false, false, 0}, [](double) { return false; });
  f.list->MoveToPrevious();
  EXPECT_EQ(f.list->current(), 0);  // nothing listed: stays at 0
  f.list->MoveToNext();
  EXPECT_EQ(f.list->current(), 0);
}

TEST(FragmentList, ExactLookupTakesRunsWithinAStrictTolerance) {
  ListFixture f;
  // Masses a double holds exactly, so that equal distances are equal: one fragment at 57,
  // two sharing one code at 57.25, one at 57.5.
  f.Run({Record(57.0, 1, 2), Record(57.25, 2, 2), Record(57.25, 3, 2), Record(57.5, 4, 2)}, 4);
  int positions[kFragmentLookupMax];
  struct Case {
    double mz, tolerance;
    int maximum;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {57.26, 0.1, 100, {1, 2}},
      {57.26, 0.1, 1, {1}},             // cut at the maximum
      {57.375, 0.2, 100, {1, 2, 3}},    // 57.25 and 57.5 equally far: both runs
      {57.125, 0.125, 100, {}},         // 57 and 57.25 lie exactly at the tolerance
      {56.9, 0.2, 100, {0}},            // before the first
      {57.6, 0.2, 100, {3}},            // after the last
      {58.0, 0.2, 100, {}},
  };
  for (const Case& c : cases) {
    const int n = f.list->FindByMass(c.mz, c.tolerance, positions, c.maximum);
    EXPECT_EQ(std::vector<int>(positions, positions + n), c.expected) << c.mz;
  }
  EXPECT_EQ(f.list->FindFragmentsByIonMass(57, positions, 100), 3);

  ListFixture nominal;
  nominal.Run({Record(43, 1, 2), Record(57, 2, 2), Record(57, 3, 2)}, 0);
  EXPECT_EQ(nominal.list->FindByMass(56.7, 0, positions, 100), 2);
  EXPECT_EQ(positions[0], 1);
  EXPECT_EQ(nominal.list->FindByMass(50, 0, positions, 100), 0);
  EXPECT_EQ(nominal.list->GetFragmentMz(1), 57);
}

TEST(FragmentList, TickColours) {
  ListFixture f;
  std::vector<FragmentRecord> records;
  for (int mechanism = 0; mechanism <= 14; ++mechanism)
    records.push_back(Record(40 + mechanism, mechanism == 0 ? 100 : 50, mechanism, mechanism));
  f.Run(records, 0);
  struct Case {
    int mechanism, offMask;
    uint32_t colour;
  };
  const Case cases[] = {
      {0, 0, kTicGreen},   {0, 1, kTicYellow},  {1, 0, kTicPurple}, {1, 16, kTicYellow}, {2, 31, kTicYellow},
      {3, 0, kTicCyan},    {3, 4, kTicYellow},  {4, 0, kTicBlue},   {13, 0, kTicBlue},   {5, 2, kTicYellow},
      {6, 0, kTicBlack},   {12, 8, kTicYellow}, {14, 0, kTicGrey},
  };
  for (const Case& c : cases) {
    int state = -1;
    EXPECT_EQ(f.list->GetTicColor(40 + c.mechanism, c.offMask, 40, &state), c.colour) << c.mechanism;
    EXPECT_EQ(state, c.mechanism == 0 ? 0 : 2);  // 50 below the best score of 100
  }
  int state = -1;
  EXPECT_EQ(f.list->GetTicColor(99, 0, 40, &state), kTicGrey);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(f.list->GetTicColor(41, 0, 60, &state), kTicPurple);
  EXPECT_EQ(state, 0);
}

TEST(FragmentList, FetchFillsTheBoxAndTheLossText) {
  ListFixture f;
  g_neutral = {"C4H9", "CH3+H2O", "C2H5"};
  f.Run({Record(57, 80, 2), Record(57, 60, 2), Record(57, 100, 2)}, 0, {{57, 640}});
  f.list->SelectAndSort({true, true, true, 0}, {});
  f.list->SetCurrent(1);
  FragmInfoBox box;
  FragmentFetchOptions options;
  EXPECT_EQ(f.list->FetchCurrentFragment(box, options, FakeForIndex), 1);
  EXPECT_EQ(box.Cell(0), "57 (2/3)");
  EXPECT_EQ(box.Cell(2), "C1H9");
  EXPECT_EQ(box.Cell(5), "-1");
  EXPECT_EQ(box.Cell(7), "60 (40%)");  // 40 below the best, with its formation rate
  EXPECT_EQ(box.Cell(10), "640");
  EXPECT_EQ(f.list->lossText(), "-H2O");

  f.list->SetCurrent(0);
  f.list->FetchCurrentFragment(box, options, FakeForIndex);
  EXPECT_EQ(f.list->lossText(), "");

  // A part of the structure: the box reads "Highlighted" with the caller's loss.
  EXPECT_EQ(f.list->DescribeCurrentFragment(box, true, "CH3", options, FakeForIndex), 0);
  EXPECT_EQ(box.Cell(4), "Highlighted");
  EXPECT_EQ(box.Cell(3), "CH3");
  EXPECT_EQ(f.list->DescribeCurrentFragment(box, true, "", options, [](int32_t, FragmentDetail*) { return 0; }), -1);

  FragmentList empty;
  EXPECT_EQ(empty.FetchCurrentFragment(box, options, FakeForIndex), 0);
}

}  // namespace
}  // namespace brenzik
