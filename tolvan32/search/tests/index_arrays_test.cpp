// The search indexes taken back from their arrays (as a file holds them): the same index
// when nothing changed, and a refusal with a reason, never a crash, when the arrays are
// consistent byte for byte but do not fit together or come from another recipe.

#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stop_token>
#include <tuple>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/search/kept_tandem_index.h"
#include "tolvan32/search/search_index.h"
#include "tolvan32/search/tandem_search.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

// Arrays kept by tag, as raw bytes.
struct Arrays : ArraySink, ArraySource {
  struct Array {
    uint32_t elementSize;
    std::vector<unsigned char> bytes;
    bool operator==(const Array&) const = default;
  };
  std::map<uint32_t, Array> byTag;
  void Put(uint32_t tag, uint32_t elementSize, uint64_t count, const void* data) override {
    const auto* p = static_cast<const unsigned char*>(data);
    byTag[tag] = {elementSize, std::vector<unsigned char>(p, p + elementSize * count)};
  }
  bool Get(uint32_t tag, uint32_t elementSize, const void** data, uint64_t* count) const override {
    const auto it = byTag.find(tag);
    if (it == byTag.end() || it->second.elementSize != elementSize) return false;
    *data = it->second.bytes.data();
    *count = it->second.bytes.size() / elementSize;
    return true;
  }
  template <typename T>
  T* At(const char (&tag)[5], size_t i) {
    return reinterpret_cast<T*>(byTag.at(ArrayTag(tag)).bytes.data()) + i;
  }
  template <typename T>
  T* Last(const char (&tag)[5]) {
    return At<T>(tag, byTag.at(ArrayTag(tag)).bytes.size() / sizeof(T) - 1);
  }
  // Set: the arrays stay where they are while the keeper is held, and an index reads them
  // in place (as from a mapped file).
  std::shared_ptr<const int> keeper;
  std::shared_ptr<const void> Keeper() const override { return keeper; }
  using ArraySink::Put;
  using ArraySource::Get;
};

std::unique_ptr<SearchIndex> SmallSearchIndex() {
  // Three spectra, the second without peaks.
  static const uint64_t start[] = {0, 3, 3, 6};
  static const int32_t mz[] = {41, 43, 57, 77, 105, 182};
  static const int32_t ab[] = {300, 999, 120, 400, 999, 250};
  static const int32_t mw[] = {86, 0, 182};
  LibraryArrays a;
  a.spectrumCount = 3;
  a.peakStart = start;
  a.mz32 = mz;
  a.abundance32 = ab;
  a.nominalMw = mw;
  return SearchIndex::Build(a);
}

std::unique_ptr<TandemIndex> SmallTandemIndex() {
  const std::vector<TandemSpectrumIn> spectra = {
      {195.0877, 1, {{138.0662, 100}, {110.0713, 40}, {42.0338, 10}}},
      {0, 1, {{91.0542, 100}, {65.0386, 20}}},
      {181.0720, -1, {{163.0614, 100}, {135.0441, 60}}},
  };
  return TandemIndex::Build(spectra.size(), [&](size_t i, TandemSpectrumIn& in) { in = spectra[i]; });
}

