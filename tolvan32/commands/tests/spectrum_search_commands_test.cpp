/*
 * Tests spectrum comparison and library search both in their parts and as whole commands sent
 * through EngineCall. The first tests fill a bare request block and check how it becomes search
 * options, how scores and peak explanations come back, and how an outcome is written into the
 * caller's arrays. The later ones search two user libraries built from one sample, so a spectrum's
 * place in the sample tells which library and identifier a hit must have. Output memory is often
 * filled with marker values first, which shows what a command left alone. Tests that need the
 * sample skip or fail when it is missing.
 */
#include "tolvan32/commands/search_request.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/peak_explanation_block.h"
#include "platform/testing/test_support.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/search/spectrum_compare.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32 {
namespace {

// A request block wired to two zeroed records and two score fields, which start at -1 to show
// whether a command wrote them. The request points into this object, so it must stay where it was
// built and outlive the call.
struct Blocks {
  EngineRequest request{};
  std::unique_ptr<EngineSpectrumRecord> a = std::make_unique<EngineSpectrumRecord>();
  std::unique_ptr<EngineSpectrumRecord> b = std::make_unique<EngineSpectrumRecord>();
  int32_t match = -1, reverse = -1;
  Blocks() {
    std::memset(&request, 0, sizeof request);
    std::memset(a.get(), 0, sizeof *a);
    std::memset(b.get(), 0, sizeof *b);
    request.searchType = 1;
    request.minAbundance = 1;
    request.record = a.get();
    request.record2 = b.get();
    request.values1 = &match;
    request.values3 = &reverse;
    // Marks the progress range as not given. After the memset both ends would be 0, which is a
    // value and not the absence of one.
    request.progressFrom = request.progressTo = kProgressNotSet;
  }
};

// The query of a stored spectrum, as the search API takes it.
struct StoredQuery {
  std::vector<int32_t> mz, abundance;
  explicit StoredQuery(const StoredSpectrum& s) {
    for (const auto& p : s.peaks) {
      mz.push_back(p.mz);
      abundance.push_back(p.abundance);
    }
  }
  search::QuerySpectrum query() const {
    search::QuerySpectrum q;
    q.mz = mz;
    q.abundance = abundance;
    return q;
  }
};

// The commands run on an open engine.
using SearchCommands = testing::EngineTest;

// Puts the command code both in the block and in the argument, so that the two agree.
int32_t Call(EngineRequest& r, int32_t code) {
  r.code = code;
  return EngineCall(&r, code);
}

TEST_F(SearchCommands, SetUpNamesTheExtraColumnsOfTheEiTypes) {
  for (int32_t type : {0, 1, 2, 5}) {
    Blocks blk;
    blk.request.searchType = type;
    // Filled with a letter so that the empty names expected for the unused columns must come from
    // the command and not from a cleared block.
    std::memset(blk.request.extraColumnNames, 'x', sizeof blk.request.extraColumnNames);
    ASSERT_EQ(Call(blk.request, ENGINE_SEARCH_SPECTRUM_SETUP), kEngineOk);
    EXPECT_STREQ(blk.request.extraColumnNames[0], "Match no RI");
    // In both pairs here the hit-list column is the kind plus 10: 12 gives 22 and 5 gives 15.
    EXPECT_EQ(blk.request.extraColumnKinds[0], 12);  // hit-list column 22
    EXPECT_STREQ(blk.request.extraColumnNames[1], "NumMP");
    EXPECT_EQ(blk.request.extraColumnKinds[1], 5);   // hit-list column 15
    for (int c = 2; c < kExtraColumnCount; ++c) EXPECT_EQ(blk.request.extraColumnNames[c][0], '\0');
  }
  Blocks unknown;
  unknown.request.searchType = 9;
  EXPECT_EQ(Call(unknown.request, ENGINE_SEARCH_SPECTRUM_SETUP), kEngineBadArgument);
}

TEST_F(SearchCommands, CompareGivesTheSearchScoresAndExplanationsInsideTheBlock) {
  const auto spectra = Sample(3);
  if (spectra.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  testing::Record a, b;
  testing::FillRecord(spectra[1], a);  // 2,5-dichlorophenol
  testing::FillRecord(spectra[2], b);  // 2,6-dichlorophenol
  Blocks blk;
  blk.request.record = a.rec.get();
  blk.request.record2 = b.rec.get();
  // The request already points to the record filled above, so the block's own second record can be
  // freed without leaving a pointer to it.
  blk.b.reset();
  const int32_t n = b->peakCount;
  // The 64 extra bytes keep the 0x5A pattern and act as a guard. The part belonging to the block
  // is cleared next, and its first two words tell the command the size in bytes and the number of
  // entries it may write.
  std::vector<int32_t> block(static_cast<size_t>(PeakExplanationBlockSize(n) + 64) / 4, 0x5A5A5A5A);
  std::memset(block.data(), 0, static_cast<size_t>(PeakExplanationBlockSize(n)));
  block[0] = PeakExplanationBlockSize(n);
  block[1] = PeakExplanationCapacity(n);
  blk.request.intOut = block.data();
  ASSERT_EQ(Call(blk.request, ENGINE_COMPARE_SPECTRA), kEngineOk);

  search::SearchRequest options;
  // The same comparison made directly, with default options, serves as the expected answer, so the
  // command may not change the scores on the way. The two StoredQuery temporaries live until the
  // end of this statement and so cover the call.
  const search::Comparison expected = search::CompareSpectra(
      StoredQuery(spectra[1]).query(), StoredQuery(spectra[2]).query(), options, 1000);
  EXPECT_EQ(blk.match, expected.match);
  EXPECT_EQ(blk.reverse, expected.reverseMatch);
  EXPECT_GT(blk.match, 0);

  const auto entries = ReadPeakExplanations(block.data(), static_cast<size_t>(block[0]));
  ASSERT_TRUE(entries.has_value());
  // The block may have room for fewer explanations than the comparison found, so the expected
  // number is the smaller of the two.
  ASSERT_EQ(entries->size(), std::min<size_t>(expected.explanations.size(), static_cast<size_t>(block[1])));
  for (size_t i = 0; i < entries->size(); ++i) {
    EXPECT_EQ((*entries)[i].value, expected.explanations[i].value);
    EXPECT_EQ((*entries)[i].kind, static_cast<int8_t>(expected.explanations[i].kind));
    EXPECT_EQ((*entries)[i].text, expected.explanations[i].text);
  }
  // Nothing written past the block.
  for (size_t i = static_cast<size_t>(block[0]) / 4 + 1; i < block.size(); ++i) EXPECT_EQ(block[i], 0x5A5A5A5A);
}

// Passes block sizes from nothing to a few entries, among them 45, which is not a multiple of 4.
// Too small a block must cost explanations but not the scores.
TEST_F(SearchCommands, CompareWithSmallBlocksAndMissingInputsIsSafe) {
  const auto spectra = Sample(4);
  if (spectra.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  for (int32_t size : {0, 20, 32, 45, 80}) {
    testing::Record one;
    testing::FillRecord(spectra[3], one);
    Blocks blk;
    blk.request.record = one.rec.get();
    blk.request.record2 = one.rec.get();
    std::vector<unsigned char> block(static_cast<size_t>(size) + 64, 0xA5);
    // The first 12 bytes count as the header even when the stated size is smaller, so the guard
    // pattern starts at byte 12 for size 0 and at byte 80 for size 80.
    std::memset(block.data(), 0, static_cast<size_t>(std::max(size, 12)));
    std::memcpy(block.data(), &size, 4);
    // Claims far more entries than the bytes can hold, so the command has to limit itself by the
    // size and not by this number.
    const int32_t capacity = 1000;
    std::memcpy(block.data() + 4, &capacity, 4);
    blk.request.intOut = reinterpret_cast<int32_t*>(block.data());
    ASSERT_EQ(Call(blk.request, ENGINE_COMPARE_SPECTRA), kEngineOk) << size;
    // The spectrum is compared with itself, which gives the full score of 999.
    EXPECT_EQ(blk.match, 999);
    for (size_t i = static_cast<size_t>(std::max(size, 12)); i < block.size(); ++i) {
      ASSERT_EQ(block[i], 0xA5) << "size " << size << " byte " << i;
    }
    // From 32 bytes on, the block must read back as well formed; for the smaller sizes nothing is
    // asked beyond intact guard bytes.
    if (size >= 32) {
      EXPECT_TRUE(ReadPeakExplanations(block.data(), static_cast<size_t>(size)).has_value());
    }
  }
  Blocks none;
  none.request.record2 = nullptr;
  EXPECT_EQ(Call(none.request, ENGINE_COMPARE_SPECTRA), kEngineBadArgument);
  Blocks noOut;
  // For a comparison the reverse score's address is required, unlike in WriteSearchAnswer, where
  // the score arrays may be null.
  noOut.request.values3 = nullptr;
  EXPECT_EQ(Call(noOut.request, ENGINE_COMPARE_SPECTRA), kEngineBadArgument);
  Blocks odd;  // a damaged peak count and no peaks at all
  // Neither count is possible for a record. The command must still succeed and give scores of 0,
  // not read peaks beyond the record.
  odd.a->peakCount = 100000;
  odd.b->peakCount = -4;
  EXPECT_EQ(Call(odd.request, ENGINE_COMPARE_SPECTRA), kEngineOk);
  EXPECT_EQ(odd.match, 0);
  EXPECT_EQ(odd.reverse, 0);
}

// Three flags together choose the presearch. Fast counts while the presearch is on; with it off,
// the InChIKey flag turns plain "off" into a search by key. The key text is the same in the four
// cases, so it is the flags that decide.
TEST(SearchRequestFromEngine, MapsTheLibrarySearchFieldsAndReportsThroughTheStatusProcedure) {
  struct Case {
    int32_t off;
    uint8_t fast, inchi;
    search::PresearchKind kind;
  };
  for (const Case& c : {Case{0, 0, 0, search::PresearchKind::kDefault}, Case{0, 1, 0, search::PresearchKind::kFast},
                        Case{1, 0, 0, search::PresearchKind::kOff}, Case{1, 0, 1, search::PresearchKind::kByInchiKey}}) {
    Blocks blk;
    blk.request.presearchOff = c.off;
    blk.request.presearchFast = c.fast;
    blk.request.inchiKeyPresearch = c.inchi;
    std::strcpy(blk.request.inchiKey, "RANCECPPZPIPNO-UHFFFAOYSA-N");
    EXPECT_EQ(SearchRequestFromEngine(blk.request).presearch, c.kind);
  }
  Blocks blk;
  blk.request.searchType = 0;
  blk.request.reverse = 1;
  // A negative lower mass must arrive unchanged, neither cut to zero nor refused.
  blk.request.minMass = -50;
  blk.request.maxMass = 300;
  blk.request.minAbundance = 20;
  blk.request.hitCapacity = 6000;
  blk.request.maxHits = 100;
  const search::SearchRequest r = SearchRequestFromEngine(blk.request);
  EXPECT_EQ(r.type, search::SearchType::kQuick);
  EXPECT_TRUE(r.reverse);
  EXPECT_EQ(r.minMass, -50);
  EXPECT_EQ(r.maxMass, 300);
  EXPECT_EQ(r.minAbundance, 20);
  EXPECT_EQ(r.maxHits, 100);
  EXPECT_FALSE(r.progress);  // no status procedure

  // Static because statusProc is a plain function pointer: a lambda converts to one only without
  // captures, so it must reach the list another way. It is cleared in case the test runs more than
  // once in one process.
  static std::vector<std::pair<int32_t, int>> seen;
  seen.clear();
  blk.request.statusProc = [](EngineStatus* s) {
    seen.emplace_back(s->kind, s->percent);
    // Each progress call sends a percentage and then asks about cancelling. The first question
    // comes with two entries seen and gets 0; the second comes with four and gets 1. That is why
    // progress(0) returns false and progress(50) returns true, meaning stop.
    s->reply = (s->kind == kEngineStatusCancelQuery && seen.size() > 2) ? 1 : 0;
  };
  blk.request.progressFrom = 50;
  blk.request.progressTo = 100;
  const search::SearchRequest withProgress = SearchRequestFromEngine(blk.request);
  ASSERT_TRUE(withProgress.progress);
  EXPECT_FALSE(withProgress.progress(0));
  EXPECT_TRUE(withProgress.progress(50));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::pair<int32_t, int>{kEngineStatusPercent, 50}));
  EXPECT_EQ(seen[1].first, kEngineStatusCancelQuery);
  // The search's own 0 to 100 is mapped onto the range 50 to 100 given by the caller: 50 + 50 * 50
  // / 100 = 75.
  EXPECT_EQ(seen[2], (std::pair<int32_t, int>{kEngineStatusPercent, 75}));
}

// A full scan and an open tandem search take as many worker threads as the process may run
// on processors, at most eight: one when it is pinned to one processor.
TEST(SearchRequestFromEngine, ScansWithAThreadForEachProcessorItMayRunOn) {
  // Remembers the processors allowed at the start. They set the expected thread count and are
  // restored at the end, so that later tests do not stay pinned to one processor.
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the lowest processor that is allowed, since processor 0 may be outside the set and
  // pinning to it would then fail.
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &before)) {
      CPU_SET(c, &one);
      break;
    }
  }
  const int all = std::min(CPU_COUNT(&before), 8);
  for (const auto& [mask, threads] : {std::pair{one, 1}, std::pair{before, all}}) {
    // The mask must be in place before the request is converted, because the thread count is
    // worked out during the conversion.
    ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
    Blocks blk;
    EXPECT_EQ(SearchRequestFromEngine(blk.request).threads, threads);
    blk.request.searchType = static_cast<int32_t>(search::SearchType::kMsms);  // no precursor window: open
    search::TandemRequest options;
    TandemQueryOfRequest(blk.request, options);
    EXPECT_EQ(options.threads, threads) << "the open tandem search";
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}

