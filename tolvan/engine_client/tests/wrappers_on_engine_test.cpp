// The command wrappers on the real engine: a user library filled from public EI spectra
// through the client's own conversions and wrappers, then counted and read back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <set>

#include "platform/testing/test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/testing/engine_test_library.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/recording_engine.h"

namespace tolvan {

namespace {

constexpr size_t kLibrarySize = 200;

// The first 14 characters of the spectrum's InChIKey: spectra of one compound share them.
std::string Skeleton(const Spectrum& s) {
  for (const std::string& field : s.ExtraFields) {
    if (ExtraFieldNumber(field) == kExtraFieldInChIKey) return std::string(ExtraFieldValue(field).substr(0, 14));
  }
  return {};
}

class WrappersOnEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    request = MakeEngineRequest();
    SetRequestText(*request, "8192");
    ASSERT_EQ(CallEngine(*request, ENGINE_OPEN), 0);
  }
  void TearDown() override {
    ClearEngineRequest(*request);
    CallEngine(*request, ENGINE_CLOSE);
  }

  // A new user library registered at position 0.
  void CreateAndRegister() {
    const std::filesystem::path folder = dir / "userlib";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(CreateAndRegisterUserLibrary(*request, folder, dir.path()));
  }

  // Stores spectra[0..n) in the registered user library (identifiers 1..n in that order).
  void Store(const std::vector<Spectrum>& spectra, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      EngineRecordHolder record(kStringListBufferSize);
      ASSERT_EQ(SpectrumToEngineRecord(spectra[i], record.record()), kSpectrumRecordOk);
      ClearEngineRequest(*request);
      ASSERT_TRUE(EngineAddSpectrum(*request, 0, kSelectionKindUser, record.record(), 3)) << i;
    }
  }

  testing_support::TempDir dir;
  EngineRequestPtr request;
};

}  // namespace

TEST_F(WrappersOnEngine, StoredSpectraAreCountedAndReadBack) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  ASSERT_GE(file.spectra.size(), kLibrarySize);
  CreateAndRegister();

  const auto start = std::chrono::steady_clock::now();
  Store(file.spectra, kLibrarySize);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("add_seconds", std::to_string(seconds));

  ClearEngineRequest(*request);
  int32_t low = 0, high = 0;
  EXPECT_EQ(GetLibraryCountAndIdRange(*request, 0, kSelectionKindUser, &low, &high),
            static_cast<int32_t>(kLibrarySize));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, static_cast<int32_t>(kLibrarySize));

  // Every tenth spectrum read back as a hit carries the name, formula and peaks stored.
  for (size_t i = 0; i < kLibrarySize; i += 10) {
    SpectrumLocator hit;
    hit.id = static_cast<int32_t>(i + 1);
    hit.library = 0;
    EngineRecordHolder record(kStringListBufferSize);
    ClearEngineRequest(*request);
    ASSERT_TRUE(EngineReadHit(*request, hit, record.record(), nullptr, false, nullptr)) << i;
    Spectrum back;
    SpectrumFromEngineRecord(back, record.record());
    EXPECT_EQ(Val(back.Name), Val(file.spectra[i].Name));
    EXPECT_EQ(Val(back.Formula), Val(file.spectra[i].Formula));
    EXPECT_EQ(back.Peaks.size(), file.spectra[i].Peaks.size());
  }

  // A spectrum position the engine does not know is refused, not read.
  ClearEngineRequest(*request);
  EngineRecordHolder record;
  SpectrumLocator missing;
  missing.id = 5;
  missing.library = 7;
  EXPECT_FALSE(EngineReadHit(*request, missing, record.record(), nullptr, false, nullptr));
}

