// Retention indices in the engine: which stored index stands for the column a request asks
// for (command 94 and the search), and the correction of the EI search's match by the
// distance of a hit's index from the query's, on a library of MassBank's EI spectra whose
// indices are estimated from their structures.

#include "tolvan32/commands/retention_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/formats/structure_file.h"
#include "kolbet/estimation.h"
#include "kolbet/molecule_input.h"
#include "platform/testing/test_support.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32 {
namespace {

uint32_t Word(int index, int deviation = 0, int count = 1) {
  return static_cast<uint32_t>(index) | (static_cast<uint32_t>(deviation) << 14) | (static_cast<uint32_t>(count) << 22);
}

struct Stored {
  std::vector<uint8_t> columns;
  std::vector<uint32_t> words;
  uint8_t defaultBits = 0;
  RiValues view() const { return {columns, words, defaultBits}; }
};

RiOptions Options(uint8_t flags, int16_t window = 0, int16_t slope = 0) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);
  r.riFlags = flags;
  r.riWindow = window;
  r.riSlope = slope;
  return RiOptionsOf(r);
}

TEST(RetentionIndexSelection, PicksTheValueOfTheColumnAskedForByTheFlags) {
  const Stored typed{{'M', 'N', 'P'}, {Word(1056), Word(1044), Word(1532)}, 0};
  const Stored semiOnly{{'M'}, {Word(1056)}, 0};
  const Stored untyped{{'U'}, {Word(1100)}, 0};
  const Stored untypedStoredAsPolar{{'U'}, {Word(1100)}, kRiPolar};
  const Stored untypedStoredAsSemi{{'U'}, {Word(1100)}, kRiSemiStandardNonPolar};
  const Stored none{};
  struct Case {
    const char* what;
    const Stored& values;
    uint8_t flags;
    int32_t expected;
  } cases[] = {
      {"standard non-polar", typed, kRiStandardNonPolar, 1044},
      {"semi-standard non-polar", typed, kRiSemiStandardNonPolar, 1056},
      {"polar", typed, kRiPolar, 1532},
      {"no column bits ask for standard non-polar", typed, 0, 1044},
      {"the other non-polar type is not used unasked", semiOnly, kRiStandardNonPolar, 0},
      {"the other non-polar type stands in", semiOnly, kRiStandardNonPolar | kRiOtherNonPolar, 1056},
      {"polar has no other type", semiOnly, kRiPolar | kRiOtherNonPolar, 0},
      {"an index of no type is refused unasked", untyped, kRiStandardNonPolar, 0},
      {"an index of no type accepted", untyped, kRiStandardNonPolar | kRiAcceptUnspecified, 1100},
      {"stored with a default type: that type", untypedStoredAsPolar, kRiPolar, 1100},
      {"stored with a default type: not another", untypedStoredAsPolar, kRiStandardNonPolar | kRiAcceptUnspecified, 0},
      {"a default non-polar type stands in as the other", untypedStoredAsSemi, kRiStandardNonPolar | kRiOtherNonPolar,
       1100},
      {"nothing stored", none, kRiStandardNonPolar | kRiOtherNonPolar | kRiAcceptUnspecified, 0},
  };
  for (const Case& c : cases) {
    const RiOptions o = Options(c.flags);
    EXPECT_EQ(SelectRetentionIndex(c.values.view(), o.column, o), c.expected) << c.what;
  }
}

TEST(RetentionIndexSelection, TheQuerysOwnColumnOverridesUnlessKept) {
  const Stored query{{'P', 'N'}, {Word(1532), Word(1044)}, 0};
  const RiOptions overriding = Options(kRiStandardNonPolar);
  EXPECT_EQ(SearchColumn(query.view(), overriding), 'P');
  EXPECT_EQ(QueryRetentionIndex(query.view(), overriding), 1532);
  const RiOptions kept = Options(kRiStandardNonPolar | kRiKeepColumn);
  EXPECT_EQ(SearchColumn(query.view(), kept), 'N');
  EXPECT_EQ(QueryRetentionIndex(query.view(), kept), 1044);
  // The user's own index of no type is on the column searched.
  const Stored untyped{{'U'}, {Word(987)}, 0};
  EXPECT_EQ(QueryRetentionIndex(untyped.view(), kept), 987);
}

