// The analyses of one spectrum: its molecular weight alone and from its library hits, and
// its chlorine and bromine atoms from the isotope pattern (search/spectrum_analysis.h).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/commands/search_request.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/index/substructure_table.h"
#include "tolvan32/search/spectrum_analysis.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

// The substructure table of a library, or that it has none (not looked for again).
struct KeptSubstructures {
  std::unique_ptr<SubstructureTable> table;
};

namespace {

// More hits than any hit list holds are taken for a damaged request.
constexpr int32_t kMaxAnalysedHits = 10000;

// The record's peaks, or false for a missing or empty record.
bool RecordPeaksOf(const EngineRequest& r, RecordQuery* out) {
  if (r.record == nullptr) return false;
  *out = QueryOfRecord(*r.record);
  return !out->mz.empty();
}

search::HalogenEstimate EstimateOf(const RecordQuery& q) { return search::EstimateMolecularIon(q.mz, q.abundance); }

// What one hit brings to the MW estimate: its library's MW and its own molecular ion.
bool EvidenceOf(const EngineHit& hit, int32_t match, int32_t reverse, search::HitEvidence* out) {
  std::shared_ptr<Library> library;
  if (Engine::Instance().Library(hit.library, &library) != kEngineOk) return false;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (library->Index(&snapshot) != kEngineOk) return false;
  const auto row = snapshot->RowOf(hit.id);
  if (!row) return false;
  out->mw = snapshot->nominalMW()[*row];
  out->molecularIon = search::EstimateMolecularIon(snapshot->PeakMz(*row), snapshot->PeakAbundance(*row)).molecularIon;
  out->match = match;
  out->reverse = reverse;
  return true;
}

// The substructure table of a registered library, read once per snapshot of its files;
// null when the library has none.
const SubstructureTable* SubstructuresOf(const std::shared_ptr<Library>& library,
                                         const std::shared_ptr<const LibraryIndex>& snapshot) {
  auto& cache = MadeOnFirstUse(Engine::Instance().kept().substructures);
  KeptSubstructures* kept = cache.Current(library, snapshot);
  if (kept == nullptr) {
    auto made = std::make_unique<KeptSubstructures>();
    made->table = SubstructureTable::Open(library->folder(), GenerationOf(*snapshot), snapshot->size());
    kept = cache.Keep(library, snapshot, std::move(made));
  }
  return kept->table.get();
}

// The first registered main library with substructure files: its list is the one the
// client shows (its SUBINFO), so only its spectra count.
struct Reference {
  int position = -1;
  std::shared_ptr<Library> library;
  std::shared_ptr<const LibraryIndex> snapshot;
  const SubstructureTable* table = nullptr;
};
Reference ReferenceLibrary() {
  const Engine& engine = Engine::Instance();
  for (int p = 0; p < static_cast<int>(engine.registeredCount()); ++p) {
    Reference ref;
    if (engine.Library(p, &ref.library) != kEngineOk || ref.library->kind() != LibraryKind::kMain) continue;
    if (ref.library->Index(&ref.snapshot) != kEngineOk) continue;
    ref.table = SubstructuresOf(ref.library, ref.snapshot);
    if (ref.table == nullptr) continue;
    ref.position = p;
    return ref;
  }
  return {};
}

}  // namespace

int32_t CmdEstimateMw(EngineRequest& r) {
  r.result = 0;
  RecordQuery q;
  if (!RecordPeaksOf(r, &q)) return kEngineBadArgument;
  r.result = EstimateOf(q).molecularIon;
  return kEngineOk;
}

