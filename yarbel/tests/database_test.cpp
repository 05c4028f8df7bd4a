// The library as its callers use it (dlopen, C functions bound by name): u-vectors, a
// database of MassBank's structures, lookups, the similarity search, and damaged files.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/structure_record.h"
#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"
#include "yarbel/molecule.h"
#include "yarbel/tests/drawings.h"
#include "yarbel/tests/library.h"
#include "yarbel/yarbel.h"

using yarbel_test::Draw;
using yarbel_test::Lib;

namespace {

// A UVector with room for all 310 groups. v points into the two arrays, so they are declared
// before it, and a copied Vector would still point into the original's arrays. Groups returns the
// filled entries as a map from group index to count, which makes comparisons independent of their
// order.
struct Vector {
  std::vector<uint16_t> indexes = std::vector<uint16_t>(310);
  std::vector<uint8_t> counts = std::vector<uint8_t>(310);
  UVector v{0, indexes.data(), counts.data()};
  std::map<int, int> Groups() const {
    std::map<int, int> g;
    for (int i = 0; i < v.count; ++i) g[indexes[i]] = counts[i];
    return g;
  }
};

// A database of every ei.sdf structure, item numbers as identifiers, made once.
struct MassBankDatabase {
  testing_support::TempDir dir;
  std::string base = (dir / "Cmb_U_base.sdb").string();
  std::string index = (dir / "Cmb_U_indx.sdb").string();
  std::string weightsFile = (dir / "Cmb_Wts.sdb").string();
  std::map<int, std::string> names;
  std::map<int, StructureRecord> structures;
  int offered = 0, written = 0, closedCount = -1;
  std::vector<float> weights = std::vector<float>(310);
};

// Builds the database on the first call and returns the same one to later callers; null when
// ei.sdf is missing or the library did not load. Only structures that add accepted go into names
// and structures, so an identifier found there can be expected in the files.
MassBankDatabase* Database() {
  static MassBankDatabase* db = [] {
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf || Lib().handle == nullptr) return static_cast<MassBankDatabase*>(nullptr);
    auto* d = new MassBankDatabase;
    std::string error;
    auto reader = formats::SpectrumFileReader::Open(*sdf, &error);
    UVectorDbHandle* h = Lib().create(0, d->weightsFile.c_str(), d->base.c_str(), d->index.c_str());
    formats::ImportedSpectrum s;
    while (reader && h && reader->Next(s)) {
      if (!s.structure) continue;
      const int id = static_cast<int>(s.itemNumber);
      ++d->offered;
      if (Lib().add(h, id, &*s.structure) == 1) {
        ++d->written;
        d->names[id] = s.name;
        d->structures[id] = *s.structure;
      }
    }
    d->closedCount = Lib().close(h);
    Lib().weights(d->weightsFile.c_str(), d->weights.data());
    return d;
  }();
  return db;
}

// block.hits points into the hits vector. Moving a Search keeps that buffer, but the block of a
// copy would still point into the original's.
struct Search {
  SimilarityQuery block{};
  std::vector<StructureHit> hits;
  int result = 0;
};

// Fills the hits with 7s first, so that a test can tell entries the search left alone. The 5 is
// the user value and 25 to 100 the percent range that ProgressCapacityAndCancel expects back in
// the reports. A ringCount of 1 asks for structures with as many rings as the query.
Search RunSearch(const MassBankDatabase& db, const StructureRecord& query, int capacity, int sortMode = 0,
                 StructureStatusProc status = nullptr, int ringCount = 0) {
  Search s;
  s.hits.assign(capacity, StructureHit{7, 7, 7, 7});
  s.block = SimilarityQuery{0, sortMode, capacity, ringCount, 0, s.hits.data()};
  s.result = Lib().search(0, 310, db.weights.data(), db.base.c_str(), db.index.c_str(), &query, status, 5, 25, 100,
                          &s.block);
  return s;
}

