#pragma once
// The open tandem searches (no precursor window) of one index: the fragment index's sums of
// each block of spectra under rising bars (tandem_block_sums.cpp), the gathering of the
// workers' best sums as candidates (tandem_candidates.cpp), and the scoring of the
// candidates, strongest sum first (tandem_open_search.cpp). Private to the search.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

#include "tolvan32/search/key_order.h"
#include "tolvan32/search/tandem_scratch.h"
#include "tolvan32/search/tandem_search.h"
#include "tolvan32/search/vector_kernels.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

// How far a fragment-index sum may fall under the paired cosine it bounds: weights kept to
// 1/65535 and float sums.
inline constexpr double kSumMargin = 0.002;

// A hit of a search with what ranks it.
struct Ranked {
  double score;
  double tie;  // precursor distance, smaller first
  SearchHit hit;
};

// Library spectrum s as a hit of the query, when the search lists it.
// `bar`: in an open search, the score under which it need not be listed (0: none).
// `precursor`: the mass the spectrum's losses are taken from, when it has no precursor m/z.
// Inline: the open search scores its candidates through it.
inline std::optional<Ranked> RankedHit(const TandemIndex& index, uint32_t library, const PreparedTandem& q,
                                       const TandemRequest& request, TandemScorer& scorer, uint32_t s, double bar = 0,
                                       double precursor = 0) {
  if (request.matchPolarity && q.polarity != 0 && index.polarity(s) != 0 && index.polarity(s) != q.polarity) {
    return std::nullopt;
  }
  if (request.accept && !request.accept(library, s)) return std::nullopt;
  const TandemPairScore scored =
      scorer.Score(index.peaks(s), precursor > 0 ? precursor : index.precursor(s), nullptr, bar);
  if (!scored.listed) return std::nullopt;
  Ranked r{scored.score, scored.distance, {}};
  r.hit.spectrum = s;
  r.hit.library = library;
  r.hit.match = r.hit.reverseMatch = scored.match;
  r.hit.dot = static_cast<float>(r.score);
  r.hit.commonPeaks = scored.common;
  return r;
}

// An open search of one index: the fragment index sums, per spectrum, the products of the
// query's peaks with the library peaks in tolerance (by m/z for identity and hybrid, by loss
// for neutral loss and for the moved pairs of hybrid, those at half weight; each library
// peak once, with the largest of the query keys that meet it); the
// spectra of the best sums are scored in full, strongest sum first. The sum is at least the
// paired cosine, so scoring stops at the first sum under the weakest score a hit needs: no
// spectrum after it can be a hit. When every candidate is scored without meeting such a
// sum, a spectrum left out could still be one, and the candidates are taken again, four
// times as many.
//
// The workers (request.threads) share the blocks of the index, each keeping the best sums
// of its own blocks, and then the scoring: they score candidates ahead of the caller, which
// takes the scores in order as one thread takes them: the hits are those of one thread, for
// any number of workers.
struct OpenSearch {
  const TandemIndex& index;
  uint32_t library;
  const PreparedTandem& q;
  const TandemRequest& request;
  TandemScorer& scorer;  // the caller's
  size_t candidates = 0;  // how many spectra a round of the fragment sums hands over
  // The windows of the keys that add to the sums (rising), and the scale of their products:
  // the query's peaks by m/z, and its losses (the neutral-loss kind, and the moved pairs of
  // the hybrid kind, which count half).
  struct KeyWindows {
    std::vector<float> low, high, scale;

    void Add(float key, double tolerance, float productScale) {
      if (!(productScale > 0)) return;  // adds nothing
      low.push_back(static_cast<float>(key - tolerance));
      high.push_back(static_cast<float>(key + tolerance));
      scale.push_back(productScale);
    }
  };
  KeyWindows mzKeys, lossKeys;

  // The hits of this index into `hits`, scored while they can reach the best `maxHits`
  // scores kept (those of the indexes searched before, and the new ones go in).
  using Kept = std::priority_queue<double, std::vector<double>, std::greater<double>>;  // the weakest on top
  void Run(Kept& kept, std::vector<Ranked>& hits);

  size_t Keep() const { return candidates; }