TEST(RetentionIndexCorrection, LowersTheMatchBeyondTheWindowByTheSlope) {
  struct Case {
    int16_t window, slope;
    int32_t match, query, hit, expected;
  } cases[] = {
      {20, 50, 900, 1000, 1020, 900},   // on the window's edge: unchanged
      {20, 50, 900, 1000, 980, 900},
      {20, 50, 900, 1000, 1120, 850},   // 100 beyond: 50 lost
      {20, 10, 900, 1000, 1045, 897},   // 25 beyond at 10 per 100: 2.5, rounded up
      {0, 200, 900, 1000, 1400, 100},
      {0, 200, 300, 1000, 1400, 0},     // never below 0
      {20, -1, 900, 1000, 1021, -1},    // infinite: dropped
      {20, -1, 900, 1000, 1010, 900},
      {20, -1, 900, 1000, 0, 900},      // a hit without an index keeps its match
      {20, -1, 900, 0, 1500, 900},      // so does every hit of a query without one
  };
  for (const auto& c : cases) {
    const RiOptions o = Options(kRiUse | kRiStandardNonPolar, c.window, c.slope);
    EXPECT_EQ(RiCorrectedMatch(c.match, c.query, c.hit, o), c.expected)
        << c.window << " " << c.slope << " " << c.query << " " << c.hit;
  }
}

using RiCommand = testing::EngineTest;

TEST_F(RiCommand, GetRiValueAnswersTheRecordsIndexForTheRequestedColumn) {
  testing::Record record;
  record->riCountByte = 0x30;
  const uint8_t columns[3] = {'M', 'U', 'P'};
  const uint32_t words[3] = {Word(1056, 7, 23), Word(1100), Word(1532, 19, 14)};
  std::memcpy(record->riColumns, columns, sizeof columns);
  std::memcpy(record->riValues, words, sizeof words);
  struct Case {
    uint8_t flags;
    int32_t expected;
  } cases[] = {{kRiUse | kRiPolar, 1532},
               {kRiUse | kRiSemiStandardNonPolar, 1056},
               {kRiUse | kRiStandardNonPolar, 0},
               {kRiUse | kRiStandardNonPolar | kRiOtherNonPolar, 1056},
               {kRiUse | kRiStandardNonPolar | kRiAcceptUnspecified, 1100}};
  for (const Case& c : cases) {
    testing::Request req(ENGINE_GET_RI_VALUE);
    req.r.record = record.rec.get();
    req.r.searchType = 1;
    req.r.riFlags = c.flags;
    req.r.riFlag2 = 1;
    req.r.option = -5;
    ASSERT_EQ(req.Call(), kEngineOk);
    EXPECT_EQ(testing::Val(req.r.option), c.expected) << int{c.flags};
  }
  // A count nibble above three reads three values; no record is an error.
  record->riCountByte = 0xF0;
  testing::Request wide(ENGINE_GET_RI_VALUE);
  wide.r.record = record.rec.get();
  wide.r.riFlags = kRiUse | kRiPolar;
  ASSERT_EQ(wide.Call(), kEngineOk);
  EXPECT_EQ(testing::Val(wide.r.option), 1532);
  testing::Request missing(ENGINE_GET_RI_VALUE);
  EXPECT_EQ(missing.Call(), kEngineBadArgument);
}

// MassBank's EI spectra with their structures, each with the non-polar index that Kolbet
// estimates from the structure (compounds it cannot estimate, or only with low reliability,
// carry none): real spectra of real compounds with indices that follow their structures.
class RiLibrarySearch : public testing::EngineTest {
 protected:
  static constexpr size_t kSpectra = 2500;

