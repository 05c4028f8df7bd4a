#include "tolvan32/search/presearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "platform/testing/test_support.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

// ei.msp six times over (74,000 spectra: four full blocks of the presearch's sums and part
// of a fifth): even copies exact, so that sums tie across blocks, odd ones with their
// abundances moved.
const search_test::FlatLibrary* SixfoldOf(const search_test::RealLibrary& lib) {
  static const std::unique_ptr<search_test::FlatLibrary> built = [&lib] {
    auto six = std::make_unique<search_test::FlatLibrary>();
    std::vector<int32_t> abundance;
    for (size_t copy = 0; copy < 6; ++copy) {
      for (size_t i = 0; i < lib.spectra.size(); ++i) {
        const search_test::TestSpectrum& s = lib.spectra[i];
        abundance.clear();
        for (size_t p = 0; p < s.abundance.size(); ++p) {
          const auto moved = static_cast<int32_t>(6 + (p * 7 + i + copy) % 9);  // 0.6..1.4
          abundance.push_back(copy % 2 == 0 ? s.abundance[p] : std::max(1, s.abundance[p] * moved / 10));
        }
        six->Add(s.mz, abundance);
      }
    }
    six->BuildIndex();
    return six;
  }();
  return built.get();
}

// The presearch done the plain way: every sum of the whole library at once, then the best
// `want` of those the filter takes, best sum first and ties to the lower position.
std::vector<uint32_t> PlainPresearch(const SearchIndex& index, const QuerySpectrum& query, PresearchSize size,
                                     const std::function<bool(uint32_t, uint32_t)>& accept) {
  const PreparedSpectrum q = PrepareQuery(query, index.storedWeights(), {});
  std::vector<std::pair<float, uint16_t>> strongest;
  for (size_t i = 0; i < q.mz.size(); ++i) strongest.emplace_back(q.weight[i], q.mz[i]);
  std::sort(strongest.begin(), strongest.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  strongest.resize(std::min(size.queryPeaks, strongest.size()));
  std::vector<float> sums(index.spectrumCount(), 0.0f);
  for (const auto& [weight, mz] : strongest) {
    const SearchIndex::PostingList list = index.postings(mz);
    const float qw = weight * (1.0f / 255.0f);
    for (size_t p = 0; p < list.size; ++p) sums[list.spectra[p]] += qw * static_cast<float>(list.weights[p]);
  }
  std::vector<uint32_t> found;
  for (uint32_t s = 0; s < sums.size(); ++s) {
    if (sums[s] > 0 && (!accept || accept(0, s))) found.push_back(s);
  }
  const auto better = [&sums](uint32_t a, uint32_t b) { return sums[a] != sums[b] ? sums[a] > sums[b] : a < b; };
  std::sort(found.begin(), found.end(), better);
  found.resize(std::min(found.size(), size.candidates));
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Presearch, CandidatesAreTheBestPartialSumsOverEveryBlock) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const SearchIndex& index = *SixfoldOf(*lib)->index;
  ASSERT_GT(index.spectrumCount(), 65536u);
  // A query of the rarest m/z values (lists of 3 to 12 postings): blocks that few postings
  // reach, and fewer spectra met than candidates.
  std::map<int32_t, size_t> rare;
  for (int32_t m = 1; m <= kMaxMz && rare.size() < 10; ++m) {
    const size_t n = index.postings(static_cast<uint16_t>(m)).size;
    if (n >= 3 && n <= 12) rare[m] = n;
  }
  std::vector<int32_t> rareMz, rareAbundance;
  for (const auto& [m, n] : rare) {
    rareMz.push_back(m);
    rareAbundance.push_back(static_cast<int32_t>(100 + n * 50));
  }
  QuerySpectrum rareQuery;
  rareQuery.mz = rareMz;
  rareQuery.abundance = rareAbundance;
  // A real spectrum with the four highest m/z of such short lists as strong peaks (their
  // weights put them among the query's strongest): blocks read whole in which some lists'
  // runs are empty or hold a single posting.
  const search_test::TestSpectrum& first = lib->spectra.front();
  std::vector<int32_t> mixedMz(first.mz.begin(), first.mz.end()),
      mixedAbundance(first.abundance.begin(), first.abundance.end());
  const int32_t strongest = *std::max_element(mixedAbundance.begin(), mixedAbundance.end());
  for (int32_t m = kMaxMz, added = 0; m >= 1 && added < 4; --m) {
    const size_t n = index.postings(static_cast<uint16_t>(m)).size;
    if (n < 3 || n > 12) continue;
    mixedMz.push_back(m);
    mixedAbundance.push_back(strongest);
    ++added;
  }
  QuerySpectrum mixedQuery;
  mixedQuery.mz = mixedMz;
  mixedQuery.abundance = mixedAbundance;
  std::vector<QuerySpectrum> queries{rareQuery, mixedQuery};
  for (size_t i = 0; i < lib->spectra.size(); i += 997) queries.push_back(lib->spectra[i].query());

  const std::function<bool(uint32_t, uint32_t)> all;
  const std::function<bool(uint32_t, uint32_t)> someOut = [](uint32_t, uint32_t s) { return s % 3 != 1; };
  SearchScratch scratch;  // shared, as between one caller's searches
  for (const PresearchSize size : {PresearchSize{10, 2000}, PresearchSize{6, 400}, PresearchSize{10, 7}}) {
    for (const auto* accept : {&all, &someOut}) {
      for (size_t k = 0; k < queries.size(); ++k) {
        const std::vector<uint32_t> want = PlainPresearch(index, queries[k], size, *accept);
        const std::vector<uint32_t> got = PresearchCandidates(index, queries[k], {}, size, *accept, 0, scratch);
        ASSERT_EQ(got, want) << "query " << k << ", " << size.queryPeaks << " peaks, " << size.candidates
                             << " candidates, " << (*accept ? "filtered" : "all");
        // The cases the queries are for: the rare one meets fewer spectra than Default and
        // Fast take, the real ones more.
        if (k == 0 && size.candidates >= 400) {
          EXPECT_LT(want.size(), size.candidates);
        } else if (k > 0) {
          EXPECT_EQ(want.size(), size.candidates);
        }
      }
    }
  }
}

