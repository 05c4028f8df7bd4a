// A library search result on the real engine, through the hit list to its file, result
// block and history: the hits are read back from a user library of public EI spectra.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/testing/engine_test_library.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/search_windows/engine_hit_list_services.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/search_windows/search_history.h"
#include "tolvan/search_windows/tests/fake_hit_services.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

namespace {

// Has to stay above 40, the highest record index that the test below uses as a stored hit.
constexpr size_t kHitListLibrarySize = 60;

// Gives each test an open engine and a user library holding the first records of the EI file,
// listed at index 0 of the library list. Members are destroyed in reverse order, so the scoped
// sink goes before the sink it refers to, and the temporary folder outlives everything that works
// in it.
class EngineHitList : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MASSBANK_SPECTRA();
    request = MakeEngineRequest();
    SetRequestText(*request, "8192");
    ASSERT_EQ(CallEngine(*request, ENGINE_OPEN), 0);
    // Set only once the engine has opened. GoogleTest runs TearDown even when SetUp skips or fails
    // an assertion, and on a skip the request is still null, so TearDown needs this flag to know
    // whether there is anything to close.
    opened = true;

    const std::filesystem::path folder = dir / "userlib";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(CreateAndRegisterUserLibrary(*request, folder, dir.path()));
    for (size_t i = 0; i < kHitListLibrarySize; ++i) {
      EngineRecordHolder record(kStringListBufferSize);
      ASSERT_EQ(SpectrumToEngineRecord(Ei(i), record.record()), kSpectrumRecordOk);
      // The same request serves every pass, so it is cleared before each add to keep fields of the
      // previous call out of the next one.
      ClearEngineRequest(*request);
      ASSERT_TRUE(EngineAddSpectrum(*request, 0, kSelectionKindUser, record.record(), 3)) << i;
    }
    ClearEngineRequest(*request);

    libraries.AddLibrary(folder.string(), "userlib", kLibraryKindUser);
    libraries.record(0).SetPosition(kSearchLibrarySpectrum, 1);
  }
  void TearDown() override {
    if (!opened) return;
    ClearEngineRequest(*request);
    CallEngine(*request, ENGINE_CLOSE);
  }

  testing_support::TempDir dir;
  EngineRequestPtr request;
  bool opened = false;
  LibraryList libraries;
  SearchOptions options;
  RiSearchOptions ri;
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
};

