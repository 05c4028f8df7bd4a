#include "tolvan32/search/vector_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/search/bound_columns.h"
#include "tolvan32/search/library_search.h"
#include "tolvan32/search/search_index.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

std::vector<VectorLevel> WiderLevels() {
  std::vector<VectorLevel> levels;
  for (VectorLevel level : {VectorLevel::kAvx2, VectorLevel::kAvx512}) {
    if (level <= SupportedVectorLevel()) levels.push_back(level);
  }
  return levels;
}

// Every wider kernel against the plain one, block by block, on real queries as they are and
// with their abundances reshaped, under the scoring of each search type: the same bounds,
// the same spectra in every range of bounds, and the sums left at zero.
TEST(VectorKernels, EveryLevelGivesThePlainKernelsAnswers) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto index = search_test::ThreeCopies(*lib);
  const BoundColumns& columns = index->columns();
  ASSERT_EQ(columns.blocks(), 3u);
  if (WiderLevels().empty()) GTEST_SKIP() << "this processor has neither AVX2 nor AVX-512";
  const SearchKernels& plain = KernelsAt(VectorLevel::kPlain);
  const size_t n = index->spectrumCount();
  std::vector<uint64_t> sums(BoundColumns::kBlockSpectra, 0), sumsWide(BoundColumns::kBlockSpectra, 0);
  std::vector<uint16_t> want(n), got(n);
  std::vector<uint32_t> inRange(BoundColumns::kBlockSpectra), inRangeWide(BoundColumns::kBlockSpectra);
  ScoringParams linear = ScoringParamsFor(SearchType::kIdent);
  linear.squaredDot = false;
  ScoringParams dotOnly = linear;
  dotOnly.ratioTerm = false;
  size_t compared = 0;
  // The last case lets a correction of the scorer raise the cosine.
  const std::pair<ScoringParams, double> cases[] = {
      {ScoringParamsFor(SearchType::kIdent), 0.0}, {linear, 0.0}, {dotOnly, 0.0}, {ScoringParamsFor(SearchType::kIdent), 0.05}};
  for (const auto& [params, gain] : cases) {
    const WeightTable table(params, true);
    for (size_t i = 0; i < lib->spectra.size(); i += 1231) {
      for (int shape = 0; shape < 2; ++shape) {
        search_test::TestSpectrum q = lib->spectra[i];
        for (size_t p = 0; shape == 1 && p < q.abundance.size(); ++p) q.abundance[p] = 1 + q.abundance[p] * static_cast<int32_t>(p % 4) / 4;
        DenseQuery dense;
        dense.Load(PrepareQuery(q.query(), ScoringParamsFor(SearchType::kIdent), {}), params.ratioFloor);
        ColumnQuery query;
        ASSERT_TRUE(query.Load(dense, columns, table));
        query.terms.dotGain = gain;
        for (size_t b = 0; b < columns.blocks(); ++b) {
          BlockBounds(query, columns, b, sums.data(), want.data() + b * BoundColumns::kBlockSpectra, plain);
        }
        for (VectorLevel level : WiderLevels()) {
          const SearchKernels& wide = KernelsAt(level);
          for (size_t b = 0; b < columns.blocks(); ++b) {
            BlockBounds(query, columns, b, sumsWide.data(), got.data() + b * BoundColumns::kBlockSpectra, wide);
          }
          ASSERT_EQ(got, want) << VectorLevelName(level) << ", " << q.name;
          ASSERT_EQ(sumsWide, std::vector<uint64_t>(BoundColumns::kBlockSpectra, 0));
          for (const auto& [low, high] : {std::pair{0, 1000}, std::pair{300, 700}, std::pair{900, 1000}, std::pair{5, 6}}) {
            for (size_t first = 0; first < n; first += BoundColumns::kBlockSpectra) {
              const size_t count = std::min(BoundColumns::kBlockSpectra, n - first);
              const size_t a = plain.boundsInRange(want.data() + first, count, static_cast<uint16_t>(low),
                                                   static_cast<uint16_t>(high), static_cast<uint32_t>(first), inRange.data());
              const size_t c = wide.boundsInRange(want.data() + first, count, static_cast<uint16_t>(low),
                                                  static_cast<uint16_t>(high), static_cast<uint32_t>(first), inRangeWide.data());
              ASSERT_EQ(c, a) << VectorLevelName(level) << " bounds " << low << ".." << high;
              ASSERT_TRUE(std::equal(inRange.begin(), inRange.begin() + static_cast<std::ptrdiff_t>(a), inRangeWide.begin()));
            }
          }
          ++compared;
        }
      }
    }
  }
  // Bounds that never vary would make the comparison say little.
  EXPECT_GT(std::set<uint16_t>(want.begin(), want.end()).size(), 100u);
  EXPECT_GE(compared, 4u * 2 * 10);
}