TEST(YarbelLibrary, LoadsWithItsCFunctionsAndNoQt) {
  ASSERT_NE(Lib().handle, nullptr) << dlerror();
  const std::vector<void*> exports = Lib().Exports();
  EXPECT_EQ(exports.size(), 19u);
  for (size_t i = 0; i < exports.size(); ++i) EXPECT_NE(exports[i], nullptr) << "export " << i;
  EXPECT_EQ(dlsym(Lib().handle, "_ZN6yarbel15PerceiveDrawingEPKNS_16StructureDrawingEiPNS_17PerceivedMoleculeES4_S4_"),
            nullptr);  // internals stay hidden
  EXPECT_EQ(Lib().numGroups(), 310);
  // ldd also lists indirect dependencies, so Qt pulled in by another library would be found too.
  FILE* pipe = popen("ldd " YARBEL_LIBRARY_PATH, "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  EXPECT_EQ(out.find("Qt"), std::string::npos) << out;
}

TEST(YarbelLibrary, CalculateUVectorWritesTheVectorAndTheNames) {
  ASSERT_NE(Lib().handle, nullptr);
  Vector v;
  // One slot of 30 bytes per group, so the name of group 140 starts at byte 4200. The x filling
  // makes the string comparisons fail unless the terminating zeros are written too.
  std::vector<char> names(310 * 30, 'x');
  const StructureRecord methanol = Draw({"", "OH"}, {{0, 1, 1}});
  ASSERT_EQ(Lib().calculate(0, &methanol, &v.v, names.data()), 1);
  EXPECT_EQ(v.Groups(), (std::map<int, int>{{140, 1}, {198, 1}}));
  EXPECT_STREQ(names.data() + 140 * 30, "-CH3");
  EXPECT_STREQ(names.data() + 309 * 30, ">Pb<");
  // Refusals write nothing: a type 5 bond, a record without bonds, no structure.
  std::vector<char> untouched(310 * 30, 'x');
  // Draw stores order 5 as bondType 4. The second bond is an ordinary one, so the refusal comes
  // from the first.
  const StructureRecord query = Draw({"", "", ""}, {{0, 1, 5}, {1, 2, 1}});
  const StructureRecord empty{};
  EXPECT_EQ(Lib().calculate(0, &query, &v.v, untouched.data()), 0);
  EXPECT_EQ(Lib().calculate(0, &empty, &v.v, untouched.data()), 0);
  EXPECT_EQ(Lib().calculate(0, nullptr, &v.v, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<char>(310 * 30, 'x'));
}

TEST(YarbelDatabase, MassBankStructuresAreWrittenAndLookedUp) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  MassBankDatabase* db = Database();
  ASSERT_NE(db, nullptr);
  // These two numbers belong to the ei.sdf in use and to the current perception rules; a change in
  // either shifts them.
  EXPECT_EQ(db->offered, 11710);
  EXPECT_EQ(db->written, 11372);  // perception refuses the rest (bench/README.md)
  EXPECT_EQ(db->closedCount, db->written);
  EXPECT_EQ(Lib().numberOf(db->base.c_str()), db->written);
  EXPECT_EQ(std::filesystem::file_size(db->index), 8u * db->written);
  // The stored vector is the calculated one, for the first, a middle and the last identifier.
  for (int id : {db->names.begin()->first, 5000, db->names.rbegin()->first}) {
    // 5000 may be one of the refused structures; the two ends of the map are known to be written.
    if (!db->structures.count(id)) continue;
    Vector stored, calculated;
    std::vector<char> names(310 * 30);
    ASSERT_EQ(Lib().byId(0, db->base.c_str(), db->index.c_str(), id, &stored.v), 1) << id;
    ASSERT_EQ(Lib().calculate(0, &db->structures[id], &calculated.v, names.data()), 1);
    EXPECT_EQ(stored.Groups(), calculated.Groups()) << id;
  }
  Vector missing;
  EXPECT_EQ(Lib().byId(0, db->base.c_str(), db->index.c_str(), 1295, &missing.v), -69);  // methane: not written
  EXPECT_EQ(Lib().byId(0, db->base.c_str(), db->index.c_str(), 99999, &missing.v), -69);
  EXPECT_EQ(Lib().byId(1, db->base.c_str(), db->index.c_str(), 2, &missing.v), -69);
  // Weights: rare groups weigh more; -CH3 occurs in most structures.
  EXPECT_LT(db->weights[140], 0.05f);
  EXPECT_FLOAT_EQ(db->weights[72], 1.0f);  // a repeated row never counts: total 0
}

TEST(YarbelDatabase, SmallFilesAndTheirLookups) {
  ASSERT_NE(Lib().handle, nullptr);
  testing_support::TempDir dir;
  const std::string base = (dir / "b").string(), index = (dir / "i").string();
  const StructureRecord methanol = Draw({"", "OH"}, {{0, 1, 1}});
  const StructureRecord ethanol = Draw({"", "", "OH"}, {{0, 1, 1}, {1, 2, 1}});
  // Two records: the bisection finds both ends.
  UVectorDbHandle* h = Lib().create(0, nullptr, base.c_str(), index.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Lib().add(h, 10, &methanol), 1);
  EXPECT_EQ(Lib().add(h, 20, &ethanol), 1);
  const StructureRecord noBond{};
  EXPECT_EQ(Lib().add(h, 30, &noBond), 0);
  EXPECT_EQ(Lib().close(h), 2);
  // Header, then record 10: id, rings 0, systems 0, n 2, indexes 140 198, counts 1 1.
  std::ifstream in(base, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The header is 8 bytes: 2 records, then 0x36 + 1 * 256 = 310 groups. The fields of a record
  // with n groups take 8 + 3n bytes, here 14, so the compared part ends at byte 22.
  // DamagedFilesGiveFailuresNotCrashes counts on the same layout for its offsets.
  const std::vector<uint8_t> head = {2, 0, 0, 0, 0x36, 1, 0, 0, 10, 0, 0, 0, 0, 0, 2, 0, 140, 0, 198, 0, 1, 1};
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
  Vector v;
  EXPECT_EQ(Lib().byId(0, base.c_str(), index.c_str(), 10, &v.v), 1);
  EXPECT_EQ(v.Groups(), (std::map<int, int>{{140, 1}, {198, 1}}));
  EXPECT_EQ(Lib().byId(0, base.c_str(), index.c_str(), 20, &v.v), 1);
  EXPECT_EQ(v.Groups(), (std::map<int, int>{{140, 1}, {141, 1}, {198, 1}}));
  // 15 lies between the two stored identifiers, so the search has to end without a match inside
  // the range.
  EXPECT_EQ(Lib().byId(0, base.c_str(), index.c_str(), 15, &v.v), -69);
  // An identifier in the index twice is refused.
  h = Lib().create(0, nullptr, base.c_str(), index.c_str());
  Lib().add(h, 10, &methanol);
  Lib().add(h, 10, &ethanol);
  // Both records count at close; the duplicate shows only at the lookup, which has no single
  // record to return.
  EXPECT_EQ(Lib().close(h), 2);
  EXPECT_EQ(Lib().byId(0, base.c_str(), index.c_str(), 10, &v.v), -69);
  // Never closed: the header still counts 0 records; an empty database finds nothing.
  h = Lib().create(0, nullptr, base.c_str(), index.c_str());
  Lib().add(h, 10, &methanol);
  // Flushes all open output streams, so that the 0 comes from the header in the file and not from
  // bytes still waiting in a buffer.
  std::fflush(nullptr);
  EXPECT_EQ(Lib().numberOf(base.c_str()), 0);
  Lib().close(h);
  h = Lib().create(0, nullptr, base.c_str(), index.c_str());
  EXPECT_EQ(Lib().close(h), 0);
  std::vector<float> weights(310, 1.0f);
  std::vector<StructureHit> hits(4);
  SimilarityQuery block{0, 0, 4, 0, 0, hits.data()};
  EXPECT_EQ(Lib().search(0, 310, weights.data(), base.c_str(), index.c_str(), &methanol, nullptr, 0, 0, 100, &block), 0);
  // Argument checks.
  EXPECT_EQ(Lib().create(0, nullptr, nullptr, index.c_str()), nullptr);
  EXPECT_EQ(Lib().create(0, nullptr, (dir / "none" / "b").string().c_str(), index.c_str()), nullptr);
  EXPECT_EQ(Lib().close(nullptr), 0);
  EXPECT_EQ(Lib().numberOf((dir / "none").string().c_str()), 0);
  EXPECT_EQ(Lib().weights((dir / "none").string().c_str(), weights.data()), 0);
}

TEST(YarbelSearch, FindsTheQueryFirstAndItsRelatives) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  MassBankDatabase* db = Database();
  ASSERT_NE(db, nullptr);
  // Every 500th structure: the best hit has similarity 1 and the query is among the hits
  // with similarity 1 (the library holds some compounds more than once).
  int queries = 0;
  for (auto it = db->structures.begin(); it != db->structures.end(); std::advance(it, 1)) {
    // Picks by identifier: 1, 501, 1001 and so on. Refused structures leave gaps, and the count
    // after the loop makes sure that enough queries remain.
    if (it->first % 500 != 1) continue;
    ++queries;
    Search s = RunSearch(*db, it->second, 50);
    ASSERT_GT(s.result, 0) << db->names[it->first];
    EXPECT_NEAR(s.hits[0].similarity, 1.0f, 1e-5f) << db->names[it->first];
    EXPECT_NEAR(s.hits[0].distance, 0.0f, 1e-4f);
    bool self = false;
    // The hits are in descending similarity, so the scan can stop at the first one below the
    // limit.
    for (int i = 0; i < s.result && s.hits[i].similarity > 0.99999f; ++i) self = self || s.hits[i].identifier == it->first;
    EXPECT_TRUE(self) << db->names[it->first];
    for (int i = 1; i < s.result; ++i) EXPECT_GE(s.hits[i - 1].similarity, s.hits[i].similarity);
  }
  EXPECT_GT(queries, 15);
  // 1-hexanol: its nearest relatives are other primary alcohols.
  const StructureRecord hexanol = Draw({"", "", "", "", "", "", "OH"}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1},
                                                                       {4, 5, 1}, {5, 6, 1}});
  Search s = RunSearch(*db, hexanol, 10);
  ASSERT_EQ(s.result, 10);
  int alcohols = 0;
  for (const StructureHit& h : s.hits) {
    const std::string& name = db->names[h.identifier];
    // A name with OL or ol anywhere adds 1. Eight of ten leaves room for relatives without it in
    // their name.
    alcohols += name.find("OL") != std::string::npos || name.find("ol") != std::string::npos;
  }
  EXPECT_GE(alcohols, 8);
  // Smallest distance first.
  Search byDistance = RunSearch(*db, hexanol, 10, 1);
  ASSERT_EQ(byDistance.result, 10);
  for (int i = 1; i < 10; ++i) EXPECT_LE(byDistance.hits[i - 1].distance, byDistance.hits[i].distance);
  // The same-ring-count filter: an acyclic query finds only acyclic structures.
  Search acyclic = RunSearch(*db, hexanol, 1000, 0, nullptr, 1);
  ASSERT_GT(acyclic.result, 0);
  // The same query without the filter is the control: if it found no rings either, the filter
  // check would prove nothing.
  Search all = RunSearch(*db, hexanol, 1000);
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  for (int i = 0; i < acyclic.result; ++i) {
    // The rings are counted afresh from the source structure, independent of what the search read
    // from the files.
    ASSERT_EQ(yarbel::PerceiveRecord(&db->structures[acyclic.hits[i].identifier], yarbel::kWithRings, m.get()), 1);
    ASSERT_EQ(m->ringCount, 0) << db->names[acyclic.hits[i].identifier];
  }
  bool ringed = false;
  for (int i = 0; i < all.result && !ringed; ++i) {
    ASSERT_EQ(yarbel::PerceiveRecord(&db->structures[all.hits[i].identifier], yarbel::kWithRings, m.get()), 1);
    ringed = m->ringCount > 0;
  }
  EXPECT_TRUE(ringed) << "without the filter, ring structures are among the 1000 best";
}