TEST(IndexArrays, SearchIndexComesBackWholeAndRefusesArraysThatDoNotFit) {
  const auto built = SmallSearchIndex();
  ASSERT_TRUE(built);
  struct Case {
    const char* what;
    std::function<void(Arrays&)> change;
    IndexOptions options;
    const char* reason;
  };
  IndexOptions otherPostings;
  otherPostings.postingsPerSpectrum = 4;
  const char* const peaksDiffer = "peak arrays do not match";
  const char* const missing = "an array is missing";
  const Case cases[] = {
      {"other options", nullptr, otherPostings, "built with other options"},
      {"earlier layout", [](Arrays& a) { *a.At<double>("RCPE", 0) = 1; }, {}, "made by another version of the index"},
      {"array missing", [](Arrays& a) { a.byTag.erase(ArrayTag("RUNS")); }, {}, missing},
      {"offsets fall", [](Arrays& a) { *a.At<uint64_t>("STRT", 1) = 5; }, {}, peaksDiffer},
      {"offsets past the peaks", [](Arrays& a) { *a.At<uint64_t>("STRT", 3) = 7; }, {}, peaksDiffer},
      {"runs not of whole peaks", [](Arrays& a) { a.byTag[ArrayTag("RUNS")].bytes.resize(38); }, {}, peaksDiffer},
      {"posting of no spectrum", [](Arrays& a) { *a.At<uint32_t>("PSPE", 0) = 3; }, {},
       "presearch list names a spectrum out of range"},
      {"MW of another count", [](Arrays& a) { a.byTag[ArrayTag("NMW ")].bytes.resize(8); }, {},
       "per-spectrum arrays do not match"},
      {"element size differs", [](Arrays& a) { a.byTag[ArrayTag("RUNS")].elementSize = 4; }, {}, missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arrays arrays;
    built->Export(arrays);
    if (c.change) c.change(arrays);
    std::string why;
    EXPECT_EQ(SearchIndex::Import(arrays, c.options, &why), nullptr);
    EXPECT_EQ(why, c.reason);
  }
  Arrays arrays;
  built->Export(arrays);
  const auto back = SearchIndex::Import(arrays);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->spectrumCount(), 3u);
  for (size_t s = 0; s < 3; ++s) {
    ASSERT_EQ(back->peakCount(s), built->peakCount(s));
    EXPECT_EQ(back->nominalMw(s), built->nominalMw(s));
    for (size_t p = 0; p < built->peakCount(s); ++p) {
      EXPECT_EQ(back->spectrum(s).mz[p], built->spectrum(s).mz[p]);
      EXPECT_EQ(back->spectrum(s).weight[p], built->spectrum(s).weight[p]);
      EXPECT_EQ(back->spectrum(s).relative[p], built->spectrum(s).relative[p]);
    }
  }
  EXPECT_EQ(back->spectraWithMw(182), std::vector<uint32_t>{2});
  for (uint16_t m : {43, 105}) {
    const auto a = built->postings(m), b = back->postings(m);
    ASSERT_EQ(a.size, b.size);
    ASSERT_GT(a.size, 0u);
    for (size_t p = 0; p < a.size; ++p) {
      EXPECT_EQ(a.spectra[p], b.spectra[p]);
      EXPECT_EQ(a.weights[p], b.weights[p]);
    }
  }
}