// Spectra whose sums tie exactly go by position wherever the walk adds them. It adds a
// list's run in a block eight postings at a time and the run's last few one by one, and the two
// ways must add the same float. One m/z, blocks of 16,384 spectra: in the first block the
// spectra hold a weak peak there, but one lacks it, so that the run ends in seven postings
// added one by one, and those seven are the strongest; in the second block sixteen more of the
// strongest are added eight at a time.
TEST(Presearch, TiedSumsGoByPositionWhereverTheWalkAddsThem) {
  constexpr size_t kBlock = 16384, kTail = 7, kNext = 16;
  search_test::FlatLibrary library;
  for (size_t s = 0; s < kBlock + kNext; ++s) {
    if (s == 1) {
      library.Add({200}, {999});
    } else if (s + kTail < kBlock) {
      library.Add({100, 101}, {100, 999});
    } else {
      library.Add({100}, {999});
    }
  }
  library.BuildIndex();
  const SearchIndex& index = *library.index;
  ASSERT_EQ(index.postings(100).size, kBlock + kNext - 1);
  QuerySpectrum query;
  const std::vector<int32_t> mz{100}, abundance{999};
  query.mz = mz;
  query.abundance = abundance;
  SearchScratch scratch;
  const std::function<bool(uint32_t, uint32_t)> all;
  for (const size_t want : {size_t{1}, kTail, kTail + 1}) {
    const std::vector<uint32_t> got = PresearchCandidates(index, query, {}, {1, want}, all, 0, scratch);
    std::vector<uint32_t> first(want);  // the tied strongest, lowest positions first
    for (size_t k = 0; k < want; ++k) first[k] = static_cast<uint32_t>(kBlock - kTail + k);
    EXPECT_EQ(got, first) << want << " candidates";
  }
}

}  // namespace
}  // namespace tolvan32::search
