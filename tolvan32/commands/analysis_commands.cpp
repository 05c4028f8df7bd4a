// The analyses of one spectrum: its molecular weight alone and from its library hits, and
// its chlorine and bromine atoms from the isotope pattern (search/spectrum_analysis.h).

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/spectrum_search_commands.h"
#include "tolvan32/search/spectrum_analysis.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {
namespace {

// More hits than any hit list holds are taken for a damaged request.
constexpr int32_t kMaxAnalysedHits = 10000;

// The record's peaks, or false for a missing or empty record.
bool PeaksOf(const EngineRequest& r, RecordQuery* out) {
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

}  // namespace

int32_t CmdEstimateMw(EngineRequest& r) {
  r.result = 0;
  RecordQuery q;
  if (!PeaksOf(r, &q)) return kEngineBadArgument;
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
  const bool hasPeaks = PeaksOf(r, &q);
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

int32_t CmdEstimateClBr(EngineRequest& r) {
  if (r.analysis == nullptr) return kEngineBadArgument;
  EngineAnalysisResult& a = *r.analysis;
  a.chlorineCount = a.bromineCount = a.lineCount = a.probability = 0;
  a.chlorineProbability = a.bromineProbability = -1;
  std::memset(a.lines, 0, sizeof a.lines);
  RecordQuery q;
  if (!PeaksOf(r, &q)) return kEngineBadArgument;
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