int32_t CmdEstimateMwFromHits(EngineRequest& r) {
  if (r.analysis == nullptr) return kEngineBadArgument;
  EngineAnalysisResult& a = *r.analysis;
  std::memset(a.mwCandidates, 0, sizeof a.mwCandidates);
  std::memset(a.mwScores, 0, sizeof a.mwScores);
  const int32_t n = r.hitCount;
  if (n < 0 || n > kMaxAnalysedHits || (n > 0 && (r.hits == nullptr || r.values1 == nullptr))) return kEngineBadArgument;
  RecordQuery q;
  const bool hasPeaks = RecordPeaksOf(r, &q);
  if (!hasPeaks && n == 0) return kEngineBadArgument;
  const auto* reverse = static_cast<const int32_t*>(r.aux);
  std::vector<search::HitEvidence> evidence;
  for (int32_t i = 0; i < n; ++i) {
    search::HitEvidence e;
    if (EvidenceOf(r.hits[i], r.values1[i], reverse ? reverse[i] : r.values1[i], &e)) evidence.push_back(e);
  }
  const auto candidates = search::EstimateMwFromHits(q.mz, q.abundance, evidence);
  for (size_t i = 0; i < candidates.size() && i < 5; ++i) {
    a.mwCandidates[i] = candidates[i].mw;
    a.mwScores[i] = candidates[i].score;
  }
  return kEngineOk;
}

int32_t CmdSubstructureScores(EngineRequest& r) {
  if (r.analysis == nullptr) return kEngineBadArgument;
  int32_t* values = r.analysis->substructureValues;
  std::memset(values, 0, sizeof r.analysis->substructureValues);
  const int32_t n = r.hitCount;
  if (n <= 0 || n > kMaxAnalysedHits || r.hits == nullptr || r.values1 == nullptr) return kEngineBadArgument;
  const Reference ref = ReferenceLibrary();
  if (ref.table == nullptr) return kEngineNotFound;
  const SubstructureTable& table = *ref.table;
  // Each hit with a structure votes by its match factor; the library's own share of each
  // substructure stands in for half a hit, so a few weak hits stay near it.
  constexpr double kPriorWeight = 0.5;
  std::vector<double> votes(table.size(), 0.0);
  double weight = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (r.hits[i].library != ref.position) continue;
    const auto row = ref.snapshot->RowOf(r.hits[i].id);
    if (!row || !table.HasStructure(*row)) continue;
    const double w = std::pow(std::clamp(r.values1[i], 0, 999) / 999.0, 4);
    weight += w;
    for (size_t s = 0; s < table.size(); ++s)
      if (table.Holds(*row, s)) votes[s] += w;
  }
  if (weight <= 0) return kEngineNotFound;  // no hit of the reference library has a structure
  for (size_t s = 0; s < table.size(); ++s) {
    const double prior = (table.Count(s) + 1.0) / (table.structures() + 2.0);
    values[s] = static_cast<int32_t>(std::lround(999 * (votes[s] + kPriorWeight * prior) / (weight + kPriorWeight)));
  }
  return kEngineOk;
}

int32_t CmdEstimateClBr(EngineRequest& r) {
  if (r.analysis == nullptr) return kEngineBadArgument;
  EngineAnalysisResult& a = *r.analysis;
  a.chlorineCount = a.bromineCount = a.lineCount = a.probability = 0;
  a.chlorineProbability = a.bromineProbability = -1;
  std::memset(a.lines, 0, sizeof a.lines);
  RecordQuery q;
  if (!RecordPeaksOf(r, &q)) return kEngineBadArgument;
  const search::HalogenEstimate e = EstimateOf(q);
  a.chlorineCount = e.chlorine;
  a.bromineCount = e.bromine;
  a.probability = e.probability;
  a.chlorineProbability = e.chlorinePresent;
  a.bromineProbability = e.brominePresent;
  const size_t lines = std::min(e.lines.size(), size_t{8});
  for (size_t i = 0; i < lines; ++i)
    std::memcpy(a.lines[i], e.lines[i].data(), std::min(e.lines[i].size(), sizeof a.lines[i] - 1));
  a.lineCount = static_cast<int32_t>(lines);
  return kEngineOk;
}

}  // namespace tolvan32
