// What the engine keeps between calls (Engine::Kept) lets go of a library when the library
// closes: the library object goes and none of its files stays mapped.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

// The lines of this process's memory map that name a file under `folder`.
std::vector<std::string> MappedFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  const std::string prefix = folder.string() + "/";
  for (std::string line; std::getline(maps, line);)
    if (line.find(prefix) != std::string::npos) found.push_back(line);
  return found;
}

class KeptStateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    spectra_ = Sample(60);
    if (spectra_.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    main_ = BuildLibrary("main", LibraryKind::kMain, spectra_);
    other_ = BuildLibrary("other", LibraryKind::kUser, {spectra_.begin(), spectra_.begin() + 5});
  }

  // A library search of spectrum 3 in the library at `position`: the engine keeps the first pass.
  void SearchIn(int position, uint8_t kind) {
    Record query;
    FillRecord(spectra_[3], query);
    std::vector<EngineHit> hits(100);
    std::vector<int32_t> match(100), probability(100), reverse(100);
    Request r(ENGINE_SEARCH_SPECTRUM);
    r.At(position, kind);
    r.r.record = query.rec.get();
    r.r.searchType = 1;
    r.r.minAbundance = 1;
    r.r.hits = hits.data();
    r.r.hitCapacity = r.r.maxHits = 100;
    r.r.values1 = match.data();
    r.r.values2 = probability.data();
    r.r.values3 = reverse.data();
    ASSERT_EQ(r.Call(), kEngineOk);
    ASSERT_GT(Val(r.r.hitCount), 0);
  }

  // One page of the names list of the library at `position`.
  void NamesPageOf(int position, uint8_t kind) {
    constexpr int kSlotSize = 80, kPage = 10;
    std::vector<char> names(kSlotSize * kPage);
    Request r(ENGINE_NAMES_PAGE_FROM_TEXT);
    r.At(position, kind);
    r.r.slotSize = kSlotSize;
    r.r.maxHits = kPage;
    r.r.textBuffer = names.data();
    ASSERT_EQ(r.Call(), kEngineOk);
    ASSERT_GT(Val(r.r.hitCount), 0);
  }

  std::weak_ptr<Library> LibraryAt(int position) {
    std::shared_ptr<Library> library;
    EXPECT_EQ(Engine::Instance().Library(position, &library), kEngineOk);
    return library;
  }

  std::vector<StoredSpectrum> spectra_;
  std::filesystem::path main_, other_;
};

// Every holder is filled from the main library, then the engine closes.
TEST_F(KeptStateTest, ClosingTheEngineReleasesEveryLibraryAndItsFiles) {
  ASSERT_EQ(Register({main_}), kEngineOk);
  SearchIn(0, kSelectionKindMain);
  NamesPageOf(0, kSelectionKindMain);

  Request peaks(ENGINE_ANYPEAKS_BEGIN);  // left open, as a client that quits mid-query does
  peaks.At(0, kSelectionKindMain);
  ASSERT_EQ(peaks.Call(), kEngineOk);
  peaks.r.code = ENGINE_ANYPEAKS_ADD;
  peaks.r.rangeLow = spectra_[3].peaks.front().mz, peaks.r.rangeHigh = 1, peaks.r.peakValue = 100, peaks.r.peakKind = 'N';
  ASSERT_EQ(peaks.Call(), kEngineOk);
  EXPECT_GT(Val(peaks.r.combinedCount), 0);

  std::vector<EngineHit> listed(8);
  Request list(ENGINE_LIST_SEQUENTIAL);
  list.At(0, kSelectionKindMain);
  std::strcpy(list.r.text, "0");
  list.r.hits = listed.data();
  list.r.hitCapacity = 8;
  ASSERT_EQ(list.Call(), kEngineOk);

  std::vector<EngineHit> hits{{4, 0, 0}};
  std::vector<int32_t> match{990};
  EngineAnalysisResult analysis{};
  Request scores(ENGINE_SUBSTRUCTURE_SCORES);
  scores.r.hits = hits.data();
  scores.r.hitCount = 1;
  scores.r.values1 = match.data();
  scores.r.analysis = &analysis;
  EXPECT_EQ(scores.Call(), kEngineNotFound);  // a library without substructure files

  const Engine::Kept& kept = Engine::Instance().kept();
  const auto holders = [&kept] {
    return std::vector<std::pair<const char*, bool>>{
        {"search indexes", kept.searchIndexes != nullptr}, {"first pass", kept.firstPass != nullptr},
        {"names", kept.names != nullptr},                  {"names cursor", kept.namesCursor != nullptr},
        {"Any Peaks query", kept.anyPeaks != nullptr},     {"peak lists", kept.peakLists != nullptr},
        {"substructures", kept.substructures != nullptr},  {"listing cursors", !kept.listingCursors.empty()}};
  };
  for (const auto& [what, filled] : holders()) EXPECT_TRUE(filled) << what;
  const std::weak_ptr<Library> library = LibraryAt(0);
  ASSERT_FALSE(MappedFilesUnder(main_).empty());

  Request close(ENGINE_CLOSE);
  ASSERT_EQ(close.Call(), kEngineOk);
  EXPECT_TRUE(library.expired());
  EXPECT_EQ(MappedFilesUnder(main_), std::vector<std::string>{});
  for (const auto& [what, filled] : holders()) EXPECT_FALSE(filled) << what;

  // Opened again, the ended query is not there to add to.
  Request open(ENGINE_OPEN);
  std::strcpy(open.r.text, "8192");
  ASSERT_EQ(open.Call(), kEngineOk);
  ASSERT_EQ(Register({main_}), kEngineOk);
  peaks.r.code = ENGINE_ANYPEAKS_ADD;
  EXPECT_EQ(peaks.Call(), kEngineBadArgument);
}

// A library left out of a new registration is gone as soon as the next search and names
// page run on the libraries that replaced it.
TEST_F(KeptStateTest, ALibraryLeftOutOfARegistrationIsReleasedByTheNextCommands) {
  ASSERT_EQ(Register({main_}), kEngineOk);
  SearchIn(0, kSelectionKindMain);
  NamesPageOf(0, kSelectionKindMain);
  const std::weak_ptr<Library> library = LibraryAt(0);

  ASSERT_EQ(Register({other_}), kEngineOk);
  EXPECT_TRUE(library.expired());
  SearchIn(0, kSelectionKindUser);
  NamesPageOf(0, kSelectionKindUser);
  EXPECT_EQ(MappedFilesUnder(main_), std::vector<std::string>{});
  EXPECT_FALSE(MappedFilesUnder(other_).empty());
}

}  // namespace
}  // namespace tolvan32::testing
