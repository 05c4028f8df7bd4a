/*
 * Finds library structures resembling a query molecule and turns them into a ranked list of
 * spectra. RunStructureSimilaritySearch picks the libraries that hold a similarity base, prepares
 * the query record once and searches each library through a backend that can be replaced. The hits
 * gather in one list, because distance scores are scaled by the largest distance over all
 * libraries and so can be worked out only after the last pass. The ranked structures are then
 * looked up as spectra and, when constraints apply, filtered one at a time through the engine.
 * ListStructureGroups stands apart and lists the groups found in one molecule.
 */
#include "tolvan/engine_client/structure_similarity_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "common/engine_constraints.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/engine_client/structure_groups.h"
#include "tolvan/engine_client/structure_services.h"

#include "yarbel/yarbel.h"

namespace tolvan {
namespace {

// Passes the two searches on to the structure library. Hits are written straight into the caller's
// array through a cast, so `out` must have room for `capacity` hits, counted in elements and not
// bytes. The object has no data of its own.
class YarbelBackend final : public StructureSearchBackend {
 public:
  int32_t Homologs(const std::string& folder, const StructureRecord& query, EngineStatusProc status,
                   intptr_t userValue, int32_t percentStart, int32_t percentEnd, int32_t capacity,
                   StructureSearchHit* out) override {
    EngineStatusTextScope texts;  // "... structures scanned" goes with the pass
    const std::string hash = folder + "Hmlg_base.sdb";
    const std::string values = folder + "Eval_base.sdb";
    HomologQuery block{capacity, reinterpret_cast<StructureHit*>(out)};
    return GetHomologID(hash.c_str(), values.c_str(), &query, status, userValue, percentStart, percentEnd, &block);
  }
  int32_t Similar(const std::string& folder, const std::vector<float>& weights, const StructureRecord& query,
                  EngineStatusProc status, intptr_t userValue, int32_t percentStart, int32_t percentEnd,
                  const StructurePassOptions& options, int32_t capacity, StructureSearchHit* out) override {
    EngineStatusTextScope texts;
    const std::string base = folder + "Cmb_U_base.sdb";
    const std::string index = folder + "Cmb_U_indx.sdb";
    SimilarityQuery block{0, options.sortMode, capacity, options.matchRings ? 1 : 0, options.matchClusters ? 1 : 0,
                          reinterpret_cast<StructureHit*>(out)};
    return GetSpaceGroupID(0, static_cast<int32_t>(weights.size()), weights.data(), base.c_str(), index.c_str(), &query,
                           status, userValue, percentStart, percentEnd, &block);
  }
};
// The casts above treat an array of one type as an array of the other, so the element sizes must
// agree. This compares sizes only: a change in the order or type of a field has to be made in both
// structs by hand.
static_assert(sizeof(StructureHit) == sizeof(StructureSearchHit));

}  // namespace

// One instance, built on the first call and kept until the program ends; callers share it and must
// not delete it.
StructureSearchBackend& DefaultStructureSearchBackend() {
  static YarbelBackend backend;
  return backend;
}

// Runs the homologue pass, if asked for, and then the similarity pass over one library, and
// appends the merged result to `hits`, leaving earlier entries alone. Returns how many were added.
// File names are joined directly to `folder`, so it must end with a separator.
int32_t SearchStructuresInLibrary(StructureSearchBackend& backend, const std::string& folder, int32_t libraryIndex,
                                  const StructureRecord& query, const std::vector<float>& weights,
                                  const StructurePassOptions& options, EngineStatusProc status, intptr_t userValue,
                                  int32_t percentStart, int32_t percentEnd, std::vector<StructureSearchHit>& hits) {
  // The homologue pass gets the first quarter of the range: 0 to 80 gives 0 to 20 and 20 to 80.
  // Without homologues the similarity pass still starts at the quarter.
  const int32_t quarter = percentStart + (percentEnd - percentStart) / 4;
  // Room for two full passes: the second writes from offset h, which is at most one pass's
  // capacity, so it cannot run past the end.
  std::vector<StructureSearchHit> found(2 * kStructureHitsPerLibrary);
  int32_t h = 0;
  if (options.showHomologs) {
    // The clamp makes a negative answer count as no hits and keeps a too large one from pushing h,
    // used below as offset and index, beyond the buffer.
    h = std::clamp(backend.Homologs(folder, query, status, userValue, percentStart, quarter, kStructureHitsPerLibrary,
                                    found.data()),
                   0, kStructureHitsPerLibrary);
  }
  const int32_t s = std::clamp(backend.Similar(folder, weights, query, status, userValue, quarter, percentEnd, options,
                                               kStructureHitsPerLibrary, found.data() + h),
                               0, kStructureHitsPerLibrary);
  found.resize(static_cast<size_t>(h + s));
  if (h > 0) {
    // Every homologue scores 1000 and 1000, so their order is the list's. The structure
    // library gives them in the order of its hash keys; they are listed as the similarity
    // pass ranked the same structures (closest first, the query's own structure leading),
    // those it did not find after them.
    std::unordered_map<int32_t, size_t> similarRank;
    // The first position wins for a repeated identifier, as emplace does not overwrite. Ranks
    // start at h rather than 0, which does not matter because they are only compared.
    for (size_t i = static_cast<size_t>(h); i < found.size(); ++i) similarRank.emplace(found[i].identifier, i);
    const auto rankOf = [&similarRank](const StructureSearchHit& hit) {
      const auto rank = similarRank.find(hit.identifier);
      return rank == similarRank.end() ? std::numeric_limits<size_t>::max() : rank->second;
    };
    // Homologues 7, 3, 9 with similarity hits 3, 5, 7 become 3, 7, 9. Those without a rank share
    // the largest value, so the stable sort leaves them last in their old order.
    std::stable_sort(
        found.begin(), found.begin() + h,
        [&rankOf](const StructureSearchHit& a, const StructureSearchHit& b) { return rankOf(a) < rankOf(b); });
    // A structure found by both passes stays only as a homologue, else it would be listed twice.
    // In the example above 3 and 7 leave the similarity part and the result is 3, 7, 9, 5.
    std::unordered_set<int32_t> homologs;
    for (int32_t i = 0; i < h; ++i) homologs.insert(found[i].identifier);
    found.erase(std::remove_if(found.begin() + h, found.end(),
                               [&](const StructureSearchHit& hit) { return homologs.count(hit.identifier) > 0; }),
                found.end());
  }
  // Identifiers are looked up per library later, so each hit must carry its library before the
  // lists are merged.
  for (StructureSearchHit& hit : found) hit.library = libraryIndex;
  hits.insert(hits.end(), found.begin(), found.end());
  return static_cast<int32_t>(found.size());
}

// Gives the first 80% of the range to the library passes, in equal steps, and leaves the rest from
// `mid` for the spectrum lookups. For 0 to 100 and three libraries, mid is 80 and the passes are
// 0-26, 26-52 and 52-78; integer division leaves the last 2 unused. With no libraries there are no
// passes, but mid is still set.
StructureProgressPlan PlanStructureProgress(int32_t start, int32_t end, int32_t libraries) {
  StructureProgressPlan plan;
  plan.mid = start + (end - start) * 8 / 10;
  if (libraries <= 0) return plan;
  const int32_t step = (plan.mid - start) / libraries;
  int32_t at = start;
  for (int32_t i = 0; i < libraries; ++i, at += step) plan.passes.emplace_back(at, at + step);
  return plan;
}

// Puts the higher score first: distance before similarity in mode 1, similarity before distance in
// any other mode. Two hits equal in both scores compare false either way, as the sort requires,
// and keep their incoming order.
bool CompareStructureHits(const RankedStructureHit& a, const RankedStructureHit& b, int32_t sortMode) {
  if (sortMode == 1) {
    if (a.distanceScore != b.distanceScore) return a.distanceScore > b.distanceScore;
    return a.similarityScore > b.similarityScore;
  }
  if (a.similarityScore != b.similarityScore) return a.similarityScore > b.similarityScore;
  return a.distanceScore > b.distanceScore;
}

// Turns raw values into scores from 0 to 1000, sorts them and keeps the best. With distances 2 and
// 8 the largest is 8, so they score 1000 * (1 - 0.25) = 750 and 0. Distance scores are therefore
// relative to this set of hits and cannot be compared between searches.
std::vector<RankedStructureHit> RankStructureHits(const std::vector<StructureSearchHit>& hits, int32_t sortMode) {
  float largest = 0;
  // The order of the arguments matters: std::max returns its first one when the comparison with a
  // NaN fails, so a NaN distance does not become the largest.
  for (const StructureSearchHit& hit : hits) largest = std::max(largest, hit.distance);
  const auto score = [](double value) {
    // Truncated toward zero and capped at 999; a NaN from a damaged file scores 0.
    if (!(value > 0)) return 0;
    // The cap keeps 1000 for homologues: even a similarity of exactly 1.0 gives 999, so homologues
    // come first in both sort modes.
    return static_cast<int32_t>(std::min(999.0, std::trunc(value)));
  };
  std::vector<RankedStructureHit> ranked;
  ranked.reserve(hits.size());
  for (const StructureSearchHit& hit : hits) {
    RankedStructureHit r{hit.library, hit.identifier, 1000, 1000};
    // A similarity above 1.5 marks a homologue, which keeps the 1000 and 1000 set above. Written
    // as a negation so that a NaN falls into the scored branch and gets 0.
    if (!(hit.similarity > 1.5f)) {
      r.similarityScore = score(1000.0 * hit.similarity);
      // When all distances are 0 the share is 0 without a division, and the score ends at the 999
      // cap.
      const double share = largest > 0 ? hit.distance / static_cast<double>(largest) : 0.0;
      r.distanceScore = score(1000.0 * (1.0 - share));
    }
    ranked.push_back(r);
  }
  // Stable, so that tied hits, homologues among them, keep the order of the libraries and the
  // order each library's search gave them.
  std::stable_sort(ranked.begin(), ranked.end(), [sortMode](const RankedStructureHit& a, const RankedStructureHit& b) {
    return CompareStructureHits(a, b, sortMode);
  });
  if (ranked.size() > static_cast<size_t>(kStructureHitsKept)) ranked.resize(kStructureHitsKept);
  return ranked;
}

// Walks the ranked hits in order and appends to `scores` and `spectra` together, so equal indexes
// belong to the same hit. Hits without a spectrum or refused by `accept` do not count toward the
// limit, and later ones take their place. `accept` and `progress` may be empty; `lookUp` must not
// be.
void CollectStructureSpectra(const std::vector<RankedStructureHit>& ranked,
                             const std::function<std::optional<SpectrumLocator>(const RankedStructureHit&)>& lookUp,
                             const std::function<bool(const SpectrumLocator&)>& accept,
                             const std::function<void(size_t done, size_t total)>& progress,
                             std::vector<HitScores>& scores, std::vector<SpectrumLocator>& spectra) {
  for (size_t i = 0; i < ranked.size() && spectra.size() < static_cast<size_t>(kStructureSpectrumHits); ++i) {
    if (progress && i % 50 == 0) progress(i, ranked.size());
    const std::optional<SpectrumLocator> spectrum = lookUp(ranked[i]);
    if (!spectrum || (accept && !accept(*spectrum))) continue;
    HitScores s;
    s.match = ranked[i].similarityScore;
    s.reverse = ranked[i].distanceScore;
    s.probability = -1;
    scores.push_back(s);
    spectra.push_back(*spectrum);
  }
}

}  // namespace tolvan

