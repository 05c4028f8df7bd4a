#pragma once
// Search type 9, structure similarity: every chosen library's structure searches (homologues
// and u-vector similarity, run by the structure library over the library folder's
// descriptor files), merged, scored and ranked, and then turned into spectrum hits of the
// engine. The structure library and the engine lookups are reached through small
// interfaces, so that the merging and ranking run in tests without either.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/structure_record.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/search_result.h"

namespace tolvan {

// One hit of the structure library: 16 bytes, as the library writes them.
struct StructureSearchHit {
  int32_t library = 0;  // index of the library it came from
  int32_t identifier = 0;
  float distance = 0;
  float similarity = 0;  // homologues 2.0, above every cosine similarity
};
static_assert(sizeof(StructureSearchHit) == 16);

inline constexpr int32_t kStructureHitsPerLibrary = 400;  // capacity of one library pass
inline constexpr int32_t kStructureHitsKept = 400;        // after the merge
inline constexpr int32_t kStructureSpectrumHits = 1000;   // in the result

struct StructurePassOptions {
  bool showHomologs = false;  // "Show Struct Homolog"
  int32_t sortMode = 0;       // 0 by similarity, 1 by distance
  bool matchRings = true;
  bool matchClusters = true;
};

// The structure library's two searches over one library folder (the folder ends with a
// separator). Each writes at most `capacity` hits to `out` and returns how many.
class StructureSearchBackend {
 public:
  virtual ~StructureSearchBackend() = default;
  virtual int32_t Homologs(const std::string& folder, const StructureRecord& query, EngineStatusProc status,
                           intptr_t userValue, int32_t percentStart, int32_t percentEnd, int32_t capacity,
                           StructureSearchHit* out) = 0;
  virtual int32_t Similar(const std::string& folder, const std::vector<float>& weights, const StructureRecord& query,
                          EngineStatusProc status, intptr_t userValue, int32_t percentStart, int32_t percentEnd,
                          const StructurePassOptions& options, int32_t capacity, StructureSearchHit* out) = 0;
};

// The structure library itself (libyarbel): homologues by structure hash over
// "Hmlg_base.sdb" and "Eval_base.sdb", u-vector similarity over "Cmb_U_base.sdb" and
// "Cmb_U_indx.sdb".
StructureSearchBackend& DefaultStructureSearchBackend();

// One library pass: homologues into the first part of the range (when asked for), then
// similar structures; a structure found both ways stays only as a homologue. The homologues
// come in the similarity pass's order of the same structures, those it did not find last.
// The hits, marked with `libraryIndex`, are appended to `hits`; the result is how many.
int32_t SearchStructuresInLibrary(StructureSearchBackend& backend, const std::string& folder, int32_t libraryIndex,
                                  const StructureRecord& query, const std::vector<float>& weights,
                                  const StructurePassOptions& options, EngineStatusProc status, intptr_t userValue,
                                  int32_t percentStart, int32_t percentEnd, std::vector<StructureSearchHit>& hits);

// The progress slices: library passes share [start, mid] (mid at 8/10 of the range) in
// equal integer steps; the spectrum lookups use [mid, end].
struct StructureProgressPlan {
  int32_t mid = 0;
  std::vector<std::pair<int32_t, int32_t>> passes;
};
StructureProgressPlan PlanStructureProgress(int32_t start, int32_t end, int32_t libraries);

struct RankedStructureHit {
  int32_t library = 0;
  int32_t identifier = 0;
  int32_t similarityScore = 0;  // 0-999, 1000 for a homologue
  int32_t distanceScore = 0;
};

// True when a ranks before b: by distance score (sortMode 1) or similarity score (else),
// the other score breaking ties.
bool CompareStructureHits(const RankedStructureHit& a, const RankedStructureHit& b, int32_t sortMode);

// Scores (homologues 1000/1000; else 1000 x similarity and 1000 x (1 - distance / the
// largest distance), each at most 999), stable sort, the best 400.
std::vector<RankedStructureHit> RankStructureHits(const std::vector<StructureSearchHit>& hits, int32_t sortMode);

// The spectrum of each ranked hit, in order, until `kStructureSpectrumHits`: `lookUp`
// gives the spectrum of a structure (nullopt skips the hit), `accept` (when set) is the
// constraint check, `progress` (when set) gets a position every 50 hits, counting from 0
// to `ranked.size()`.
void CollectStructureSpectra(const std::vector<RankedStructureHit>& ranked,
                             const std::function<std::optional<SpectrumLocator>(const RankedStructureHit&)>& lookUp,
                             const std::function<bool(const SpectrumLocator&)>& accept,
                             const std::function<void(size_t done, size_t total)>& progress,
                             std::vector<HitScores>& scores, std::vector<SpectrumLocator>& spectra);

}  // namespace tolvan

namespace tolvan {

struct Molecule;
class SpectrumRef;
struct SearchContext;

// The structural groups of the standard set: every group's name, and the groups a structure
// holds as (group index, occurrences), the most frequent first. Nullopt when the structure
// has no bonds or the structure library cannot type it.
struct StructureGroups {
  std::vector<std::string> names;
  std::vector<std::pair<int32_t, int32_t>> present;
};
std::optional<StructureGroups> ListStructureGroups(const Molecule& molecule);

// Search type 9 for the spectrum of `query` over the libraries chosen for it that have a
// descriptor database: a result titled "Structure: " and the query's name, with the
// similarity and distance scores as match and reverse match. Null after message 4005 when
// no library is chosen, and (silently) when no chosen library has a descriptor database; a
// query without a structure gives a result without hits. `useFileWeights` takes the group
// weights as read from the weights file, otherwise the customised copy. `progressWindow`
// (0: none) runs from progressStart to progressEnd.
std::unique_ptr<SearchResult> RunStructureSimilaritySearch(intptr_t progressWindow, const SearchContext& context,
                                                           const SpectrumRef* query, bool useFileWeights,
                                                           int progressStart, int progressEnd,
                                                           StructureSearchBackend& backend = DefaultStructureSearchBackend());

}  // namespace tolvan
