#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "tolvan32/search/tandem_open_search.h"
#include "tolvan32/search/tandem_scratch.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

namespace {

bool Better(const Ranked& x, const Ranked& y) {
  if (x.score != y.score) return x.score > y.score;
  if (x.tie != y.tie) return x.tie < y.tie;
  if (x.hit.library != y.hit.library) return x.hit.library < y.hit.library;
  return x.hit.spectrum < y.hit.spectrum;
}

// The neutral-loss kind on the spectra of an index that have no precursor m/z (EI spectra):
// the fragment index holds no losses of theirs, so each is scored in full, its losses taken
// from the mass request.lossReference gives in the precursor's place. False when cancelled
// (asked every so many spectra, reporting `percent`).
bool ScoreLossesWithoutPrecursor(const TandemIndex& index, uint32_t library, const PreparedTandem& q,
                                 const TandemRequest& request, TandemScorer& scorer, int percent,
                                 std::vector<Ranked>& ranked) {
  constexpr uint32_t kProgressStride = 1u << 14;
  for (uint32_t s = 0; s < index.size(); ++s) {
    if (s % kProgressStride == kProgressStride - 1 && request.progress && request.progress(percent)) return false;
    if (index.precursor(s) > 0) continue;
    const double reference = request.lossReference(library, s);
    if (!(reference > 0)) continue;
    if (auto r = RankedHit(index, library, q, request, scorer, s, 0, reference)) ranked.push_back(*r);
  }
  return true;
}

}  // namespace

SearchOutcome SearchTandem(std::span<const TandemIndex* const> indexes, const TandemSpectrumIn& query,
                           const TandemRequest& request) {
  SearchOutcome out;
  const bool window = request.precursor.value > 0;
  const bool hasPrecursor = query.precursor > 0 && std::isfinite(query.precursor);
  if (request.maxHits < 0 || std::find(indexes.begin(), indexes.end(), nullptr) != indexes.end() ||
      (!hasPrecursor && (window || request.kind != TandemKind::kIdentity))) {
    out.status = SearchStatus::kBadRequest;
    return out;
  }
  if (request.progress && request.progress(0)) {
    out.status = SearchStatus::kCancelled;
    return out;
  }
  // The workers of the open searches, asleep since the last search, wake while the query is
  // prepared: on eight processors the last of them joined the sums phase of one search in
  // ten 140 to 200 us after the caller began it, and 70 to 80 us with the alert.
  if (!window) {
    if (const std::unique_ptr<WorkerTeam>& team = ThreadPairScratch().team) team->Alert();
  }
  // Kept from search to search: a query whose candidates tie at the bar lists ten thousand
  // hits and more, and memory of that size taken afresh for every search came from the
  // system page by page, while the scores were taken in on the one thread that takes them.
  thread_local std::vector<Ranked> listed;
  std::vector<Ranked>& ranked = listed;
  ranked.clear();
  OpenSearch::Kept kept;  // the best scores of the open searches so far
  const int count = static_cast<int>(indexes.size());
  for (int k = 0; k < count; ++k) {
    const TandemIndex& index = *indexes[static_cast<size_t>(k)];
    const PreparedTandem q = PrepareTandem(query, index.preparation());
    const double t = window ? request.precursor.At(q.precursor) : 0;
    TandemScorer scorer(q, request);
    if (window) {
      for (uint32_t s : index.ByPrecursor(q.precursor - t, q.precursor + t)) {
        if (auto r = RankedHit(index, static_cast<uint32_t>(k), q, request, scorer, s)) ranked.push_back(*r);
      }
    } else if (!q.mz.empty()) {
      OpenSearch open{index, static_cast<uint32_t>(k), q, request, scorer};
      open.Run(kept, ranked);
      if (request.kind == TandemKind::kNeutralLoss && request.lossReference &&
          !ScoreLossesWithoutPrecursor(index, static_cast<uint32_t>(k), q, request, scorer, k * 100 / count, ranked)) {
        out.status = SearchStatus::kCancelled;
        break;
      }
      if (request.progress && request.progress(static_cast<int>((k + 1) * 100 / count) - 1)) {
        out.status = SearchStatus::kCancelled;
      }
    }
    if (out.status != SearchStatus::kOk) break;
  }
  out.spectraScored = ranked.size();
  // The open searches list every hit that could still be among the best when it was scored;
  // those under the weakest of the best `maxHits` scores are out of the answer, and leaving
  // them out before the sort spares it moving them.
  if (request.maxHits > 0 && kept.size() >= static_cast<size_t>(request.maxHits)) {
    std::erase_if(ranked, [bar = kept.top()](const Ranked& r) { return r.score < bar; });
  }
  // Better orders every two hits (no spectrum is listed twice), so a selection and a sort
  // give the partial sort's order; they move the hits less than its heap does.
  const auto better = [](const Ranked& x, const Ranked& y) { return Better(x, y); };
  const size_t keep = std::min(ranked.size(), static_cast<size_t>(request.maxHits));
  const auto answer = ranked.begin() + static_cast<std::ptrdiff_t>(keep);
  if (keep > 0 && answer != ranked.end()) std::nth_element(ranked.begin(), answer - 1, ranked.end(), better);
  std::sort(ranked.begin(), answer, better);
  ranked.resize(keep);
  out.hits.reserve(keep);
  for (const Ranked& r : ranked) out.hits.push_back(r.hit);
  if (out.status == SearchStatus::kOk && request.progress && request.progress(100)) out.status = SearchStatus::kCancelled;
  return out;
}

}  // namespace tolvan32::search