// The sums of the tandem open searches and of the presearch's blocks are collected alike on
// every level: the same sums and spectra, in order, and every sum set back to zero. The sums
// come from real spectra: each spectrum's summed m/z times its number of peaks, most of them
// zero.
TEST(VectorKernels, SumsAreCollectedAlikeOnEveryLevel) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  if (WiderLevels().empty()) GTEST_SKIP() << "this processor has neither AVX2 nor AVX-512";
  const size_t n = lib->spectra.size();
  std::vector<float> sums(n);
  for (size_t s = 0; s < n; ++s) {
    float sum = 0;
    for (const int32_t mz : lib->spectra[s].mz) sum += static_cast<float>(mz);
    sums[s] = s % 3 == 0 ? sum / 1e4f : 0.0f;
  }
  using Collect = size_t (*SearchKernels::*)(float*, size_t, float, uint32_t, float*, uint32_t*);
  const SearchKernels& plain = KernelsAt(VectorLevel::kPlain);
  std::vector<float> sumOut(n), sumOutWide(n);
  std::vector<uint32_t> spectrumOut(n), spectrumOutWide(n);
  for (const auto& [name, collect] : {std::pair<const char*, Collect>{"tandem", &SearchKernels::collectSums},
                                      std::pair<const char*, Collect>{"presearch", &SearchKernels::collectBlockSums}}) {
    for (const float atLeast : {0.0f, 5.0f, 20.0f, 1e9f}) {
      // Odd counts and starts leave a tail for the plain loop of every wider form.
      for (const size_t count : {n, n - 7, size_t{13}}) {
        std::vector<float> a(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(count));
        const size_t want = (plain.*collect)(a.data(), count, atLeast, 1000, sumOut.data(), spectrumOut.data());
        EXPECT_EQ(a, std::vector<float>(count, 0.0f));
        if (atLeast == 0.0f && count == n) {
          EXPECT_EQ(want, (n + 2) / 3);
        }
        for (VectorLevel level : WiderLevels()) {
          std::vector<float> b(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(count));
          const size_t got =
              (KernelsAt(level).*collect)(b.data(), count, atLeast, 1000, sumOutWide.data(), spectrumOutWide.data());
          ASSERT_EQ(got, want) << name << ", " << VectorLevelName(level) << " at least " << atLeast;
          EXPECT_TRUE(
              std::equal(sumOut.begin(), sumOut.begin() + static_cast<std::ptrdiff_t>(want), sumOutWide.begin()))
              << name;
          EXPECT_TRUE(std::equal(spectrumOut.begin(), spectrumOut.begin() + static_cast<std::ptrdiff_t>(want),
                                 spectrumOutWide.begin()))
              << name;
          EXPECT_EQ(b, std::vector<float>(count, 0.0f)) << name;
        }
      }
    }
  }
}