std::vector<EngineStatus> gScanReports;
int gScanCancelAt = -1;
// Stores each record before answering, so the copy keeps the reply as it came in. A report is
// three records; at the query of report r, counted from 0, the list holds 3r + 1, and the division
// gives r. With gScanCancelAt 2 the query finds 7 records, 7 / 3 = 2, and the third report is
// cancelled; -1 matches none.
void RecordScanStatus(EngineStatus* s) {
  gScanReports.push_back(*s);
  if (s->kind == kEngineStatusCancelQuery && static_cast<int>(gScanReports.size()) / 3 == gScanCancelAt) s->reply = 1;
}

TEST(YarbelSearch, ProgressCapacityAndCancel) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  MassBankDatabase* db = Database();
  ASSERT_NE(db, nullptr);
  const StructureRecord& query = db->structures.begin()->second;
  gScanReports.clear();
  gScanCancelAt = -1;
  Search s = RunSearch(*db, query, 400, 0, RecordScanStatus);
  EXPECT_EQ(s.result, 400);
  const int count = db->written;
  // One report per 1000 structures, rounded up: 11372 structures give 12371 / 1000 = 12 reports,
  // or 36 records.
  ASSERT_EQ(gScanReports.size(), 3u * static_cast<size_t>((count + 999) / 1000));
  for (size_t r = 0; r < gScanReports.size() / 3; ++r) {
    const int i = static_cast<int>(r) * 1000;
    EXPECT_EQ(gScanReports[3 * r].kind, kEngineStatusCancelQuery);
    // With 11372 structures the second report shows 25 + 75000 / 11372 = 31 and the last 25 +
    // 825000 / 11372 = 97; 100 is not reached.
    EXPECT_EQ(gScanReports[3 * r].percent, 25 + 75 * i / count);
    const intptr_t user = gScanReports[3 * r].userValue;  // packed record: read by value
    EXPECT_EQ(user, 5);
    EXPECT_EQ(gScanReports[3 * r + 1].kind, kEngineStatusPercent);
    EXPECT_EQ(gScanReports[3 * r + 2].kind, kEngineStatusText);
    EXPECT_EQ(std::string(gScanReports[3 * r + 2].text), std::to_string(i) + " structures scanned");
  }
  // Cancel at the third report: 0, and the hit array as it was.
  gScanReports.clear();
  gScanCancelAt = 2;
  Search cancelled = RunSearch(*db, query, 400, 0, RecordScanStatus);
  EXPECT_EQ(cancelled.result, 0);
  // The 7s from RunSearch are still there at both ends of the array.
  EXPECT_EQ(cancelled.hits[0].identifier, 7);
  EXPECT_EQ(cancelled.hits[399].similarity, 7.0f);
  // Wrong weight count, no capacity: 0, nothing touched.
  std::vector<StructureHit> hits(4, StructureHit{7, 7, 7, 7});
  SimilarityQuery block{0, 0, 4, 0, 0, hits.data()};
  // Each call has one wrong argument: first 309 weights with room for 4 hits, then the right
  // weights with no room.
  EXPECT_EQ(Lib().search(0, 309, db->weights.data(), db->base.c_str(), db->index.c_str(), &query, nullptr, 0, 0, 100,
                         &block), 0);
  block.hitCapacity = 0;
  EXPECT_EQ(Lib().search(0, 310, db->weights.data(), db->base.c_str(), db->index.c_str(), &query, nullptr, 0, 0, 100,
                         &block), 0);
  EXPECT_EQ(hits[0].identifier, 7);
}