// The five hits carry different numbers in each score, so a value written to the wrong array shows
// up. For the second hit the arrays must hold match 899, probability 1000, reverse 949 and 21
// common peaks.
TEST(WriteSearchAnswer, FillsTheCallersArraysWithinTheirCapacity) {
  search::SearchOutcome outcome;
  for (uint32_t i = 0; i < 5; ++i) {
    search::SearchHit h;
    h.spectrum = 10 + i;
    h.match = 900 - static_cast<int32_t>(i);
    h.reverseMatch = 950 - static_cast<int32_t>(i);
    h.probability = 1000 * static_cast<int32_t>(i);
    h.commonPeaks = 20 + static_cast<int32_t>(i);
    outcome.hits.push_back(h);
  }
  outcome.inLibraryFactor = 321;
  // Doubles the spectrum number and names a fixed library 3. The identifiers 20, 22 and 24 can
  // therefore come only from the locator, not from the hit's own number.
  auto locator = [](const search::SearchHit& h) { return EngineHit{static_cast<int32_t>(h.spectrum * 2), 7, 3}; };
  for (int32_t maxHits : {0, 2}) {
    Blocks blk;
    // The arrays have one place more than the capacity of 3 given below, and their -1 shows a
    // write past it.
    std::vector<EngineHit> hits(4, EngineHit{-1, 0, 0});
    std::vector<int32_t> v1(4, -1), v2(4, -1), v3(4, -1);
    std::vector<float> c0(4, -1), c1(4, -1);
    blk.request.hits = hits.data();
    blk.request.hitCapacity = 3;
    blk.request.maxHits = maxHits;
    blk.request.values1 = v1.data();
    blk.request.values2 = v2.data();
    blk.request.values3 = v3.data();
    blk.request.extraColumns[0] = c0.data();
    blk.request.extraColumns[1] = c1.data();
    ASSERT_EQ(WriteSearchAnswer(blk.request, outcome, locator), kEngineOk);
    // A maxHits of 0 sets no limit of its own, so the capacity of 3 applies; with 2 the smaller
    // number wins.
    const int32_t n = maxHits == 0 ? 3 : 2;
    EXPECT_EQ(static_cast<int32_t>(blk.request.hitCount), n);
    EXPECT_EQ(static_cast<int32_t>(blk.request.searchInfo), 321);
    for (int32_t i = 0; i < 4; ++i) {
      const auto k = static_cast<size_t>(i);
      if (i < n) {
        EXPECT_EQ(static_cast<int32_t>(hits[k].id), static_cast<int32_t>(2 * (10 + i)));
        EXPECT_EQ(hits[k].library, 3);
        EXPECT_EQ(v1[k], 900 - i);
        EXPECT_EQ(v2[k], 1000 * i);
        EXPECT_EQ(v3[k], 950 - i);
        EXPECT_EQ(c0[k], static_cast<float>(900 - i));
        EXPECT_EQ(c1[k], static_cast<float>(20 + i));
      } else {
        EXPECT_EQ(static_cast<int32_t>(hits[k].id), -1);
        EXPECT_EQ(v1[k], -1);
        EXPECT_EQ(c1[k], -1.0f);
      }
    }
  }
  // Without an array for the hits the answer has nowhere to go and is refused.
  Blocks noArray;
  EXPECT_EQ(WriteSearchAnswer(noArray.request, outcome, locator), kEngineBadArgument);
  // A cancelled search still hands over the hits found so far: all five are counted although the
  // result says cancelled.
  outcome.status = search::SearchStatus::kCancelled;
  Blocks cancelled;
  std::vector<EngineHit> hits(5);
  cancelled.request.hits = hits.data();
  cancelled.request.hitCapacity = 5;
  cancelled.request.values1 = nullptr;  // score arrays are optional
  cancelled.request.values3 = nullptr;
  EXPECT_EQ(WriteSearchAnswer(cancelled.request, outcome, locator), kEngineCancelled);
  EXPECT_EQ(static_cast<int32_t>(cancelled.request.hitCount), 5);
}

}  // namespace
}  // namespace tolvan32

