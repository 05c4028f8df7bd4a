// Search type 9: library passes, merging, scoring, ranking and the spectrum lookups, with a
// scripted structure library and with the real one on a small descriptor database.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/structure_similarity_search.h"
#include "yarbel/yarbel.h"

namespace tolvan {
namespace {

struct Call {
  int32_t start, end, capacity;
};

// A structure library whose answers the test sets. A call notes its progress slice and capacity,
// copies the scripted list to out and returns that list's length, whatever the query was. Nothing
// compares the length with capacity, so a scripted list has to fit in the caller's buffer; the
// lists here hold at most four hits.
class ScriptedBackend final : public StructureSearchBackend {
 public:
  std::vector<StructureSearchHit> homologs, similar;
  std::vector<Call> homologCalls, similarCalls;
  int32_t Homologs(const std::string&, const StructureRecord&, EngineStatusProc, intptr_t, int32_t start, int32_t end,
                   int32_t capacity, StructureSearchHit* out) override {
    homologCalls.push_back({start, end, capacity});
    std::copy(homologs.begin(), homologs.end(), out);
    return static_cast<int32_t>(homologs.size());
  }
  int32_t Similar(const std::string&, const std::vector<float>&, const StructureRecord&, EngineStatusProc, intptr_t,
                  int32_t start, int32_t end, const StructurePassOptions&, int32_t capacity,
                  StructureSearchHit* out) override {
    similarCalls.push_back({start, end, capacity});
    std::copy(similar.begin(), similar.end(), out);
    return static_cast<int32_t>(similar.size());
  }
};

// The library number starts at 0, so another number after a search shows that
// SearchStructuresInLibrary set it. A similarity of 2, above the 1 of an exact match, marks a
// homologue.
StructureSearchHit Hit(int32_t id, float distance, float similarity) { return {0, id, distance, similarity}; }

TEST(StructureSimilaritySearch, ProgressSlices) {
  // The passes share the part up to mid, here four fifths of the range. 80 / 3 is 26 in whole
  // numbers, so the slices end at 26, 52 and 78 and the last 2 steps before mid go unused. From 20
  // to 70 the span is 50, and the single pass ends at 20 + 40 = 60.
  const StructureProgressPlan plan = PlanStructureProgress(0, 100, 3);
  EXPECT_EQ(plan.mid, 80);
  EXPECT_EQ(plan.passes, (std::vector<std::pair<int32_t, int32_t>>{{0, 26}, {26, 52}, {52, 78}}));
  EXPECT_EQ(PlanStructureProgress(20, 70, 1).passes, (std::vector<std::pair<int32_t, int32_t>>{{20, 60}}));
}

TEST(StructureSimilaritySearch, LibraryPassKeepsAStructureFoundTwiceAsHomologue) {
  ScriptedBackend backend;
  backend.homologs = {Hit(5, 0, 2.0f), Hit(9, 0, 2.0f)};
  backend.similar = {Hit(7, 1, 0.9f), Hit(5, 0, 1.0f), Hit(8, 2, 0.5f)};
  // Hit 1 stands for the result of an earlier library: new hits are appended and the returned
  // count leaves it out. Two homologues and three similar hits share structure 5, which is dropped
  // from the similar ones, so 4 are added and the vector holds 5.
  std::vector<StructureSearchHit> hits{Hit(1, 0, 0.1f)};
  StructurePassOptions options;
  options.showHomologs = true;
  const int32_t n = SearchStructuresInLibrary(backend, "/lib/", 2, StructureRecord{}, {}, options, nullptr, 0, 0, 40, hits);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(hits.size(), 5u);
  std::vector<int32_t> ids;
  for (size_t i = 1; i < hits.size(); ++i) {
    ids.push_back(hits[i].identifier);
    EXPECT_EQ(hits[i].library, 2);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 9, 7, 8}));
  EXPECT_EQ(hits[0].library, 0);  // earlier hits are left alone
  ASSERT_EQ(backend.homologCalls.size(), 1u);
  EXPECT_EQ(backend.homologCalls[0].start, 0);
  // With homologues asked for, their pass gets the first quarter of the progress range and the
  // similarity pass starts where it ended.
  EXPECT_EQ(backend.homologCalls[0].end, 10);
  EXPECT_EQ(backend.similarCalls[0].start, 10);
  EXPECT_EQ(backend.similarCalls[0].end, 40);
  EXPECT_EQ(backend.similarCalls[0].capacity, 400);
  // Without homologues asked for, only the similarity search runs.
  options.showHomologs = false;
  hits.clear();
  EXPECT_EQ(SearchStructuresInLibrary(backend, "/lib/", 0, StructureRecord{}, {}, options, nullptr, 0, 0, 40, hits), 3);
  EXPECT_EQ(backend.homologCalls.size(), 1u);