// The library search from the runner down to the engine: a replicate spectrum of a compound
// finds that compound first. The library holds the first spectra of the public EI file; the
// queries are later spectra of compounds the library holds (same InChIKey skeleton).
TEST_F(WrappersOnEngine, ReplicateSpectraFindTheirCompound) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  constexpr size_t kLibrary = 400;
  constexpr size_t kQueries = 40;
  ASSERT_GE(file.spectra.size(), kLibrary);
  // Compound = InChIKey skeleton and formula (isotope-labelled forms share the skeleton but
  // not the spectrum).
  const auto compound = [](const Spectrum& s) { return Skeleton(s) + "/" + s.Formula; };
  std::set<std::string> held;
  for (size_t i = 0; i < kLibrary; ++i) {
    if (!Skeleton(file.spectra[i]).empty()) held.insert(compound(file.spectra[i]));
  }
  std::vector<size_t> queries;
  for (size_t i = kLibrary; i < file.spectra.size() && queries.size() < kQueries; ++i) {
    if (held.count(compound(file.spectra[i])) != 0 && file.spectra[i].Peaks.size() >= 5) queries.push_back(i);
  }
  ASSERT_EQ(queries.size(), kQueries);
  CreateAndRegister();
  Store(file.spectra, kLibrary);

  SearchOptions options;
  RiSearchOptions ri;
  SearchConstraints constraints;
  LibrarySearchSetup setup;
  setup.libraries = {{0, kSelectionKindUser}};
  setup.options = &options;
  setup.ri = &ri;
  setup.constraints = &constraints;
  // The rank of the query's compound among the hits (-1: not among them).
  const auto rankOf = [&](const SearchResult& result, const Spectrum& query) {
    for (size_t h = 0; h < result.hits.size(); ++h) {
      if (compound(file.spectra[result.hits[h].id - 1]) == compound(query)) return static_cast<int>(h);
    }
    return -1;
  };
  const auto search = [&](const Spectrum& spectrum) {
    const SpectrumRef query = NewSpectrumCopy(spectrum);
    std::unique_ptr<SearchResult> result = RunSpectrumSearch(setup, &query, 0, 0, 0);
    EXPECT_NE(result, nullptr) << spectrum.Name;
    if (result == nullptr) return result;
    EXPECT_EQ(result->searchType, kSearchLibrarySpectrum);
    EXPECT_EQ(result->title, spectrum.Name);
    EXPECT_EQ(result->hits.size(), result->hitScores->size());
    for (size_t h = 0; h < result->hits.size(); ++h) {
      EXPECT_GE(result->hits[h].id, 1);
      EXPECT_LE(result->hits[h].id, static_cast<int32_t>(kLibrary));
      EXPECT_EQ(result->hits[h].library, 0);
      EXPECT_LE((*result->hitScores)[h].match, 999);
      if (h > 0) {
        EXPECT_LE((*result->hitScores)[h].match, (*result->hitScores)[h - 1].match) << "best first";
      }
    }
    result->query = nullptr;  // the reference ends here
    return result;
  };

  // A spectrum of the library finds itself first, with an identity score.
  for (size_t i = 0; i < kLibrary; i += 40) {
    const auto result = search(file.spectra[i]);
    ASSERT_TRUE(result && !result->hits.empty()) << file.spectra[i].Name;
    // Itself, or a spectrum of the library with the very same peaks.
    const std::vector<SpectrumPeak>& found = file.spectra[result->hits[0].id - 1].Peaks;
    const std::vector<SpectrumPeak>& own = file.spectra[i].Peaks;
    EXPECT_TRUE(std::equal(found.begin(), found.end(), own.begin(), own.end(),
                           [](const SpectrumPeak& a, const SpectrumPeak& b) {
                             return a.mz == b.mz && a.abundance == b.abundance;
                           }))
        << file.spectra[i].Name;
    EXPECT_GE((*result->hitScores)[0].match, 990) << file.spectra[i].Name;
  }

  // Replicates: another contributor's spectrum of a library compound.
  size_t first = 0, topFive = 0;
  for (size_t q : queries) {
    const auto result = search(file.spectra[q]);
    ASSERT_NE(result, nullptr);
    const int rank = rankOf(*result, file.spectra[q]);
    first += rank == 0 ? 1 : 0;
    topFive += rank >= 0 && rank < 5 ? 1 : 0;
  }
  RecordProperty("replicates_first", std::to_string(first) + " of " + std::to_string(queries.size()));
  RecordProperty("replicates_top5", std::to_string(topFive) + " of " + std::to_string(queries.size()));
  EXPECT_GE(first * 2, queries.size()) << "found first";
  EXPECT_GE(topFive * 10, queries.size() * 8) << "found among the first five";
}