// Taken back copied and in place alike; every table the searches index by is checked, the
// keys' order (which only the answers depend on) is not.
TEST(IndexArrays, TandemIndexComesBackWholeAndRefusesArraysThatDoNotFit) {
  const auto built = SmallTandemIndex();
  ASSERT_TRUE(built);
  TandemPreparation other = DefaultTandemPreparation();
  other.noiseFloor += 0.01;
  struct Case {
    const char* what;
    std::function<void(Arrays&)> change;
    TandemPreparation how;
  };
  const Case cases[] = {
      {"other preparation", nullptr, other},
      {"array missing", [](Arrays& a) { a.byTag.erase(ArrayTag("FLSS")); }, DefaultTandemPreparation()},
      {"fragment of no spectrum", [](Arrays& a) { *a.At<uint16_t>("FMZS", 0) = 9; }, DefaultTandemPreparation()},
      {"segments past the fragments", [](Arrays& a) { *a.At<uint64_t>("FLSG", 1) = 1000; }, DefaultTandemPreparation()},
      {"precursor order of no spectrum", [](Arrays& a) { *a.At<uint32_t>("BYPR", 0) = 1; }, DefaultTandemPreparation()},
      {"peak offsets past the peaks", [](Arrays& a) { *a.At<uint64_t>("STRT", 3) = 99; }, DefaultTandemPreparation()},
      {"buckets past a segment's end", [](Arrays& a) { *a.Last<uint32_t>("FMZB") += 1; }, DefaultTandemPreparation()},
      {"buckets falling", [](Arrays& a) { *a.At<uint32_t>("FLSB", 0) = 1000; }, DefaultTandemPreparation()},
      {"bucket count of another table", [](Arrays& a) { *a.At<double>("FMZL", 2) -= 1; }, DefaultTandemPreparation()},
      {"bucket count out of range", [](Arrays& a) { *a.At<double>("FLSL", 2) = 1e12; }, DefaultTandemPreparation()},
  };
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "copied");
    const auto exported = [&] {
      Arrays arrays;
      built->Export(arrays);
      if (inPlace) arrays.keeper = std::make_shared<const int>(0);
      return arrays;
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Arrays arrays = exported();
      if (c.change) c.change(arrays);
      std::string why;
      EXPECT_EQ(TandemIndex::Import(arrays, c.how, &why), nullptr);
      EXPECT_FALSE(why.empty());
    }
    Arrays arrays = exported();
    const auto back = TandemIndex::Import(arrays);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    for (size_t s = 0; s < 3; ++s) {
      EXPECT_EQ(back->precursor(s), built->precursor(s));
      EXPECT_EQ(back->polarity(s), built->polarity(s));
      ASSERT_EQ(back->peaks(s).size, built->peaks(s).size);
      for (size_t p = 0; p < built->peaks(s).size; ++p) EXPECT_EQ(back->peaks(s).weight[p], built->peaks(s).weight[p]);
    }
    EXPECT_EQ(back->ByPrecursor(195.08, 195.09).size(), 1u);
    for (const bool loss : {false, true}) {
      const TandemIndex::Fragments& a = loss ? back->byLoss() : back->byMz();
      const TandemIndex::Fragments& b = loss ? built->byLoss() : built->byMz();
      EXPECT_EQ(a.key, b.key);
      EXPECT_EQ(a.spectrum, b.spectrum);
      EXPECT_EQ(a.weight, b.weight);
      EXPECT_EQ(a.bucketStart, b.bucketStart);
      EXPECT_EQ(a.buckets, b.buckets);
    }
    // In place: the index reads the source's own bytes and holds what keeps them.
    const bool viewsSource = back->byMz().key.data() == static_cast<const void*>(arrays.At<float>("FMZK", 0));
    EXPECT_EQ(viewsSource, inPlace);
    EXPECT_EQ(arrays.keeper.use_count(), inPlace ? 2 : 0);

    // Arrays from before the bucket tables were kept: the tables are made from the keys.
    Arrays older = exported();
    for (const uint32_t tag : {ArrayTag("FMZB"), ArrayTag("FMZL"), ArrayTag("FLSB"), ArrayTag("FLSL")})
      older.byTag.erase(tag);
    const auto fromOlder = TandemIndex::Import(older);
    ASSERT_TRUE(fromOlder);
    EXPECT_EQ(fromOlder->byMz().bucketStart, built->byMz().bucketStart);
    EXPECT_EQ(fromOlder->byLoss().bucketStart, built->byLoss().bucketStart);

    // Keys out of order and weights that are no numbers are taken; the searches over them
    // stay inside the arrays (the sanitizer builds check that), answer, and list no score
    // that is not a number.
    Arrays disordered = exported();
    *disordered.At<float>("FMZK", 0) = 1e6f;
    *disordered.Last<float>("FLSK") = -5.0f;
    *disordered.At<float>("WGHT", 0) = std::numeric_limits<float>::infinity();
    *disordered.At<float>("WGHT", 1) = std::numeric_limits<float>::quiet_NaN();
    *disordered.At<double>("PREC", 1) = std::numeric_limits<double>::quiet_NaN();
    const auto odd = TandemIndex::Import(disordered);
    ASSERT_TRUE(odd);
    const TandemIndex* indexes[] = {odd.get()};
    for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kHybrid, TandemKind::kNeutralLoss}) {
      TandemRequest request;
      request.kind = kind;
      request.precursor.value = 0;
      const SearchOutcome outcome = SearchTandem(indexes, {195.0877, 1, {{138.0662, 100}, {110.0713, 40}}}, request);
      EXPECT_EQ(outcome.status, SearchStatus::kOk);
      for (const SearchHit& hit : outcome.hits) EXPECT_FALSE(std::isnan(hit.dot)) << "spectrum " << hit.spectrum;
    }
  }
}

// A spectrum's stored weights and relative abundances do not depend on the spectra indexed
// before it, nor on the order of its peaks: the same peaks under another base peak get other
// weights, under the same base peak the same ones.
TEST(IndexArrays, ASpectrumsWeightsAreTheSameIndexedAloneOrAmongOthers) {
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> spectra = {
      {{41, 999}, {43, 250}, {57, 120}, {71, 7}},
      {{41, 500}, {43, 250}, {57, 120}, {71, 7}},
      {{41, 999}, {43, 250}, {57, 120}, {71, 7}},
      {{39, 1000}, {43, 250}, {57, 1024}, {71, 1023}},
      {{57, 120}, {41, 999}, {71, 7}, {43, 250}},  // the first, out of m/z order
  };
  auto build = [](const std::vector<std::vector<std::pair<int32_t, int32_t>>>& list) {
    std::vector<uint64_t> start = {0};
    std::vector<int32_t> mz, ab;
    for (const auto& peaks : list) {
      for (const auto& [m, a] : peaks) {
        mz.push_back(m);
        ab.push_back(a);
      }
      start.push_back(mz.size());
    }
    LibraryArrays arrays;
    arrays.spectrumCount = list.size();
    arrays.peakStart = start.data();
    arrays.mz32 = mz.data();
    arrays.abundance32 = ab.data();
    return SearchIndex::Build(arrays);  // copies the arrays
  };
  auto weightsOf = [](const SearchIndex& index, size_t s) {
    const StoredSpectrum stored = index.spectrum(s);
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (size_t i = 0; i < stored.count; ++i) out.push_back({stored.weight[i], stored.relative[i]});
    return out;
  };
  const auto all = build(spectra);
  ASSERT_TRUE(all);
  for (size_t s = 0; s < spectra.size(); ++s) {
    const auto alone = build({spectra[s]});
    ASSERT_TRUE(alone);
    EXPECT_EQ(weightsOf(*all, s), weightsOf(*alone, 0)) << "spectrum " << s;
  }
  EXPECT_NE(weightsOf(*all, 0), weightsOf(*all, 1));
  EXPECT_EQ(weightsOf(*all, 0), weightsOf(*all, 2));
  EXPECT_EQ(weightsOf(*all, 0), weightsOf(*all, 4));
}