// The marked lines of a sparse block are collected as the whole block is, on every level:
// the same sums and spectra, in order, and every sum and mark cleared. The sums are those
// above on one line in five; the marks cover those lines and, as the adding leaves them, some
// lines whose sums are all zero (a weight kept to 1/65535 may be zero).
TEST(VectorKernels, MarkedLinesAreCollectedAsTheWholeBlockIs) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const size_t n = lib->spectra.size();
  const size_t allLines = (n + kLineSums - 1) / kLineSums;
  std::vector<float> sums(allLines * kLineSums, 0.0f);
  std::vector<uint8_t> marks(allLines, 0);
  for (size_t s = 0; s < n; ++s) {
    const size_t line = s / kLineSums;
    if (line % 5 != 0 || s % 3 != 0) continue;
    for (const int32_t mz : lib->spectra[s].mz) sums[s] += static_cast<float>(mz) / 1e4f;
    marks[line] = 1;
  }
  for (size_t line = 3; line < allLines; line += 7) marks[line] = 1;
  std::vector<VectorLevel> levels = WiderLevels();
  levels.insert(levels.begin(), VectorLevel::kPlain);
  const SearchKernels& plain = KernelsAt(VectorLevel::kPlain);
  std::vector<float> sumOut(sums.size()), sumOutMarked(sums.size());
  std::vector<uint32_t> spectrumOut(sums.size()), spectrumOutMarked(sums.size());
  for (const float atLeast : {0.0f, 5.0f, 20.0f, 1e9f}) {
    // Counts that leave a tail of lines after the wider forms' steps of marks, and one that
    // ends within a line.
    for (const size_t count : {n, n - 7, size_t{13}}) {
      const size_t lines = (count + kLineSums - 1) / kLineSums;
      std::vector<float> whole(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(count));
      const size_t want = plain.collectSums(whole.data(), count, atLeast, 1000, sumOut.data(), spectrumOut.data());
      if (atLeast == 0.0f && count == n) {
        EXPECT_GT(want, n / 20);
      }
      for (VectorLevel level : levels) {
        std::vector<float> a(lines * kLineSums, 0.0f);  // the block's sums, then zeros to the end of its last line
        std::copy_n(sums.begin(), count, a.begin());
        std::vector<uint8_t> m(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(lines));
        const size_t got = KernelsAt(level).collectTouchedSums(a.data(), m.data(), lines, atLeast, 1000,
                                                               sumOutMarked.data(), spectrumOutMarked.data());
        ASSERT_EQ(got, want) << VectorLevelName(level) << " at least " << atLeast << ", " << count << " sums";
        EXPECT_TRUE(std::equal(sumOut.begin(), sumOut.begin() + static_cast<std::ptrdiff_t>(want), sumOutMarked.begin()))
            << VectorLevelName(level);
        EXPECT_TRUE(std::equal(spectrumOut.begin(), spectrumOut.begin() + static_cast<std::ptrdiff_t>(want),
                               spectrumOutMarked.begin()))
            << VectorLevelName(level);
        EXPECT_EQ(a, std::vector<float>(a.size(), 0.0f)) << VectorLevelName(level);
        EXPECT_EQ(m, std::vector<uint8_t>(lines, 0)) << VectorLevelName(level);
      }
    }
  }
}