// Takes one list through three forms: rows in memory, the text block, and the file found again
// through the history. The text block written at the start is the reference for the list read back
// at the end.
TEST_F(EngineHitList, SearchResultBecomesHitListFileResultBlockAndHistoryEntry) {
  const size_t queryRecord = 17;
  // The result keeps only a pointer to this reference, so it is declared first and outlives the
  // result.
  const SpectrumRef query = NewSpectrumCopy(Ei(queryRecord));
  // The result a library search hands over: three stored spectra with their scores.
  auto result = std::make_unique<SearchResult>();
  result->searchType = kSearchLibrarySpectrum;
  result->title = Ei(queryRecord).Name;
  result->query = &query;
  result->searchOptions = &options;
  result->riOptions = &ri;
  result->total = 3;
  result->hitScores = std::make_unique<std::vector<HitScores>>();
  result->scoreColumns = std::make_unique<std::vector<ScoreColumn>>();
  // Each pair is a record index and its match score, and the hit and its scores are pushed in the
  // same pass because the two vectors run in parallel. Record 17 gets match 998, reverse match 988
  // and probability 5000, which is in hundredths of a percent, so 50%.
  for (const auto& [record, match] : {std::pair<size_t, int32_t>{queryRecord, 998}, {4, 640}, {40, 512}}) {
    // The library index is left at its default, which has to resolve to the only library listed,
    // since the block below must name userlib.
    SpectrumLocator hit;
    hit.id = Ei(record).IdNumber;  // records were added in file order
    result->hits.push_back(hit);
    result->hitScores->push_back({match, match - 10, 5000, 0, {}});
  }

  EngineHitListServices services(libraries, ri, dir.path());
  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(*result, services);
  ASSERT_GT(list.rows, 0);
  // The list takes its total from the library, 60 spectra, and not from the 3 set in the search
  // result.
  EXPECT_EQ(list.total, static_cast<int32_t>(kHitListLibrarySize));
  const HitRecord& best = *list.hits[0];
  EXPECT_EQ(best.compounds[0].name, Ei(queryRecord).Name);
  EXPECT_EQ(best.compounds[0].formula, Ei(queryRecord).Formula);
  EXPECT_GE(best.match, 900);

  // The result block names the query and, in the first hit line, the spectrum found.
  std::string block;
  ASSERT_TRUE(list.WriteResult(block, false, services));
  // Searching backwards from position 0 can match only at the start of the block, so this is a
  // prefix test.
  EXPECT_EQ(block.rfind("Unknown: " + Ei(queryRecord).Name, 0), 0u) << block;
  const std::string firstHit = "Hit 1  : <<" + Ei(queryRecord).Name + ">>;<<" + Ei(queryRecord).Formula + ">>; MF: ";
  EXPECT_NE(block.find(firstHit), std::string::npos) << block;
  EXPECT_NE(block.find("Lib: <<userlib>>; Id: " + std::to_string(Ei(queryRecord).IdNumber) + ".\r\n"),
            std::string::npos)
      << block;

  // The hit-list file and the history entry that names it.
  const std::string name = NewHitListFileName(dir.path());
  ASSERT_TRUE(WriteHitListFile(list, dir.path(), name, services));
  SearchHistory history(dir.path(), kLibraryHistoryFile);
  ASSERT_TRUE(history.Add(name, result->title));

  // A second history object has none of the first one's entries in memory, so what it shows after
  // loading must have come from disk.
  SearchHistory reloaded(dir.path(), kLibraryHistoryFile);
  reloaded.Load();
  ASSERT_EQ(reloaded.entries().size(), 1u);
  CHitsCB back(kSearchLibrarySpectrum);
  ASSERT_TRUE(ReadHitListFile(back, dir / reloaded.entries()[0].fileName, false, services));
  // The sink has been installed since the fixture was constructed, so this covers the setup and
  // the writing as well as the reading.
  EXPECT_TRUE(sink.messages.empty());
  ASSERT_EQ(back.hits.size(), list.hits.size());
  for (size_t i = 0; i < list.hits.size(); ++i) {
    EXPECT_TRUE(SameSpectrum(back.hits[i]->locators[0], list.hits[i]->locators[0])) << i;
    EXPECT_EQ(back.hits[i]->match, list.hits[i]->match) << i;
  }
  EXPECT_EQ(back.query->Name, Ei(queryRecord).Name);
  std::string again;
  ASSERT_TRUE(back.WriteResult(again, false, services));
  // Equal text covers what the loop above leaves out, such as names, formulas and library names of
  // the hits.
  EXPECT_EQ(again, block);
}

}  // namespace