  void SetUp() override {
    EngineTest::SetUp();
    const auto sdf = ::testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    std::unique_ptr<formats::StructureFile> structures;
    std::string error;
    ASSERT_EQ(formats::StructureFile::Open(*sdf, &structures, &error), formats::StructureFileStatus::kOk) << error;
    const std::unique_ptr<formats::SpectrumFileReader> reader = formats::SpectrumFileReader::Open(*sdf, &error);
    ASSERT_TRUE(reader) << error;
    formats::ImportedSpectrum item;
    formats::OwnedEngineRecord owned;
    for (size_t i = 0; i < structures->size() && spectra_.size() < kSpectra && reader->Next(item); ++i) {
      ASSERT_EQ(item.name, structures->item(i).name) << "record " << i + 1;
      if (!item.problem.empty() || item.peaks.size() < 5) continue;
      formats::ParsedMolecule parsed;
      kolbet::InputMolecule mol;
      kolbet::Estimate estimate;
      item.riValues.clear();
      if (structures->ReadMolecule(i, parsed, error) && kolbet::MoleculeFromMolfile(parsed, mol) &&
          kolbet::EstimateRetentionIndex(mol, estimate) && std::string(estimate.className) != "Low reliability" &&
          estimate.estimate >= 1 && estimate.estimate < 16000) {
        item.riValues.push_back({'N', static_cast<int>(std::lround(estimate.estimate)), 0, 1});
      }
      owned.Clear();
      formats::ImportedToEngineRecord(item, formats::ImportOptions{}, owned.record);
      StoredSpectrum s;
      if (!SpectrumFromRecord(owned.record, &s, nullptr)) continue;
      s.id = 0;
      s.stamp = 0;
      spectra_.push_back(std::move(s));
    }
    ASSERT_GT(spectra_.size(), kSpectra / 2);
    typed_ = BuildLibrary("ri", LibraryKind::kUser, spectra_);
    ASSERT_EQ(Register({typed_}), kEngineOk);
  }

  int32_t IndexOf(const StoredSpectrum& s) const {
    return (s.riCountByte >> 4) > 0 ? static_cast<int32_t>(s.riValues[0] & 0x3FFF) : 0;
  }

  struct Answer {
    int32_t result = 0;
    std::vector<EngineHit> hits;
    std::vector<int32_t> match, reverse;
    std::vector<float> matchNoRi, matched, ri;
    std::string columns[kExtraColumnCount];
  };
  // An Ident search of spectrum `i` (with its own index, or `queryIndex` when not 0).
  Answer Search(size_t i, uint8_t riFlags, int16_t window = 0, int16_t slope = 0, int32_t queryIndex = -1,
                int position = 0) {
    StoredSpectrum q = spectra_[i];
    if (queryIndex >= 0) {
      q.riCountByte = queryIndex > 0 ? 0x10 : 0;
      q.riColumns = {'N', 0, 0};
      q.riValues = {Word(queryIndex), 0, 0};
    }
    testing::Record query;
    testing::FillRecord(q, query);
    testing::Request req(ENGINE_SEARCH_SPECTRUM_SETUP);
    req.At(position);
    req.r.record = query.rec.get();
    req.r.searchType = 1;
    req.r.minAbundance = 1;
    req.r.riFlags = riFlags;
    req.r.riWindow = window;
    req.r.riSlope = slope;
    req.r.riFlag2 = 1;
    Answer a;
    EXPECT_EQ(req.Call(), kEngineOk);
    for (int c = 0; c < kExtraColumnCount; ++c) a.columns[c] = req.r.extraColumnNames[c];
    a.hits.assign(100, EngineHit{});
    a.match.assign(100, -7);
    a.reverse.assign(100, -7);
    a.matchNoRi.assign(100, -7);
    a.matched.assign(100, -7);
    a.ri.assign(100, -7);
    req.r.code = ENGINE_SEARCH_SPECTRUM;
    req.r.hits = a.hits.data();
    req.r.hitCapacity = 100;
    req.r.maxHits = 100;
    req.r.values1 = a.match.data();
    req.r.values3 = a.reverse.data();
    req.r.extraColumns[0] = a.matchNoRi.data();
    req.r.extraColumns[1] = a.matched.data();
    req.r.extraColumns[2] = a.ri.data();
    a.result = req.Call();
    a.hits.resize(static_cast<size_t>(static_cast<int32_t>(req.r.hitCount)));
    return a;
  }