namespace tolvan {
namespace {

// The query as the structure library takes it: with bonds, prepared by the engine.
bool QueryStructureRecord(const Molecule& molecule, StructureRecord& record) {
  // A structure without bonds is refused here, so both callers treat it like one that could not be
  // converted.
  if (!MoleculeToStructureRecord(molecule, record) || record.bondEndCount <= 0) return false;
  PrepareStructureRecord(record);
  return true;
}


}  // namespace

// Gives the names of all groups and those present in the molecule with their counts. Returns
// nullopt when the molecule gives no usable record, the library reports no groups or the
// calculation fails.
std::optional<StructureGroups> ListStructureGroups(const Molecule& molecule) {
  StructureRecord record{};
  if (!QueryStructureRecord(molecule, record)) return std::nullopt;
  const int32_t count = GetNumGroups();
  if (count <= 0) return std::nullopt;
  std::vector<uint16_t> indexes(static_cast<size_t>(count));
  std::vector<uint8_t> counts(static_cast<size_t>(count));
  std::vector<char> names(static_cast<size_t>(count) * kGroupNameSlot);
  // The library fills arrays owned here, each sized for the full number of groups; they must not
  // be resized while `vector` points into them.
  UVector vector{0, indexes.data(), counts.data()};
  if (CalculateUVector(0, &record, &vector, names.data()) != 1) return std::nullopt;
  StructureGroups groups;
  for (int32_t g = 0; g < count; ++g) {
    const char* slot = names.data() + static_cast<size_t>(g) * kGroupNameSlot;
    // The length is bounded by the slot, so a name that fills it without a terminating zero does
    // not run into the next one.
    groups.names.emplace_back(slot, strnlen(slot, kGroupNameSlot));
  }
  for (int32_t i = 0; i < vector.count && i < count; ++i) {
    groups.present.emplace_back(indexes[static_cast<size_t>(i)], counts[static_cast<size_t>(i)]);
  }
  // The most frequent groups first; equal counts in group order.
  std::stable_sort(groups.present.begin(), groups.present.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return groups;
}

// Null means there was nothing to search: no query, no library chosen (the one case with a
// message) or none with a similarity base. A query without a usable structure, or a search without
// hits, gives an empty result instead. The result points at `query` and at the options and
// constraints inside `context`, so these must outlive it.
std::unique_ptr<SearchResult> RunStructureSimilaritySearch(intptr_t progressWindow, const SearchContext& context,
                                                           const SpectrumRef* query, bool useFileWeights,
                                                           int progressStart, int progressEnd,
                                                           StructureSearchBackend& backend) {
  if (query == nullptr) return nullptr;
  LibrarySelection selection{};
  const int chosen = context.libraries.FillSelection(selection, kSearchStructureSimilarity);
  if (chosen == 0) {
    ShowMessage(kMsgNoLibraries);
    return nullptr;
  }
  std::vector<SelectedLibrary> libraries;
  for (int i = 0; i < chosen && i < kSelectionCapacity; ++i) {
    if (selection.kinds[i] & kSelectionKindReplicate) continue;
    const int32_t position = selection.positions[i];
    if (position < 0 || position >= context.libraries.size()) continue;
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::u8path(context.libraries.record(position).path) / "Cmb_U_base.sdb";
    // Libraries without the base file are dropped before the progress plan is made, so the range
    // is shared only among those searched. The error_code form makes an unreadable path count as a
    // missing file instead of throwing.
    if (!std::filesystem::is_regular_file(base, error)) continue;
    libraries.push_back(SelectedLibrary{position, selection.kinds[i]});
  }
  if (libraries.empty()) return nullptr;

  const StructureProgressPlan plan =
      PlanStructureProgress(progressStart, progressEnd, static_cast<int32_t>(libraries.size()));
  const SearchOptions& options = context.settings.searchOptions;
  auto result = std::make_unique<SearchResult>();
  result->searchType = kSearchStructureSimilarity;
  result->searchOptions = &options;
  result->query = query;
  result->title = "Structure: " + query->get().Name;
  // Created before the early returns below, so even an empty result has a score list.
  result->hitScores = std::make_unique<std::vector<HitScores>>();

  StructureRecord record{};
  if (!QueryStructureRecord(query->get().Structure.molecule(), record)) return result;

  StructurePassOptions pass;
  pass.showHomologs = options.showHomologues;
  pass.sortMode = options.structureSortMode;
  pass.matchRings = options.matchRings;
  pass.matchClusters = options.matchClusters;
  const std::vector<float>& weights = useFileWeights ? context.loadedWeights : context.weights;
  EngineUiHooks* hooks = GetEngineUiHooks();
  std::vector<StructureSearchHit> hits;
  for (size_t i = 0; i < libraries.size(); ++i) {
    const LibraryRecord& library = context.libraries.record(libraries[i].position);
    if (progressWindow != 0 && hooks != nullptr) hooks->SetProgressLine(progressWindow, 2, library.name);
    SearchStructuresInLibrary(backend, library.path + "/", libraries[i].position, record, weights, pass,
                              HomologSearchCallback, progressWindow, plan.passes[i].first, plan.passes[i].second,
                              hits);
  }
  if (hits.empty()) return result;

  const std::vector<RankedStructureHit> ranked = RankStructureHits(hits, options.structureSortMode);
  std::unique_ptr<EngineConstraintBlock> block;
  const SearchConstraints& constraints = context.settings.constraints;
  // The constraints are tested and converted as for a library spectrum search, not under this
  // search's own type, and the block is built only when they are in use and active.
  if (constraints.useInLibrarySearch &&
      HasActiveConstraints(constraints, kSearchLibrarySpectrum, LibrarySearchSetupOf(context).exactMassRange)) {
    block = std::make_unique<EngineConstraintBlock>();
    ConstraintsToEngineBlock(kSearchLibrarySpectrum, constraints, *block, LibrarySearchSetupOf(context).exactMassRange);
  }
  // Each hit carries a position taken from `libraries`, so the loop finds it; the last return only
  // completes the function.
  const auto kindOf = [&](int32_t position) {
    for (const SelectedLibrary& l : libraries) {
      if (l.position == position) return l.kind;
    }
    return uint8_t{kSelectionKindMain};
  };
  CollectStructureSpectra(
      ranked,
      [&](const RankedStructureHit& hit) -> std::optional<SpectrumLocator> {
        // A fresh request for each lookup, so nothing set for one hit carries over to the next.
        EngineRequestPtr request = MakeEngineRequest();
        SpectrumLocator found;
        if (!EngineFindId(*request, hit.library, kindOf(hit.library), hit.identifier, found)) return std::nullopt;
        return found;
      },
      block ? std::function<bool(const SpectrumLocator&)>([&](const SpectrumLocator& locator) {
        EngineRequestPtr request = MakeEngineRequest();
        // The engine filters hit lists, so the spectrum is passed as a list of one and is kept if
        // the count is still at least 1 after the call.
        std::vector<EngineHit> one(1);
        one[0] = EngineHit{locator.id, locator.extra, locator.library};
        request->hits = one.data();
        request->hitCapacity = 1;
        request->hitCount = 1;
        request->maxHits = 1;
        request->constraints = block.get();
        CallEngine(*request, ENGINE_APPLY_CONSTRAINTS);
        // The request only borrows the block and the local list; detaching them leaves it with no
        // pointers to either when it is released.
        request->constraints = nullptr;
        const bool kept = request->hitCount >= 1;
        request->hits = nullptr;
        request->hitCapacity = 0;
        return kept;
      })
            : std::function<bool(const SpectrumLocator&)>(),
      [&](size_t done, size_t total) {
        if (progressWindow == 0 || hooks == nullptr || total == 0) return;
        // From mid 80 to end 100, hit 50 of 200 shows 80 + 20 * 50 / 200 = 85. The product is
        // taken in 64 bits and before the division, which would otherwise round to 0.
        hooks->SetProgressPosition(progressWindow,
                                   plan.mid + static_cast<int>((progressEnd - plan.mid) * static_cast<int64_t>(done) /
                                                               static_cast<int64_t>(total)));
      },
      *result->hitScores, result->hits);
  if (block) result->constraintsUsed = &constraints;
  return result;
}

}  // namespace tolvan