TEST(YarbelDatabase, DamagedFilesGiveFailuresNotCrashes) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  MassBankDatabase* db = Database();
  ASSERT_NE(db, nullptr);
  std::ifstream baseIn(db->base, std::ios::binary), indexIn(db->index, std::ios::binary);
  const std::vector<char> base((std::istreambuf_iterator<char>(baseIn)), {});
  const std::vector<char> index((std::istreambuf_iterator<char>(indexIn)), {});
  testing_support::TempDir dir;
  const std::string b = (dir / "b").string(), i = (dir / "i").string();
  const auto write = [](const std::string& path, const std::vector<char>& bytes) {
    // The temporary stream replaces the old content and is closed at the end of the statement, so
    // the library reads the file as written.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  const StructureRecord& query = db->structures.begin()->second;
  const std::vector<int> ids = {db->structures.begin()->first, 5000, db->structures.rbegin()->first};
  // The fixed seed gives the same damage in every run, so a failure can be repeated.
  std::mt19937 random(1234);
  int failures = 0;
  // Writes a damaged pair of files, looks up three identifiers and runs a search. Damage may miss
  // the data in use, so a lookup may still succeed; what has to hold is that results stay in their
  // range and counts do not pass the arrays. failures counts the refused lookups for the check
  // after the rounds.
  const auto probe = [&](const std::vector<char>& damagedBase, const std::vector<char>& damagedIndex) {
    write(b, damagedBase);
    write(i, damagedIndex);
    for (int id : ids) {
      Vector v;
      const int r = Lib().byId(0, b.c_str(), i.c_str(), id, &v.v);
      EXPECT_TRUE(r == 1 || r == -69) << r;
      EXPECT_LE(v.v.count, 310);
      failures += r == -69;
    }
    std::vector<StructureHit> hits(20);
    SimilarityQuery block{0, 0, 20, 0, 0, hits.data()};
    const int found = Lib().search(0, 310, db->weights.data(), b.c_str(), i.c_str(), &query, nullptr, 0, 0, 100, &block);
    EXPECT_GE(found, 0);
    EXPECT_LE(found, 20);
  };
  // Cut anywhere, also inside the header and inside a record.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{7}, size_t{9}, base.size() / 2, base.size() - 1}) {
    probe(std::vector<char>(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(cut)), index);
  }
  // A cut at 5 falls inside the first 8-byte index entry; the base stays whole.
  for (size_t cut : {size_t{0}, size_t{5}, index.size() / 3}) {
    probe(base, std::vector<char>(index.begin(), index.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  // Flipped bytes: counts, entry counts, group indexes and offsets all turn into nonsense.
  for (int round = 0; round < 40; ++round) {
    std::vector<char> damagedBase = base, damagedIndex = index;
    for (int k = 0; k < 20; ++k) {
      damagedBase[random() % damagedBase.size()] = static_cast<char>(random());
      damagedIndex[random() % damagedIndex.size()] = static_cast<char>(random());
    }
    // Byte 14 is the n field of the first record: 8 of header, then 4 of identifier and one each
    // for rings and systems. 65535 entries would run far beyond the 310 slots of a Vector.
    if (round % 4 == 0) std::memset(damagedBase.data() + 8 + 6, 0xFF, 2);  // first record: n = 65535
    probe(damagedBase, damagedIndex);
  }
  EXPECT_GT(failures, 0);
  // A record naming group 400 is refused when looked up.
  std::vector<char> badGroup = base;
  const uint16_t g = 400;
  // Byte 16 is the first group index of the first record, and groups end at 309. Looking up ids[0]
  // relies on the smallest identifier having been added first, which makes it that record.
  std::memcpy(badGroup.data() + 8 + 8, &g, 2);
  write(b, badGroup);
  write(i, index);
  Vector v;
  EXPECT_EQ(Lib().byId(0, b.c_str(), i.c_str(), ids[0], &v.v), -69);
}

}  // namespace