  static std::vector<int32_t> Ids(const Answer& a, size_t n = 100) {
    std::vector<int32_t> ids;
    for (size_t h = 0; h < a.hits.size() && h < n; ++h) {
      const int32_t id = a.hits[h].id;  // packed: read by value
      ids.push_back(id);
    }
    return ids;
  }

  // Queries whose compound has an index, spread over the library.
  std::vector<size_t> Queries(size_t n) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < spectra_.size() && out.size() < n; i += spectra_.size() / (2 * n)) {
      if (IndexOf(spectra_[i]) > 0) out.push_back(i);
    }
    return out;
  }

  std::vector<StoredSpectrum> spectra_;
  std::filesystem::path typed_;
};

TEST_F(RiLibrarySearch, AnInfiniteSlopeKeepsOnlyHitsWithinTheWindowAndTheQueryItself) {
  const auto queries = Queries(40);
  ASSERT_GE(queries.size(), 30u);
  size_t changed = 0, dropped = 0;
  for (size_t i : queries) {
    const int32_t own = IndexOf(spectra_[i]);
    const Answer plain = Search(i, 0);
    const Answer ri = Search(i, kRiUse | kRiStandardNonPolar, 30, -1);
    ASSERT_EQ(plain.result, kEngineOk);
    ASSERT_EQ(ri.result, kEngineOk);
    EXPECT_EQ(plain.columns[2], "");
    EXPECT_EQ(ri.columns[2], "RI");
    ASSERT_FALSE(ri.hits.empty());
    // The query's own spectrum (identifier i + 1) keeps its place at the top.
    EXPECT_EQ(ri.match[0], plain.match[0]) << i;
    bool ownFound = false;
    for (size_t h = 0; h < ri.hits.size(); ++h) {
      const int32_t id = ri.hits[h].id;  // identifiers from 1 in the order stored
      const int32_t hitIndex = IndexOf(spectra_[static_cast<size_t>(id - 1)]);
      EXPECT_EQ(ri.ri[h], static_cast<float>(hitIndex)) << "the RI column shows the hit's index";
      if (hitIndex > 0) {
        EXPECT_LE(std::abs(hitIndex - own), 30) << i << " hit " << id;
      }
      EXPECT_EQ(ri.matchNoRi[h], static_cast<float>(ri.match[h]));  // kept hits lose nothing
      ownFound = ownFound || id == static_cast<int32_t>(i + 1);
    }
    EXPECT_TRUE(ownFound) << i;
    const std::vector<int32_t> keptIds = Ids(ri);
    const std::set<int32_t> kept(keptIds.begin(), keptIds.end());
    for (const int32_t id : Ids(plain)) {
      const int32_t hitIndex = IndexOf(spectra_[static_cast<size_t>(id - 1)]);
      const bool outside = hitIndex > 0 && std::abs(hitIndex - own) > 30;
      if (outside) {
        ++dropped;
        EXPECT_EQ(kept.count(id), 0u);
      }
    }
    if (Ids(plain, 10) != Ids(ri, 10)) ++changed;
  }
  // Similar spectra of compounds far apart on the column leave most of these lists.
  EXPECT_GT(dropped, queries.size() * 10);
  EXPECT_GT(changed, queries.size() / 2);
}

TEST_F(RiLibrarySearch, AFiniteSlopeLowersTheMatchByTheDistanceAndReranks) {
  for (size_t i : Queries(15)) {
    const int32_t own = IndexOf(spectra_[i]);
    const Answer ri = Search(i, kRiUse | kRiStandardNonPolar | kRiKeepColumn, 20, 100);
    ASSERT_EQ(ri.result, kEngineOk);
    for (size_t h = 0; h < ri.hits.size(); ++h) {
      const int32_t hitIndex = static_cast<int32_t>(ri.ri[h]);
      const int32_t before = static_cast<int32_t>(ri.matchNoRi[h]);
      const int32_t beyond = hitIndex > 0 ? std::max(std::abs(hitIndex - own) - 20, 0) : 0;
      EXPECT_EQ(ri.match[h], std::max(before - beyond, 0)) << i << " hit " << h;
      if (h > 0) {
        EXPECT_GE(ri.match[h - 1], ri.match[h]) << "ranked by the corrected match";
      }
    }
  }
}