  // The homologues, which all score alike, come as close as the similarity pass ranked them
  // (the query's own structure first), those it did not find after them in their own order.
  backend.homologs = {Hit(9, 0, 2.0f), Hit(4, 0, 2.0f), Hit(6, 0, 2.0f), Hit(5, 0, 2.0f)};
  // The similarity pass puts 5 before 6, so these two lead the homologues; 9 and 4 are not in its
  // list and follow in the order they were found. Of the similar hits just 7 is new, which makes 5
  // in all.
  backend.similar = {Hit(5, 0, 1.0f), Hit(7, 1, 0.9f), Hit(6, 2, 0.8f)};
  hits.clear();
  options.showHomologs = true;
  ASSERT_EQ(SearchStructuresInLibrary(backend, "/lib/", 0, StructureRecord{}, {}, options, nullptr, 0, 0, 40, hits), 5);
  ids.clear();
  for (const StructureSearchHit& hit : hits) ids.push_back(hit.identifier);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 9, 4, 7}));
  ids.clear();
  // The four homologues tie on both scores, so this order holds only if the sort leaves equal hits
  // in arrival order.
  for (const RankedStructureHit& hit : RankStructureHits(hits, 0)) ids.push_back(hit.identifier);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 9, 4, 7})) << "the ranking keeps the homologues' order";
}

TEST(StructureSimilaritySearch, ScoresAndRanking) {
  // The largest distance, 8, sets the scale of the distance score: 4 gives 1000 * (1 - 4/8) = 500,
  // 1 gives 875 and 8 gives 0. Similarity is multiplied by 1000 and cut, not rounded, so 0.9876
  // gives 987. The full 1000 is kept for homologues, which is why hit 2 stops at 999 on both.
  const std::vector<StructureSearchHit> hits = {Hit(1, 4.0f, 0.5f), Hit(2, 0.0f, 1.0f), Hit(3, 0, 2.0f),
                                                Hit(4, 1.0f, 0.9876f), Hit(5, 8.0f, 0.5f)};
  const std::vector<RankedStructureHit> bySimilarity = RankStructureHits(hits, 0);
  ASSERT_EQ(bySimilarity.size(), 5u);
  std::map<int32_t, std::pair<int32_t, int32_t>> scores;
  for (const auto& r : bySimilarity) scores[r.identifier] = {r.similarityScore, r.distanceScore};
  EXPECT_EQ(scores[3], std::make_pair(1000, 1000));  // homologue
  EXPECT_EQ(scores[2], std::make_pair(999, 999));    // 1000 capped
  EXPECT_EQ(scores[4], std::make_pair(987, 875));
  EXPECT_EQ(scores[1], std::make_pair(500, 500));
  EXPECT_EQ(scores[5], std::make_pair(500, 0));
  std::vector<int32_t> order;
  for (const auto& r : bySimilarity) order.push_back(r.identifier);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 4, 1, 5}));  // equal similarity: larger distance score first
  order.clear();
  for (const auto& r : RankStructureHits(hits, 1)) order.push_back(r.identifier);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 4, 1, 5}));
  // All distances 0: every distance score is 999.
  for (const auto& r : RankStructureHits({Hit(1, 0, 0.3f), Hit(2, 0, 0.2f)}, 1)) EXPECT_EQ(r.distanceScore, 999);
  // At most 400 kept, the best ones, ties in arrival order.
  std::vector<StructureSearchHit> many;
  // The better half arrives last, so cutting the list before sorting would keep the wrong hits.
  // Ids 450 to 899 tie at 0.75, and the first 400 of them end at 849.
  for (int i = 0; i < 900; ++i) many.push_back(Hit(i, 1.0f, i < 450 ? 0.25f : 0.75f));
  const auto kept = RankStructureHits(many, 0);
  ASSERT_EQ(kept.size(), 400u);
  EXPECT_EQ(kept.front().identifier, 450);
  EXPECT_EQ(kept.back().identifier, 849);
}