  // A candidate as one number that orders as the candidates are taken, strongest sum first,
  // then the lower position: the sum's bits inverted (a collected sum is above 0, so its
  // bits order as it does) above the position. Selections and sorts of candidates compare
  // plain numbers, with no branch on which half decides.
  static uint64_t KeyOf(float sum, uint32_t spectrum) {
    uint32_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    return uint64_t{~bits} << 32 | spectrum;
  }
  static float SumOf(uint64_t key) {
    const auto bits = ~static_cast<uint32_t>(key >> 32);
    float sum;
    std::memcpy(&sum, &bits, sizeof sum);
    return sum;
  }
  static uint32_t SpectrumOf(uint64_t key) { return static_cast<uint32_t>(key); }

  // A bar at or under the `Keep()`-th strongest sum of a worker's blocks, from a histogram
  // of the sums (bins of 1/256; sums from 4 on share the last). The first block a worker
  // sums has every sum counted, or every sum above a bar that enough of them reach
  // (SampledBar): it would otherwise hand over every spectrum that shares a peak with the
  // query, to be cut back at once. Later blocks count the sums they hand over, so that the
  // bar rises with them and fewer are handed over and cut back. 0 while fewer sums than
  // that are counted.
  //
  // Without a branch on the sum: a zero sum adds 0 to the first bin. Whether a block's sum
  // is above 0 is a toss-up in the sample of a dense block, and the branch cost a first
  // block three to four times what counting the sample does (CutBin has no branch either).
  static void Count(CutBins& bins, float sum) { bins[CutBin(sum, kCutBinsPerUnit, kCutBins)] += sum > 0 ? 1u : 0u; }

  // The block pass (tandem_block_sums.cpp).
  void FindKeyWindows();
  static void FindFoldedRuns(const TandemIndex::Fragments& f, size_t segment, const KeyWindows& keys,
                             TandemPairScratch& own);
  double MovedSlack() const;
  void CutBack(TandemPairScratch& own) const;
  template <typename Spans>
  static void CountBlock(CutBins& bins, const float* sums, const Spans& spans);
  static constexpr size_t kSampleStride = 16;  // every how many sums SampledBar counts
  float SampledBar(const float* sums, size_t count, CutBins& sample, bool checked) const;
  float CutOf(const CutBins& bins) const;
  static float BarOf(const CutBins& bins, size_t wanted);
  static constexpr size_t kGuessShare = 2;  // GuessedSums: times a block's share of Keep()
  size_t GuessedSums() const;
  float GuessedBar(const CutBins& bins) const;
  float GuessedBarOfSample(const CutBins& sample) const;
  void SumBlock(size_t block, TandemPairScratch& own, const SearchKernels& kernels, bool guessing,
                float leastSum) const;
  static float LeastSumFor(double bar);

  // The gathering of candidates (tandem_candidates.cpp).
  std::vector<uint64_t>& Candidates(WorkerTeam& team, float leastSum, float& leftUnder) const;
  static size_t Reaching(const std::vector<uint64_t>& keys, float bar);
  std::vector<uint64_t>& Collect(WorkerTeam& team, bool guessing, float leastSum, float& guessed,
                                 float& leftUnder) const;
  static void CountBest(TandemPairScratch& own);
  float Merge(const std::vector<TandemPairScratch*>& members) const;

  // The scoring of candidates (tandem_open_search.cpp).
  // The candidates' peaks lie anywhere in the library: they are asked for ahead, the offsets
  // a few steps before the peaks.
  static constexpr size_t kAhead = 8;
  // Several workers score chunks of this many candidates, no further than kScoredAhead a
  // worker past the one the caller takes next.
  static constexpr size_t kScoredChunk = 16;
  static constexpr size_t kScoredAhead = 32;
  void WarmUp(const std::vector<uint64_t>& best, size_t from, size_t to) const;
  void Ahead(const std::vector<uint64_t>& best, size_t i, size_t to) const;
  float LeastSumOf(const Kept& kept) const;
  bool ScoreCandidates(WorkerTeam& team, LazyOrder& order, size_t from, Kept& kept, std::vector<Ranked>& hits) const;
};

}  // namespace tolvan32::search