TEST_F(RiLibrarySearch, AQueryWithoutAnIndexOrWithRiOffSearchesAsBefore) {
  for (size_t i : Queries(8)) {
    const Answer plain = Search(i, 0);
    const Answer noIndex = Search(i, kRiUse | kRiStandardNonPolar, 10, -1, 0);
    const Answer off = Search(i, kRiStandardNonPolar, 10, -1);
    EXPECT_EQ(Ids(noIndex), Ids(plain)) << i;
    EXPECT_EQ(noIndex.match, plain.match) << i;
    EXPECT_EQ(Ids(off), Ids(plain)) << i;
    // Without a query index the RI column still shows each hit's index.
    const std::vector<int32_t> ids = Ids(noIndex);
    for (size_t h = 0; h < ids.size(); ++h) {
      EXPECT_EQ(noIndex.ri[h], static_cast<float>(IndexOf(spectra_[static_cast<size_t>(ids[h] - 1)])));
    }
  }
}

// The RI index build: a library whose indices were stored without a column type searches
// as if they had none until the build gives them one; then it answers as the library that
// stored them with that type, and a build with no type changes nothing.
TEST_F(RiLibrarySearch, TheRiIndexGivesUntypedIndicesTheBuildsType) {
  std::vector<StoredSpectrum> untyped = spectra_;
  for (StoredSpectrum& s : untyped) {
    s.riColumns[0] = (s.riCountByte >> 4) > 0 ? 'U' : 0;
    s.riDefaultType = 0;
  }
  const auto folder = BuildLibrary("untyped", LibraryKind::kUser, untyped);
  ASSERT_EQ(Register({typed_, folder}), kEngineOk);
  const auto build = [](uint8_t typeBits) {
    testing::Request req(ENGINE_BUILD_RI_INDEX);
    req.At(1);
    req.r.riFlags = typeBits;
    return req.Call();
  };
  const uint8_t flags = kRiUse | kRiStandardNonPolar;
  const auto queries = Queries(12);
  ASSERT_GE(queries.size(), 8u);
  const auto answers = [&](int position) {
    std::vector<std::vector<int32_t>> out;
    for (size_t i : queries) {
      const Answer a = Search(i, flags, 30, -1, -1, position);
      EXPECT_EQ(a.result, kEngineOk);
      out.push_back(Ids(a));
      out.push_back(a.match);
    }
    return out;
  };
  std::vector<std::vector<int32_t>> plain;
  for (size_t i : queries) {
    const Answer a = Search(i, 0, 0, 0, -1, 1);
    plain.push_back(Ids(a));
    plain.push_back(a.match);
  }
  const auto typed = answers(0);
  ASSERT_NE(typed, plain);  // the window drops hits in the typed library
  EXPECT_EQ(answers(1), plain);
  ASSERT_EQ(build(kRiStandardNonPolar), kEngineOk);
  EXPECT_TRUE(std::filesystem::exists(folder / "RIVALUES.INU"));
  EXPECT_EQ(answers(1), typed);
  ASSERT_EQ(Register({typed_, folder}), kEngineOk);  // read from the file by a new registration
  EXPECT_EQ(answers(1), typed);
  ASSERT_EQ(build(0), kEngineOk);
  EXPECT_EQ(answers(1), plain);
  // A spectrum added afterwards makes the file stale: the stored types alone count again.
  ASSERT_EQ(build(kRiStandardNonPolar), kEngineOk);
  StoredSpectrum copy = untyped.front();
  copy.id = 0;
  testing::Record extra;
  testing::FillRecord(copy, extra);
  ASSERT_EQ(Add(1, *extra), kEngineOk);
  for (size_t i : queries) {
    const Answer after = Search(i, flags, 30, -1, -1, 1);
    const Answer withoutRi = Search(i, 0, 0, 0, -1, 1);
    EXPECT_EQ(Ids(after), Ids(withoutRi)) << i;
    EXPECT_EQ(after.match, withoutRi.match) << i;
  }
}

}  // namespace
}  // namespace tolvan32