// Constraints made by the client's own conversion narrow the engine's hit lists: the library
// search through the runner (commands 16 and 20), and the MW search with command 19.
TEST_F(WrappersOnEngine, ConstraintsNarrowTheHitsTheEngineGives) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  ASSERT_GE(file.spectra.size(), kLibrarySize);
  CreateAndRegister();
  Store(file.spectra, kLibrarySize);
  const auto onlyChlorophenolElements = [](const Spectrum& s) {
    const std::set<std::string> allowed = {"C", "H", "O", "Cl"};
    for (size_t i = 0; i < s.Formula.size(); ++i) {
      if (!std::isupper(static_cast<unsigned char>(s.Formula[i]))) continue;
      std::string symbol(1, s.Formula[i]);
      if (i + 1 < s.Formula.size() && std::islower(static_cast<unsigned char>(s.Formula[i + 1]))) symbol += s.Formula[i + 1];
      if (allowed.count(symbol) == 0) return false;
    }
    return !s.Formula.empty();
  };

  SearchConstraints constraints;
  constraints.useInLibrarySearch = true;
  constraints.elementsPresentActive = true;
  constraints.elementsMode = 1;  // no element outside C, H, O, Cl
  constraints.elements = {"C", "H", "O", "Cl"};
  constraints.nameActive = true;
  constraints.nameFragment = "phenol";  // the library writes names in capitals
  SearchOptions options;
  RiSearchOptions ri;
  LibrarySearchSetup setup;
  setup.libraries = {{0, kSelectionKindUser}};
  setup.options = &options;
  setup.ri = &ri;
  setup.constraints = &constraints;
  const SpectrumRef query = NewSpectrumCopy(file.spectra[1]);  // 2,5-dichlorophenol
  std::unique_ptr<SearchResult> result = RunSpectrumSearch(setup, &query, 0, 0, 0);
  ASSERT_NE(result, nullptr);
  ASSERT_FALSE(result->hits.empty());
  EXPECT_EQ(result->hits[0].id, 2);
  for (const SpectrumLocator& hit : result->hits) {
    const Spectrum& s = file.spectra[static_cast<size_t>(hit.id - 1)];
    EXPECT_NE(s.Name.find("PHENOL"), std::string::npos) << s.Name;
    EXPECT_TRUE(onlyChlorophenolElements(s)) << s.Formula;
  }
  result->query = nullptr;

  // The MW search: every spectrum of that MW, then command 19 keeps those that pass.
  constraints.nameFragment = "2,6-dichloro";
  EngineConstraintBlock block;
  ConstraintsToEngineBlock(kSearchNominalMw, constraints, block, {});
  std::vector<SpectrumLocator> all, narrowed;
  ClearEngineRequest(*request);
  FillLibrarySelection(*request, setup.libraries);
  ASSERT_TRUE(EngineSearchMW(*request, 162, nullptr, all));
  ClearEngineRequest(*request);
  FillLibrarySelection(*request, setup.libraries);
  ASSERT_TRUE(EngineSearchMW(*request, 162, &block, narrowed));
  std::vector<SpectrumLocator> expected;
  for (const SpectrumLocator& hit : all) {
    const Spectrum& s = file.spectra[static_cast<size_t>(hit.id - 1)];
    if (s.Name.find("2,6-DICHLORO") != std::string::npos && onlyChlorophenolElements(s)) expected.push_back(hit);
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), all.size());
  ASSERT_EQ(narrowed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(narrowed[i].id, expected[i].id);
}

// Two spectra compared through the runner's comparison on the engine: the same spectrum
// matches itself, a different compound matches worse.
TEST_F(WrappersOnEngine, ComparisonOfTwoSpectra) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  ASSERT_GE(file.spectra.size(), 2u);
  SearchOptions options;
  RiSearchOptions ri;
  LibrarySearchSetup setup;
  setup.options = &options;
  setup.ri = &ri;
  const SpectrumRef a = NewSpectrumCopy(file.spectra[0]);
  const SpectrumRef b = NewSpectrumCopy(file.spectra[1]);
  int32_t same = 0, sameReverse = 0, other = 0, otherReverse = 0;
  std::vector<PeakExplanation> explanations;
  CompareSpectra(setup, a, a, same, sameReverse, explanations);
  EXPECT_GE(same, 990);
  EXPECT_GE(sameReverse, 990);
  EXPECT_TRUE(explanations.empty());  // the identity search explains nothing
  CompareSpectra(setup, a, b, other, otherReverse, explanations);
  EXPECT_LT(other, same);
  EXPECT_LT(otherReverse, sameReverse);
}

}  // namespace tolvan