TEST(StructureSimilaritySearch, SpectrumLookupsConstraintsProgressAndTheCap) {
  std::vector<RankedStructureHit> ranked;
  // 1200 hits less the two that drop out leave 1198, still above the cap of 1000. Identifiers 0 to
  // 1001 are needed to fill it, as 3 and 5 give no spectrum.
  for (int i = 0; i < 1200; ++i) ranked.push_back({1, i, 900, 800});
  std::vector<size_t> reports;
  std::vector<HitScores> scores;
  std::vector<SpectrumLocator> spectra;
  CollectStructureSpectra(
      ranked,
      [](const RankedStructureHit& h) -> std::optional<SpectrumLocator> {
        if (h.identifier == 3) return std::nullopt;  // not found: skipped
        SpectrumLocator l;
        l.id = h.identifier * 10;
        l.library = static_cast<int8_t>(h.library);
        return l;
      },
      [](const SpectrumLocator& l) { return l.id != 50; },  // rejected by the constraints
      [&](size_t done, size_t total) {
        EXPECT_EQ(total, 1200u);
        reports.push_back(done);
      },
      scores, spectra);
  ASSERT_EQ(spectra.size(), 1000u);
  EXPECT_EQ(scores.size(), 1000u);
  // A dropped hit leaves no gap: structures 0, 1, 2, 4 and 6 fill the first five places. Scores
  // and spectra belong together by index.
  EXPECT_EQ(spectra[2].id, 20);
  EXPECT_EQ(spectra[3].id, 40);
  EXPECT_EQ(spectra[4].id, 60);
  EXPECT_EQ(scores[0].match, 900);
  EXPECT_EQ(scores[0].reverse, 800);
  EXPECT_EQ(scores[0].probability, -1);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0], 0u);
  EXPECT_EQ(reports[1], 50u);
  EXPECT_EQ(reports.back(), 1000u);  // the lookups stop once 1000 spectra are in
}

TEST(StructureSimilaritySearch, RealStructureLibraryOnASmallDatabase) {
  testing_support::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  // Methanol, ethanol, 1-propanol, propane: chains with a hydroxyl at the end (or none).
  const auto chain = [](int carbons, bool hydroxyl) {
    // A straight chain along x, as the rest of the record stays zero. A bond is a pair of points
    // 20 apart, so an inner atom appears twice: ethanol has 3 atoms, 2 bonds and 4 points at 0,
    // 20, 20 and 40, with the OH label on the last one at 40.
    StructureRecord r{};
    const int atoms = carbons + (hydroxyl ? 1 : 0);
    for (int b = 0; b + 1 < atoms; ++b) {
      r.pointX[2 * b] = 20 * b;
      r.pointX[2 * b + 1] = 20 * (b + 1);
    }
    r.bondEndCount = r.pointCount = 2 * (atoms - 1);
    if (hydroxyl) {
      r.labelX[0] = 20 * carbons;
      std::strcpy(r.labelText, "OH");
      r.labelCount = 1;
    }
    return r;
  };
  const std::vector<StructureRecord> library = {chain(1, true), chain(2, true), chain(3, true), chain(3, false)};
  UVectorDbHandle* db = CreateUDbase(0, (folder + "Cmb_Wts.sdb").c_str(), (folder + "Cmb_U_base.sdb").c_str(),
                                     (folder + "Cmb_U_indx.sdb").c_str());
  ASSERT_NE(db, nullptr);
  // The id is 100 plus the index, so 101 is ethanol and 103 propane. The base is closed before the
  // search, which is given the folder and not this handle.
  for (int id = 0; id < 4; ++id) ASSERT_EQ(AddUvector(db, 100 + id, &library[id]), 1);
  ASSERT_EQ(CloseUDbase(db), 4);
  // The search takes exactly 310 weights; equal ones favour no part of the descriptor. With 309,
  // as at the end of this test, it finds nothing.
  std::vector<float> weights(310, 1.0f);
  std::vector<StructureSearchHit> hits;
  StructurePassOptions options;
  options.matchRings = options.matchClusters = false;
  const int32_t n = SearchStructuresInLibrary(DefaultStructureSearchBackend(), folder, 1, chain(2, true), weights,
                                              options, nullptr, 0, 0, 100, hits);
  ASSERT_EQ(n, 4);
  const auto ranked = RankStructureHits(hits, 0);
  EXPECT_EQ(ranked[0].identifier, 101);  // ethanol itself
  // 999 and not 1000: ethanol came in through the similarity pass, not as a homologue.
  EXPECT_EQ(ranked[0].similarityScore, 999);
  EXPECT_EQ(ranked[0].library, 1);
  EXPECT_EQ(ranked.back().identifier, 103);  // propane shares only its methyls
  // Wrong weight count: nothing.
  hits.clear();
  EXPECT_EQ(SearchStructuresInLibrary(DefaultStructureSearchBackend(), folder, 1, chain(2, true),
                                      std::vector<float>(309, 1.0f), options, nullptr, 0, 0, 100, hits),
            0);
}

}  // namespace
}  // namespace tolvan
