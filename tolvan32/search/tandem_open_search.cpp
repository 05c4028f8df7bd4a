#include "tolvan32/search/tandem_open_search.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "tolvan32/search/in_order_work.h"

namespace tolvan32::search {

namespace {

// Spectra of the open searches scored in full, best fragment-index sums first (at least
// four times the hits asked for).
constexpr size_t kOpenCandidates = 1000;
// Queries of more peaks than this take four times as many at first (OpenSearch::Run).
constexpr size_t kFewPeaks = 20;
// So do hybrid queries of this many peaks or fewer.
constexpr size_t kFewHybridPeaks = 5;

}  // namespace

void OpenSearch::WarmUp(const std::vector<uint64_t>& best, size_t from, size_t to) const {
  for (size_t i = from; i < std::min(to, from + 2 * kAhead); ++i) index.PrefetchOffsets(SpectrumOf(best[i]));
  for (size_t i = from; i < std::min(to, from + kAhead); ++i) index.PrefetchPeaks(SpectrumOf(best[i]));
}

void OpenSearch::Ahead(const std::vector<uint64_t>& best, size_t i, size_t to) const {
  if (i + 2 * kAhead < to) index.PrefetchOffsets(SpectrumOf(best[i + 2 * kAhead]));
  if (i + kAhead < to) index.PrefetchPeaks(SpectrumOf(best[i + kAhead]));
}

void OpenSearch::Run(Kept& kept, std::vector<Ranked>& hits) {
  TandemPairScratch& caller = ThreadPairScratch();
  const size_t blocks = (index.size() + TandemIndex::kBlockSpectra - 1) / TandemIndex::kBlockSpectra;
  WorkerTeam& team =
      TeamOf(caller.team, static_cast<int>(std::clamp<size_t>(static_cast<size_t>(std::clamp(request.threads, 1, 64)),
                                                              1, std::max<size_t>(blocks, 1))));
  FindKeyWindows();
  candidates = std::max<size_t>(kOpenCandidates, static_cast<size_t>(request.maxHits) * 4);
  // Sums overshoot the pairing where two library peaks lie in one query key's window, and
  // in a hybrid search where a spectrum of the query's precursor meets each peak twice,
  // directly and moved. At a million spectra (before the keys were folded), a first round
  // of 1,600 candidates ran out for a quarter to a half of the queries of 21 to 50 peaks
  // and for half to three quarters of those of more; with the folding, identity queries of
  // more than 20 peaks still ran out 44 times in 1,000 at 1,600, against 8 at 6,400. In
  // hybrid searches it also ran out for a third of the queries of up to 5 peaks. Taking
  // four times as many at once spares such a query a second round of sums. Hybrid queries
  // with two peaks within twice the tolerance of each other take 1,600 like the others:
  // their sums count a library peak that both meet once (FindFoldedRuns), and four times
  // as many for them made the median hybrid query 7 to 9 % slower at a million spectra.
  if (q.mz.size() > kFewPeaks || (request.kind == TandemKind::kHybrid && q.mz.size() <= kFewHybridPeaks)) {
    candidates *= 4;
  }
  // Each round's candidates begin with the last round's, in the same order (the sums are
  // the same), so scoring goes on where it stopped. A round after the first collects no
  // sum under what the hits kept leave possible: a query whose sums tie at the bar (a
  // hybrid query of one peak, where thousands of one-peak spectra pair at half weight)
  // then hands over the tied spectra and nothing under them, instead of four times as
  // many candidates, cut back again and again on the way.
  //
  // A round's candidates are every spectrum its collection holds at or above the sum
  // that all those it left out lie under, or the best `Keep()` when those are fewer (a
  // worker that cut its collection back to that many left out ties of the weakest it
  // kept), so that a round that scores them all without stopping needs no other when
  // every spectrum left out lies under the least sum that can still give a hit. Cut back
  // to the best `Keep()` (the tied sums of a one-peak hybrid query, 13,000 above that bar
  // at a million spectra, for 6,400 kept), such a query added all its sums up a second
  // time to hand over the rest.
  float leastSum = 0;
  for (size_t scored = 0;;) {
    // Candidates put in order (strongest sum first) as scoring reaches them: scoring often
    // stops long before the last of 1,600 or 6,400, and a round after the first need not
    // order again those the round before scored.
    float leftUnder = 0;
    std::vector<uint64_t>& keys = Candidates(team, leastSum, leftUnder);
    LazyOrder best(keys, caller.bestApart, scored, std::max(Keep(), Reaching(keys, leftUnder)));
    if (ScoreCandidates(team, best, scored, kept, hits)) return;
    // Every candidate of this round was scored and reached the bar when it was, and the
    // last one scored left the bar at most kSumMargin over its sum: all of them reach
    // `leastSum` and come first in the next round, which keeps more than them.
    leastSum = LeastSumOf(kept);
    if (leftUnder <= leastSum) return;
    scored = best.keys().size();
    do candidates *= 4;
    while (candidates <= scored);
  }
}

// The least sum that can still give a hit, once `kept` holds `maxHits` scores: a sum under
// it is `kSumMargin` or more under the weakest of them (ScoreCandidates stops there). 0
// before that.
float OpenSearch::LeastSumOf(const Kept& kept) const {
  if (request.maxHits <= 0 || kept.size() < static_cast<size_t>(request.maxHits)) return 0;
  return LeastSumFor(kept.top());
}

// Scores best[from...] while they can reach the best `maxHits` scores kept, into `hits`;
// true when it stopped at a candidate that cannot (and so at every later spectrum).
bool OpenSearch::ScoreCandidates(WorkerTeam& team, LazyOrder& order, size_t from, Kept& kept,
                                 std::vector<Ranked>& hits) const {
  const std::vector<uint64_t>& best = order.keys();
  const auto maxHits = static_cast<size_t>(request.maxHits);
  // Candidate i and every later one (weaker sums) cannot reach the hits kept.
  const auto past = [&](size_t i) {
    return kept.size() >= maxHits && (maxHits == 0 || SumOf(best[i]) + kSumMargin < kept.top());
  };
  // The weakest score kept once there are enough: a candidate under it is no hit.
  const auto bar = [&] { return kept.size() >= maxHits && maxHits > 0 ? kept.top() : 0.0; };
  const auto keep = [&](const std::optional<Ranked>& r) {
    if (!r) return;
    hits.push_back(*r);
    // A score at or under the weakest of `maxHits` kept would go in and straight out
    // again: a query whose candidates tie at the bar takes thousands of them.
    if (kept.size() < maxHits || (maxHits > 0 && r->score > kept.top())) {
      kept.push(r->score);
      if (kept.size() > maxHits) kept.pop();
    }
  };
  if (team.members() == 1) {
    // One thread scores none past the first candidate that cannot reach them.
    order.Reach(from + 2 * kAhead);
    WarmUp(best, from, best.size());
    for (size_t i = from; i < best.size(); ++i) {
      order.Reach(i + 2 * kAhead + 1);  // those asked for ahead
      if (past(i)) return true;
      Ahead(best, i, best.size());
      keep(RankedHit(index, library, q, request, scorer, SpectrumOf(best[i]), bar()));
    }
    return false;
  }
  // The members score chunks of candidates ahead of the caller, which takes their scores
  // (InOrderWork) into the hits and the scores kept as they come in, and stops at the
  // first candidate, in order, that cannot reach the scores kept. Those hold the best of
  // every score taken, of candidates past the one the caller has got to as well: they are
  // scores of distinct spectra the search lists, so their weakest lies at or under the
  // answer's, and a candidate that cannot reach it is no hit (as one thread finds, only
  // sooner). The members score against it too, as it stood when their chunk began, and
  // pass over a candidate whose sum lies under it: the caller stops before that one.
  const size_t window = kScoredAhead * static_cast<size_t>(team.members());
  // The caller's own, kept from search to search; the members reach it through this
  // reference (by its name they would reach their own).
  thread_local InOrderWork<std::optional<Ranked>> callersWork;
  InOrderWork<std::optional<Ranked>>& work = callersWork;
  // Until `maxHits` scores are kept every candidate is taken, and none is scored against a
  // bar: those can be handed out at once.
  work.Begin(from, best.size(), kScoredChunk, window, maxHits > kept.size() ? maxHits - kept.size() : 0);
  // The bar for the members, on a cache line of its own: stored only when it rises, as
  // every store takes the line from all of them.
  struct alignas(64) SharedBar {
    std::atomic<double> value{0};
  } shared;
  shared.value.store(bar(), std::memory_order_relaxed);
  bool stopped = false;
  team.Run(
      [&](int member) {
        std::optional<TandemScorer> local;  // each worker pairs peaks in its own memory
        TandemScorer& own = member == 0 ? scorer : local.emplace(q, request);
        double raised = 0;  // the bar as it stood when the chunk began
        const auto score = [&](size_t i, size_t first, size_t last, std::optional<Ranked>& out) {
          if (i == first) raised = shared.value.load(std::memory_order_relaxed);
          if (SumOf(best[i]) + kSumMargin < raised) {
            out.reset();
            return;
          }
          if (i == first) WarmUp(best, first, last);
          Ahead(best, i, last);
          out = RankedHit(index, library, q, request, own, SpectrumOf(best[i]), raised);
        };
        if (member != 0) {
          work.Help(score, !team.watching());
          return;
        }
        stopped = work.Lead([&](size_t count) { order.Reach(count); }, [&](size_t i) { return !past(i); }, score,
                            [&](size_t, const std::optional<Ranked>& r) { keep(r); },
                            [&] {
                              if (bar() > shared.value.load(std::memory_order_relaxed)) {
                                shared.value.store(bar(), std::memory_order_relaxed);
                              }
                            });
      },
      WorkerTeam::Join::kInTime);
  return stopped;
}

}  // namespace tolvan32::search