namespace tolvan32::testing {
namespace {

// Library searches through EngineCall on library folders the engine made from real spectra.
class LibrarySearchCommands : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    spectra_ = Sample(400);
    if (spectra_.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    // Spectrum i of the sample gets identifier i + 1 in library 0 when i is below 250, and i - 249
    // in library 1 from there on. The tests below rely on this split and on the order being kept.
    std::vector<StoredSpectrum> first(spectra_.begin(), spectra_.begin() + 250);
    std::vector<StoredSpectrum> second(spectra_.begin() + 250, spectra_.end());
    const auto a = BuildLibrary("first", LibraryKind::kUser, first);
    const auto b = BuildLibrary("second", LibraryKind::kUser, second);
    ASSERT_EQ(Register({a, b}), kEngineOk);
  }

  // One search of `code` with the query spectrum `s`, both libraries selected; with
  // `refineMaxHits`, followed by the refining pass on the same block, as the client sends it.
  struct Answer {
    int32_t result = 0;
    std::vector<EngineHit> hits;
    std::vector<int32_t> match, probability, reverse;
    std::vector<float> matchNoRi, matched;
    int32_t inLibrary = 0;
  };
  // Sends one block and returns what came back. The arrays have room for 6000, far more than the
  // 400 spectra stored, so a hit list is cut by maxHits and not by room.
  Answer Search(int32_t code, const StoredSpectrum& s, int32_t maxHits, const char* text = "",
                int32_t refineMaxHits = 0, int32_t searchType = 1, int32_t targetMw = 0,
                const std::function<void(EngineRequest&)>& adjust = {}) {
    Record query;
    FillRecord(s, query);
    Request req(code);
    req.r.selection.count = 2;
    req.r.selection.positions[0] = 0;
    req.r.selection.positions[1] = 1;
    req.r.selection.kinds[0] = req.r.selection.kinds[1] = kSelectionKindUser;
    req.r.record = query.rec.get();
    req.r.searchType = searchType;
    req.r.targetMW = targetMw;
    req.r.minAbundance = 1;
    std::strcpy(req.r.text, text);
    Answer a;
    a.hits.assign(6000, EngineHit{});
    // The -7 is not a score. The score arrays keep their full length, so a test can look behind
    // the last hit and see that the place was left alone.
    a.match.assign(6000, -7);
    a.probability.assign(6000, -7);
    a.reverse.assign(6000, -7);
    a.matchNoRi.assign(6000, -7);
    a.matched.assign(6000, -7);
    req.r.hits = a.hits.data();
    req.r.hitCapacity = 6000;
    req.r.maxHits = maxHits;
    req.r.values1 = a.match.data();
    req.r.values2 = a.probability.data();
    req.r.values3 = a.reverse.data();
    req.r.extraColumns[0] = a.matchNoRi.data();
    req.r.extraColumns[1] = a.matched.data();
    // Runs after the other fields are set, so a test can override them, and before the first pass,
    // so the changes hold for both passes.
    if (adjust) adjust(req.r);
    a.result = req.Call();
    if (refineMaxHits > 0) {
      // The block is reused as it stands: the hits and their count from the first pass are the
      // input of this one, and its result replaces the earlier one.
      req.r.code = ENGINE_SEARCH_SPECTRUM_REFINE;
      req.r.maxHits = refineMaxHits;
      a.result = req.Call();
    }
    // Cuts the list to the number of hits reported, so that its size can be used as the count.
    a.hits.resize(static_cast<size_t>(static_cast<int32_t>(req.r.hitCount)));
    a.inLibrary = req.r.searchInfo;
    return a;
  }