// The tandem fragment sums on every level, against the adding written out entry by entry:
// the same sums to the last bit, and in the marking form the lines of exactly the sums it
// added to. The entries are the real EI spectra's peaks laid out by m/z as a fragment index
// lays out a segment (a spectrum meets a window of several m/z more than once); the runs are
// of every length around the kernel's chunk of 32, overlapping and not, with scales that
// round.
TEST(VectorKernels, FragmentRunsAddAsEntryByEntryOnEveryLevel) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  constexpr size_t kSums = size_t{1} << 16;
  struct Entry {
    int32_t mz;
    uint16_t spectrum, weight;
  };
  std::vector<Entry> entries;
  for (size_t s = 0; s < std::min(lib->spectra.size(), kSums); ++s) {
    const search_test::TestSpectrum& t = lib->spectra[s];
    for (size_t k = 0; k < t.mz.size(); ++k) {
      entries.push_back({t.mz[k], static_cast<uint16_t>(s), static_cast<uint16_t>(t.abundance[k] * 65 + 7)});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.mz < b.mz; });
  std::vector<uint16_t> spectrum, weight;
  for (const Entry& e : entries) {
    spectrum.push_back(e.spectrum);
    weight.push_back(e.weight);
  }
  ASSERT_GT(spectrum.size(), 200000u);
  struct Case {
    size_t from, count;
    float scale;
  };
  // Lengths about the chunk, a long run, runs that overlap the one before and one that
  // continues it; the scales are not powers of two, so each product rounds.
  const Case cases[] = {{100, 1, 0.37f},         {101, 31, 0.37f},    {132, 32, 1.3e-5f},   {164, 33, 0.9f},
                        {150, 64, 2.7e-3f},      {5000, 4001, 0.11f}, {6000, 3000, 0.53f},  {9001, 1, 0.53f},
                        {9002, 95, 3.1e-4f},     {50000, 20000, 0.013f}, {69999, 2, 0.77f}, {spectrum.size() - 45, 45, 0.29f}};
  std::vector<FragmentRun> runs;
  for (const Case& c : cases) runs.push_back({spectrum.data() + c.from, weight.data() + c.from, c.count, c.scale});
  // The sums and marks of runs [from, to), added entry by entry.
  std::vector<int> products(kSums, 0);
  const auto expected = [&](size_t from, size_t to, std::vector<float>& want, std::vector<uint8_t>& wantMarks) {
    want.assign(kSums, 0.0f);
    wantMarks.assign(kSums / kLineSums, 0);
    for (size_t r = from; r < to; ++r) {
      for (size_t i = 0; i < runs[r].count; ++i) {
        want[runs[r].spectrum[i]] += runs[r].scale * static_cast<float>(runs[r].weight[i]);
        wantMarks[runs[r].spectrum[i] / kLineSums] = 1;
        ++products[runs[r].spectrum[i]];
      }
    }
  };
  std::vector<float> want, sums;
  std::vector<uint8_t> wantMarks, marks;
  expected(0, runs.size(), want, wantMarks);
  // Sums that took several products, so that their order and rounding matter.
  EXPECT_GT(std::count_if(products.begin(), products.end(), [](int n) { return n >= 3; }), 100);
  std::vector<VectorLevel> levels = WiderLevels();
  levels.insert(levels.begin(), VectorLevel::kPlain);
  for (VectorLevel level : levels) {
    SCOPED_TRACE(VectorLevelName(level));
    const SearchKernels& kernels = KernelsAt(level);
    // All runs in one call, as a block adds them, without marks and with.
    expected(0, runs.size(), want, wantMarks);
    sums.assign(kSums, 0.0f);
    kernels.addFragmentRuns(runs.data(), runs.size(), sums.data(), nullptr);
    EXPECT_EQ(sums, want);
    sums.assign(kSums, 0.0f);
    marks.assign(kSums / kLineSums, 0);
    kernels.addFragmentRuns(runs.data(), runs.size(), sums.data(), marks.data());
    EXPECT_EQ(sums, want);
    EXPECT_EQ(marks, wantMarks);
    // Each run alone, where a line missed by its marks is not marked by another run.
    for (size_t r = 0; r < runs.size(); ++r) {
      expected(r, r + 1, want, wantMarks);
      sums.assign(kSums, 0.0f);
      marks.assign(kSums / kLineSums, 0);
      kernels.addFragmentRuns(runs.data() + r, 1, sums.data(), marks.data());
      EXPECT_EQ(sums, want) << "run " << r;
      EXPECT_EQ(marks, wantMarks) << "run " << r;
    }
  }
}

// The searches run on the level chosen; every level finds the same hits.
TEST(VectorKernels, FullScanFindsTheSameHitsOnEveryLevel) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const VectorLevel before = ActiveVectorLevel();
  SearchRequest request;
  request.presearch = PresearchKind::kOff;
  request.maxHits = 20;
  for (size_t i = 17; i < lib->spectra.size(); i += 2459) {
    UseVectorLevel(VectorLevel::kPlain);
    ASSERT_EQ(ActiveVectorLevel(), VectorLevel::kPlain);
    const SearchOutcome plain = SearchLibrary(*lib->index, lib->spectra[i].query(), request);
    for (VectorLevel level : WiderLevels()) {
      UseVectorLevel(level);
      const SearchOutcome wide = SearchLibrary(*lib->index, lib->spectra[i].query(), request);
      ASSERT_EQ(wide.hits.size(), plain.hits.size());
      for (size_t h = 0; h < plain.hits.size(); ++h) {
        EXPECT_EQ(wide.hits[h].spectrum, plain.hits[h].spectrum) << VectorLevelName(level);
        EXPECT_EQ(wide.hits[h].match, plain.hits[h].match);
      }
      EXPECT_EQ(wide.scoredInFull, plain.scoredInFull) << "the same bounds rule out the same spectra";
    }
  }
  UseVectorLevel(before);
}

}  // namespace
}  // namespace tolvan32::search