// A large library is indexed in parts on several threads: the index is the one a single
// thread makes, array for array; a build asked to stop on the way gives none.
TEST(IndexArrays, ALargeLibraryIndexedInPartsIsTheIndexOfOnePart) {
  const search_test::RealLibrary* real = search_test::MassbankLibrary();
  if (real == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: a library is indexed in one part";
  // Nine times MassBank's spectra: more than a library indexed in one part may hold.
  const size_t count = real->spectra.size(), slot = real->keys.size() / count;
  std::vector<uint64_t> start = {0};
  std::vector<int32_t> mz, abundance, mw;
  std::vector<char> keys;
  for (int copy = 0; copy < 9; ++copy) {
    mz.insert(mz.end(), real->mz.begin(), real->mz.end());
    abundance.insert(abundance.end(), real->abundance.begin(), real->abundance.end());
    mw.insert(mw.end(), real->mw.begin(), real->mw.end());
    keys.insert(keys.end(), real->keys.begin(), real->keys.end());
    const uint64_t base = start.back();
    for (size_t s = 1; s <= count; ++s) start.push_back(base + real->start[s]);
  }
  LibraryArrays arrays;
  arrays.spectrumCount = mw.size();
  arrays.peakStart = start.data();
  arrays.mz32 = mz.data();
  arrays.abundance32 = abundance.data();
  arrays.nominalMw = mw.data();
  arrays.inchiKeys = keys.data();
  arrays.inchiKeyStride = slot;
  const auto exported = [&arrays] {
    Arrays out;
    const auto index = SearchIndex::Build(arrays);
    EXPECT_TRUE(index);
    if (index) index->Export(out);
    return out;
  };
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; CPU_COUNT(&one) == 0; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const Arrays onePart = exported();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  const Arrays inParts = exported();
  ASSERT_FALSE(onePart.byTag.empty());
  EXPECT_TRUE(inParts.byTag == onePart.byTag);

  int reports = 0;
  EXPECT_EQ(SearchIndex::Build(arrays, {}, [&reports](int) { return ++reports == 3; }), nullptr);
  EXPECT_EQ(reports, 3);
}

// A large tandem index is laid out and gets its two fragment indexes on two threads: the
// index one thread makes, array for array.
TEST(IndexArrays, ALargeTandemIndexFinishedOnTwoThreadsIsTheIndexOfOne) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: an index is finished on one thread";
  // Four blocks of spectra and a part of a fifth, of both polarities, some without a
  // precursor; a few peaks each.
  const size_t count = 4 * TandemIndex::kBlockSpectra + 1234;
  const auto exported = [count] {
    Arrays out;
    const auto index = TandemIndex::Build(count, [](size_t s, TandemSpectrumIn& in) {
      const double base = 100 + static_cast<double>(s % 997) * 0.37;
      in.precursor = s % 11 == 0 ? 0 : base + 18.0106;
      in.polarity = s % 3 == 0 ? -1 : 1;
      in.peaks = {{base - 17.0265, 100}, {base - 44.0262 + static_cast<double>(s % 7) * 0.01, 35}, {41.0386, 12}};
    });
    EXPECT_TRUE(index);
    if (index) index->Export(out);
    return out;
  };
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; CPU_COUNT(&one) == 0; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const Arrays oneThread = exported();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  const Arrays twoThreads = exported();
  ASSERT_FALSE(oneThread.byTag.empty());
  EXPECT_TRUE(twoThreads.byTag == oneThread.byTag);
}