  std::vector<StoredSpectrum> spectra_;
};

TEST_F(LibrarySearchCommands, FindsTheQueryInItsLibraryWithScoresInEveryArray) {
  for (size_t i : {size_t{3}, size_t{120}, size_t{260}, size_t{399}}) {
    const Answer a = Search(ENGINE_SEARCH_SPECTRUM, spectra_[i], 6000);
    ASSERT_EQ(a.result, kEngineOk);
    ASSERT_FALSE(a.hits.empty());
    // Stored in order from identifier 1, the first 250 in library 0, the rest in 1.
    const int8_t library = i < 250 ? 0 : 1;
    // For 260 this gives identifier 11 and for 399 identifier 150, both in library 1.
    const int32_t id = static_cast<int32_t>(i < 250 ? i + 1 : i - 249);
    const auto own = std::find_if(a.hits.begin(), a.hits.end(), [&](const EngineHit& h) {
      return static_cast<int32_t>(h.id) == id && h.library == library;
    });
    ASSERT_NE(own, a.hits.end()) << i;
    const size_t k = static_cast<size_t>(own - a.hits.begin());
    EXPECT_GE(a.match[k], 990);
    EXPECT_EQ(a.match[0], a.match[k]);  // first, or tied with an identical spectrum
    for (size_t h = 0; h < a.hits.size(); ++h) {
      EXPECT_TRUE(a.hits[h].library == 0 || a.hits[h].library == 1);
      EXPECT_GE(a.probability[h], 0);
      EXPECT_LE(a.probability[h], 10000);
      EXPECT_GE(a.reverse[h], 0);
      EXPECT_EQ(a.matchNoRi[h], static_cast<float>(a.match[h]));
      EXPECT_GT(a.matched[h], 0.0f);
      if (h > 0) {
        EXPECT_GE(a.match[h - 1], a.match[h]);
      }
    }
    // This place exists because at most 400 of the 6000 can be filled.
    EXPECT_EQ(a.match[a.hits.size()], -7);  // nothing past the hits
    EXPECT_GT(a.inLibrary, 0);
  }
}

// The InChIKey presearch with no key typed takes the query's own key, the "$:28" string its
// record carries: the hits are the library's spectra of the query's compound (same first
// block), whatever their peaks. A typed key names its compound; a query without a key and
// without a typed one finds nothing.
TEST_F(LibrarySearchCommands, InChIKeyPresearchWithoutAKeyTakesTheQuerysOwnKey) {
  const auto byKey = [](const std::string& key) {
    return [key](EngineRequest& r) {
      r.inchiKeyPresearch = 1;
      // Both flags are needed: the key search takes effect only with the normal presearch switched
      // off, as the mapping test above shows.
      r.presearchOff = 1;
      std::strncpy(r.inchiKey, key.c_str(), sizeof r.inchiKey - 1);
    };
  };
  using Place = std::pair<int, int32_t>;  // library, identifier
  // The expected answer, built from the sample itself: for each first block of 14 letters, the
  // places of the spectra that carry it. Spectra without a full block are left out, here and as
  // queries.
  std::map<std::string, std::set<Place>> bySkeleton;
  for (size_t i = 0; i < spectra_.size(); ++i) {
    const std::string key = spectra_[i].InchiKey();
    if (key.size() < 14) continue;
    bySkeleton[key.substr(0, 14)].insert(i < 250 ? Place{0, static_cast<int32_t>(i + 1)}
                                                 : Place{1, static_cast<int32_t>(i - 249)});
  }
  const auto found = [](const Answer& a) {
    // Collected as a set because the hits come ordered by score, which says nothing about whether
    // the right spectra were found.
    std::set<Place> places;
    for (const EngineHit& h : a.hits) places.insert({h.library, static_cast<int32_t>(h.id)});
    return places;
  };
  size_t replicated = 0;
  for (size_t i = 0; i < spectra_.size(); ++i) {
    const std::string key = spectra_[i].InchiKey();
    if (key.size() < 14) continue;
    SCOPED_TRACE(spectra_[i].name);
    // The limit of 400 is the sample's size, so no spectrum of the compound can be cut off.
    const Answer a = Search(ENGINE_SEARCH_SPECTRUM, spectra_[i], 400, "", 0, 1, 0, byKey(""));
    ASSERT_EQ(a.result, kEngineOk);
    EXPECT_EQ(found(a), bySkeleton[key.substr(0, 14)]);
    // Counts the queries whose compound has further spectra. Without enough of them the test could
    // pass even if a query found nothing but itself.
    replicated += bySkeleton[key.substr(0, 14)].size() > 1 ? 1 : 0;
  }
  EXPECT_GT(replicated, 5u) << "compounds with more than one spectrum";

  // A typed key wins over the query's own.
  const std::string other = spectra_[120].InchiKey();
  ASSERT_GE(other.size(), 14u);
  const Answer typed = Search(ENGINE_SEARCH_SPECTRUM, spectra_[3], 400, "", 0, 1, 0, byKey(other));
  ASSERT_EQ(typed.result, kEngineOk);
  EXPECT_EQ(found(typed), bySkeleton[other.substr(0, 14)]);
  // Without any key: nothing, and no error.
  StoredSpectrum keyless = spectra_[3];
  // Removes the "$:28" strings and leaves the rest, so the missing key is the sole difference from
  // a normal query.
  std::erase_if(keyless.strings, [](const std::string& s) { return s.rfind("$:28", 0) == 0; });
  const Answer none = Search(ENGINE_SEARCH_SPECTRUM, keyless, 400, "", 0, 1, 0, byKey(""));
  EXPECT_EQ(none.result, kEngineOk);
  EXPECT_TRUE(none.hits.empty());
}

// The stored peaks of a spectrum at or above `fraction` of its base peak.
bool HasPeak(const StoredSpectrum& s, int32_t mz, double fraction) {
  // The base peak is known only after the whole list has been read, so the comparison waits until
  // then. With a base of 999 and a fraction of 0.05 the limit is 49.95: an abundance of 50 passes,
  // 49 does not. A missing peak fails whatever the fraction.
  int32_t base = 0, at = 0;
  for (const auto& p : s.peaks) {
    base = std::max(base, p.abundance);
    if (p.mz == mz) at = p.abundance;
  }
  return at > 0 && at >= fraction * base;
}

TEST_F(LibrarySearchCommands, MsMsInEiComparesTheSpectraInWhichThePrecursorIonStandsOut) {
  // The product ions of a fragment ion of a real spectrum: the ion and the peaks under it.
  int checked = 0;
  for (size_t i : {size_t{17}, size_t{140}, size_t{333}}) {
    const StoredSpectrum& source = spectra_[i];
    int32_t ion = 0;
    for (const auto& p : source.peaks) {
      const auto below = std::count_if(source.peaks.begin(), source.peaks.end(), [&](auto& q) { return q.mz < p.mz; });
      // Keeps the last peak in list order that has at least five peaks below it and reaches 30% of
      // the base peak. That leaves enough product ions for a meaningful comparison.
      if (below >= 5 && HasPeak(source, p.mz, 0.3)) ion = p.mz;
    }
    // A spectrum without such an ion is passed over; the count at the end makes sure that at least
    // two of the three were really tested.
    if (ion == 0) continue;
    SCOPED_TRACE(source.name + " from " + std::to_string(ion));
    StoredSpectrum products = source;
    // Drops what lies above the ion but keeps the ion itself, as in a product ion spectrum.
    std::erase_if(products.peaks, [&](const StoredPeak& p) { return p.mz > ion; });
    const Answer a = Search(ENGINE_SEARCH_SPECTRUM, products, 6000, "", 0, 5, ion);
    ASSERT_EQ(a.result, kEngineOk);
    ASSERT_FALSE(a.hits.empty());
    // Every hit has the ion at 5% or more; the source, compared up to the ion, matches best.
    for (const EngineHit& h : a.hits) {
      // Turns a hit back into its place in the sample, the reverse of the numbering in SetUp:
      // identifier 11 in library 1 is spectrum 260.
      const size_t k = h.library == 0 ? static_cast<size_t>(h.id - 1) : static_cast<size_t>(h.id) + 249;
      EXPECT_TRUE(HasPeak(spectra_[k], ion, 0.05)) << spectra_[k].name;
    }
    const int8_t library = i < 250 ? 0 : 1;
    const int32_t id = static_cast<int32_t>(i < 250 ? i + 1 : i - 249);
    const auto own = std::find_if(a.hits.begin(), a.hits.end(), [&](const EngineHit& h) {
      return static_cast<int32_t>(h.id) == id && h.library == library;
    });
    ASSERT_NE(own, a.hits.end());
    EXPECT_EQ(a.match[static_cast<size_t>(own - a.hits.begin())], a.match[0]);
    EXPECT_GE(a.match[0], 990);
    // The spectra without the ion are not compared at all.
    size_t withIon = 0;
    for (const StoredSpectrum& s : spectra_) withIon += HasPeak(s, ion, 0.05) ? 1 : 0;
    // An upper limit, not an exact count, as a spectrum with the ion may still be left out of the
    // hits.
    EXPECT_LE(a.hits.size(), withIon);
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

// Here the refining command runs on a fresh block, with no candidates from a first pass, and so
// has to search by itself. Its hits must be the start of the long list, with the same scores: a
// shorter list may not change the probabilities.
TEST_F(LibrarySearchCommands, TheRefiningPassKeepsTheBestHitsOfTheFirst) {
  const Answer first = Search(ENGINE_SEARCH_SPECTRUM, spectra_[42], 6000);
  const Answer refined = Search(ENGINE_SEARCH_SPECTRUM_REFINE, spectra_[42], 100);
  ASSERT_EQ(refined.result, kEngineOk);
  ASSERT_LE(refined.hits.size(), 100u);
  ASSERT_LE(refined.hits.size(), first.hits.size());
  for (size_t h = 0; h < refined.hits.size(); ++h) {
    EXPECT_EQ(static_cast<int32_t>(refined.hits[h].id), static_cast<int32_t>(first.hits[h].id));
    EXPECT_EQ(refined.match[h], first.match[h]);
    EXPECT_EQ(refined.probability[h], first.probability[h]);
  }
}

// On one block the refining pass ranks the first pass's candidates: the same answer as a
// search of its own, and a presearch by MW keeps its candidates through the second pass.
TEST_F(LibrarySearchCommands, TheRefiningPassOnTheSameBlockRanksTheFirstPassesCandidates) {
  for (size_t i : {size_t{42}, size_t{300}}) {
    const Answer alone = Search(ENGINE_SEARCH_SPECTRUM_REFINE, spectra_[i], 100);
    const Answer twoPasses = Search(ENGINE_SEARCH_SPECTRUM, spectra_[i], 6000, "", 100);
    ASSERT_EQ(twoPasses.result, kEngineOk);
    ASSERT_EQ(twoPasses.hits.size(), alone.hits.size());
    for (size_t h = 0; h < alone.hits.size(); ++h) {
      EXPECT_EQ(static_cast<int32_t>(twoPasses.hits[h].id), static_cast<int32_t>(alone.hits[h].id));
      EXPECT_EQ(twoPasses.hits[h].library, alone.hits[h].library);
      EXPECT_EQ(twoPasses.match[h], alone.match[h]);
      EXPECT_EQ(twoPasses.reverse[h], alone.reverse[h]);
      EXPECT_EQ(twoPasses.probability[h], alone.probability[h]);
    }
    EXPECT_EQ(twoPasses.inLibrary, alone.inLibrary);
  }
  // The MW restriction is given to the first pass alone. If the second pass searched the libraries
  // afresh, spectra of other weights would appear among the hits.
  const StoredSpectrum& s = spectra_[1];  // MW 162
  const Answer byMw = Search(ENGINE_SEARCH_MW, s, 6000, "162", 100);
  ASSERT_EQ(byMw.result, kEngineOk);
  ASSERT_FALSE(byMw.hits.empty());
  for (const EngineHit& h : byMw.hits) {
    const int32_t id = h.id;
    const size_t index = h.library == 0 ? static_cast<size_t>(id - 1) : static_cast<size_t>(id + 249);
    EXPECT_EQ(spectra_[index].nominalMW, 162) << id;
  }
}

TEST_F(LibrarySearchCommands, MwSearchWithAndWithoutAQuery) {
  const StoredSpectrum& s = spectra_[1];  // 2,5-dichlorophenol, MW 162
  const Answer withQuery = Search(ENGINE_SEARCH_MW, s, 6000, "162");
  ASSERT_EQ(withQuery.result, kEngineOk);
  ASSERT_FALSE(withQuery.hits.empty());
  size_t expected = 0;
  for (const StoredSpectrum& x : spectra_) expected += x.nominalMW == 162 ? 1 : 0;
  // With a query the hits are also scored, so some spectra of the right weight may be missing, but
  // there cannot be more than the sample holds.
  EXPECT_LE(withQuery.hits.size(), expected);

  // Without a query record nothing is scored, and the hits must be exactly the spectra of that
  // weight.
  Request plain(ENGINE_SEARCH_MW);
  std::vector<EngineHit> hits(6000);
  plain.r.hits = hits.data();
  plain.r.hitCapacity = plain.r.maxHits = 6000;
  plain.r.selection.count = 2;
  plain.r.selection.positions[1] = 1;
  std::strcpy(plain.r.text, "162");
  ASSERT_EQ(plain.Call(), kEngineOk);
  EXPECT_EQ(static_cast<size_t>(static_cast<int32_t>(plain.r.hitCount)), expected);
  // Text that is not a number is an error, not a search that finds nothing.
  std::strcpy(plain.r.text, "abc");
  EXPECT_EQ(plain.Call(), kEngineBadArgument);
}

// Spoils one field at a time and repairs it before the next, so each refusal has a single cause.
// Keep that order when adding a case.
TEST_F(LibrarySearchCommands, BadSelectionsAndMissingBuffersAreRefused) {
  Record query;
  FillRecord(spectra_[0], query);
  std::vector<EngineHit> hits(10);
  Request req(ENGINE_SEARCH_SPECTRUM);
  req.r.record = query.rec.get();
  req.r.hits = hits.data();
  req.r.hitCapacity = 10;
  req.r.searchType = 1;
  req.r.selection.count = 1;
  req.r.selection.positions[0] = 7;  // not registered
  EXPECT_EQ(req.Call(), kEngineBadLibrary);
  // An empty selection is a bad argument, while a selected position with no library behind it is
  // reported as a bad library.
  req.r.selection.count = 0;
  EXPECT_EQ(req.Call(), kEngineBadArgument);
  req.r.selection.count = 1;
  req.r.selection.positions[0] = 0;
  req.r.hits = nullptr;
  EXPECT_EQ(req.Call(), kEngineBadArgument);
  req.r.hits = hits.data();
  req.r.searchType = 5;  // "MS/MS in EI" without its precursor ion
  EXPECT_EQ(req.Call(), kEngineBadArgument);
  // After a refusal the count must be 0, so a caller that reads the hits anyway finds none.
  EXPECT_EQ(static_cast<int32_t>(req.r.hitCount), 0);
}

}  // namespace
}  // namespace tolvan32::testing