// A hit of the replicate library: its replicates include the main library's spectrum of its
// registry number, read from the real engine as the hit list reads its hits.
TEST(EngineHitListServicesTest, AReplicateHitListsTheMainSpectrumOfItsRegistryNumber) {
  const auto msp = testing_support::MassbankFile("ei.msp");
  if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  std::vector<tolvan32::StoredSpectrum> sample = tolvan32::testing::ReadMspSample(*msp, 12);
  ASSERT_EQ(sample.size(), 12u);
  // The ten main spectra get numbers 500 to 509. Index 3 gets 503 and, being the fourth record
  // written, is spectrum 4 of the main library.
  for (size_t i = 0; i < 10; ++i) sample[i].registryNumber = 500 + static_cast<int32_t>(i);
  sample[10].registryNumber = 503;  // another compound's spectrum given that number
  // Outside 500 to 509, so this replicate has no partner in the main library.
  sample[11].registryNumber = 9999;
  testing_support::TempDir dir;
  // The range is half open: 0 to 10 goes to the main library, 10 to 12 to the replicate one. A
  // failed assertion leaves only the lambda, so the calls are wrapped to make it stop the test
  // too.
  const auto build = [&](const std::string& name, tolvan32::LibraryKind kind, size_t from, size_t to) {
    ASSERT_TRUE(WriteTestLibrary(dir / name, kind, {sample.begin() + static_cast<std::ptrdiff_t>(from),
                                                    sample.begin() + static_cast<std::ptrdiff_t>(to)}));
  };
  ASSERT_NO_FATAL_FAILURE(build("baseref", tolvan32::LibraryKind::kMain, 0, 10));
  ASSERT_NO_FATAL_FAILURE(build("twinref", tolvan32::LibraryKind::kReplicate, 10, 12));
  EngineRequestPtr request = MakeEngineRequest();
  SetRequestText(*request, "8192");
  ASSERT_EQ(CallEngine(*request, ENGINE_OPEN), 0);
  LibraryList libraries;
  libraries.AddLibrary((dir / "baseref").string(), "baseref", kLibraryKindMain);
  libraries.AddLibrary((dir / "twinref").string(), "twinref", kLibraryKindReplicate);
  {
    // The texts have to live until both registration calls are done. The selection's pointers are
    // then set to null before the block ends and the texts are destroyed, so later calls find no
    // dangling pointers there.
    ClearEngineRequest(*request);
    const RegistrationTexts texts = libraries.FillRegistrationRequest(request->selection, dir.path());
    ASSERT_EQ(CallEngine(*request, ENGINE_REGISTER_LIBRARIES), 0);
    CallEngine(*request, ENGINE_END_REGISTRATION);
    request->selection.paths = nullptr;
    request->selection.extra = nullptr;
  }
  RiSearchOptions ri;
  EngineHitListServices services(libraries, ri, dir.path());
  SearchResult result;
  result.searchType = kSearchCas;
  // The first number is the spectrum id and the third the library index: the replicate with 503,
  // the replicate with 9999, and main spectrum 4, which shares 503 with the first.
  result.hits = {SpectrumLocator{1, 0, 1, {0, 0}}, SpectrumLocator{2, 0, 1, {0, 0}}, SpectrumLocator{4, 0, 0, {0, 0}}};
  CHitsCB list(0);
  list.SetFromSearchResult(result, services);
  ASSERT_EQ(list.hits.size(), 3u);
  const auto listed = [](const HitRecord& hit, int32_t id, int8_t library) {
    return std::any_of(hit.locators.begin(), hit.locators.end(),
                       [&](const SpectrumLocator& l) { return l.id == id && l.library == library; });
  };
  EXPECT_TRUE(listed(*list.hits[0], 4, 0)) << "registry number 503 is spectrum 4 of the main library";
  EXPECT_FALSE(listed(*list.hits[1], 4, 0));
  for (const SpectrumLocator& l : list.hits[1]->locators) EXPECT_NE(l.library, 0) << "9999 is in no main spectrum";
  EXPECT_FALSE(listed(*list.hits[2], 1, 1)) << "a main spectrum does not list the replicate";
  ClearEngineRequest(*request);
  CallEngine(*request, ENGINE_CLOSE);
}

// Spectra held only in memory come from the connection's map, under their source.
TEST(EngineHitListServicesTest, MemorySpectraAreReadFromTheConnection) {
  REQUIRE_MASSBANK_SPECTRA();
  SearchContext context;
  SpectrumRef pasted = NewSpectrumCopy(Ei(8));
  const int32_t id = context.memorySpectra.Add(pasted, kLocatorEdited);
  std::unique_ptr<EngineHitListServices> services = MakeHitListServices(context);

  SearchResult result;
  result.searchType = kSearchCas;
  SpectrumLocator memory;
  memory.id = id;
  memory.library = kLocatorEdited;
  // Same id under another source. It must not be found, which shows that the source is part of the
  // key.
  SpectrumLocator wrongSource = memory;
  wrongSource.library = kLocatorImported;
  result.hits = {memory, wrongSource};
  CHitsCB list(0);
  list.SetFromSearchResult(result, *services);
  // A hit whose spectrum can't be read is left out of the list instead of appearing as an empty
  // row.
  ASSERT_EQ(list.hits.size(), 1u);
  EXPECT_EQ(list.hits[0]->compounds[0].name, Ei(8).Name);
  EXPECT_EQ(list.GetCellText(0, 2, true, false, context.libraries), "Spec. Edit");
}

}  // namespace tolvan