// Every hit of each kind of search for each query: search, query, spectrum, match and cosine.
std::vector<std::tuple<int, size_t, uint32_t, int32_t, float>> TandemHitsOf(
    const TandemIndex& index, const std::vector<TandemSpectrumIn>& queries) {
  std::vector<std::tuple<int, size_t, uint32_t, int32_t, float>> hits;
  const TandemIndex* indexes[] = {&index};
  const std::pair<TandemKind, double> searches[] = {{TandemKind::kIdentity, 0.01},
                                                    {TandemKind::kIdentity, 0},
                                                    {TandemKind::kHybrid, 0},
                                                    {TandemKind::kNeutralLoss, 0}};
  for (const auto& [kind, window] : searches) {
    TandemRequest request;
    request.kind = kind;
    request.precursor.value = window;
    for (size_t q = 0; q < queries.size(); ++q) {
      for (const SearchHit& hit : SearchTandem(indexes, queries[q], request).hits)
        hits.emplace_back(static_cast<int>(kind), q, hit.spectrum, hit.match, hit.dot);
    }
  }
  return hits;
}

// A large tandem index read in place is copied into memory of its own, which then answers
// in its place, the same hits, and the file is let go; below the size it stays in place.
TEST(IndexArrays, ATandemIndexReadInPlaceIsCopiedIntoMemoryFromTheGivenFileSize) {
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  const std::vector<TandemSpectrumIn> spectra = search_test::MassBankTandemSpectra(msms, 2000, 1);
  ASSERT_EQ(spectra.size(), 2000u);
  std::unique_ptr<TandemIndex> built =
      TandemIndex::Build(spectra.size(), [&](size_t i, TandemSpectrumIn& in) { in = spectra[i]; });
  ASSERT_TRUE(built);
  Arrays arrays;
  built->Export(arrays);
  arrays.keeper = std::make_shared<const int>(0);
  std::vector<TandemSpectrumIn> queries;
  for (size_t s = 3; s < spectra.size(); s += 397) queries.push_back(spectra[s]);

  struct Case {
    const char* what;
    uint64_t fileBytes, copiedFrom;
    bool copied;
  };
  for (const Case& c : {Case{"at the size", 1000, 1000, true}, Case{"below it", 999, 1000, false}}) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TandemIndex> inPlace = TandemIndex::Import(arrays);
    ASSERT_TRUE(inPlace && inPlace->readInPlace());
    const TandemIndex* read = inPlace.get();
    const auto expected = TandemHitsOf(*read, queries);
    ASSERT_GT(expected.size(), queries.size() * 4);
    KeptTandemIndex kept(std::move(inPlace), c.fileBytes, c.copiedFrom);
    const TandemIndex* after = kept.AfterCopy();
    ASSERT_TRUE(after);
    EXPECT_EQ(after != read, c.copied);
    EXPECT_EQ(after->readInPlace(), !c.copied);
    EXPECT_EQ(arrays.keeper.use_count(), c.copied ? 1 : 2);
    EXPECT_EQ(kept.Current(), after);
    EXPECT_EQ(TandemHitsOf(*after, queries), expected);
    Arrays again;
    after->Export(again);
    EXPECT_TRUE(again.byTag == arrays.byTag);
  }
  // An index of its own (built, or copied from its source) stays whatever the size.
  const TandemIndex* own = built.get();
  KeptTandemIndex kept(std::move(built), 1000, 0);
  EXPECT_EQ(kept.AfterCopy(), own);
  EXPECT_EQ(kept.Current(), own);
}

// A copy under way gives up when asked between its chunks, and closing the kept index while
// it copies stops the copy and lets go of the file; a stopped copy keeps the index read in
// place.
TEST(IndexArrays, ACopyOfATandemIndexStopsWhenAskedAndClosingLetsGoOfTheFile) {
  const auto built = SmallTandemIndex();
  ASSERT_TRUE(built);
  Arrays arrays;
  built->Export(arrays);
  arrays.keeper = std::make_shared<const int>(0);
  const auto inPlace = TandemIndex::Import(arrays);
  ASSERT_TRUE(inPlace);

  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(inPlace->CopiedIntoMemory(stopped.get_token()), nullptr);
  IndexArray<float> to(3, 1.5f);
  const std::vector<float> from(10, 2.0f);
  EXPECT_FALSE(CopyIntoHugePages(std::span<const float>(from), to, stopped.get_token()));
  EXPECT_EQ(to, IndexArray<float>(3, 1.5f));
  EXPECT_TRUE(CopyIntoHugePages(std::span<const float>(from), to, std::stop_source().get_token()));
  EXPECT_EQ(to, IndexArray<float>(from.begin(), from.end()));

  for (int round = 0; round < 20; ++round) {
    {
      KeptTandemIndex kept(TandemIndex::Import(arrays), 1, 0);
      if (round % 2 == 1) {
        EXPECT_NE(kept.Current(), nullptr);
      }
    }
    EXPECT_EQ(arrays.keeper.use_count(), 2) << "round " << round;  // `inPlace` alone holds it
  }
}

}  // namespace
}  // namespace tolvan32::search
