#include "tolvan32/search/presearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include <emmintrin.h>

#include "tolvan32/search/key_order.h"
#include "tolvan32/search/vector_kernels.h"

namespace tolvan32::search {

PresearchSize PresearchSizeFor(SearchType type, PresearchKind kind) {
  const bool fast = kind == PresearchKind::kFast || type == SearchType::kQuick;
  return fast ? PresearchSize{6, 400} : PresearchSize{10, 2000};
}

namespace {

// Spectra whose presearch sums are added up at once (see PresearchCandidates): 64 kB of
// sums, which stay near the processor while the lists are walked over them.
constexpr size_t kPresearchBlock = 16384;

// The cut of the presearch's selection: the highest histogram bin (the top 16 bits of a
// positive float sum, which order as the sums do) with at least `want` sums at or above it.
// It only rises as sums come in, so a sum under it can never be among the best and is passed
// over at once: only the bins at or above the final cut must hold every sum.
class RisingCut {
 public:
  RisingCut(size_t want, std::vector<uint32_t>& histogram) : want_(want), histogram_(histogram) {
    histogram_.assign(size_t{1} << 15, 0);
  }
  // The least sum that can still be among the best; 0 while there is room for every sum.
  float least() const {
    const uint32_t bits = cut_ << 16;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  bool Reaches(uint32_t bits) const { return bits >> 16 >= cut_; }
  // Whether a sum lies above the cut's own bin.
  bool Tops(uint32_t bits) const { return bits >> 16 > cut_; }
  // Counts a sum that reaches the cut.
  void Add(uint32_t bits) {
    ++histogram_[bits >> 16];
    ++above_;
  }
  // Raises the cut as far as the sums counted so far allow.
  void Raise() {
    if (above_ <= want_) return;
    while (cut_ + 1 < histogram_.size() && above_ - histogram_[cut_] >= want_) above_ -= histogram_[cut_++];
  }

 private:
  size_t want_;
  std::vector<uint32_t>& histogram_;
  size_t above_ = 0;  // sums counted in the bins at or above the cut
  uint32_t cut_ = 0;
};

// Visits the postings of `list` from `from` on whose spectra lie before `end`, eight at a
// time through `eight(spectra, weights)` and the last few through `one(spectrum, weight)`,
// and answers where that run ends. The end is found by the walk itself, on the postings it
// reads anyway: a search for it ahead of the walk read lines of the list far ahead, one
// dependent miss after the other (with it the presearch took about a tenth longer at
// 1,000,000 spectra and up to a fifth at 3,000,000).
template <typename VisitEight, typename VisitOne>
[[gnu::always_inline]] inline size_t WalkRun(const SearchIndex::PostingList& list, size_t from, uint32_t end,
                                             VisitEight&& eight, VisitOne&& one) {
  const uint32_t* const spectra = list.spectra;
  const uint8_t* const weights = list.weights;
  const size_t size = list.size;
  size_t p = from;
  // Eight at a time while the eighth is still in the block (the list ascends), then one by one.
  for (; p + 8 <= size && spectra[p + 7] < end; p += 8) {
    // The lists are read ahead of the walk: ten lists, each read a block's run at a time, are
    // more streams than the processor's own prefetcher keeps up with (the walk waited on the
    // list's next line in a fifth of its time).
    __builtin_prefetch(spectra + p + 256);
    __builtin_prefetch(weights + p + 256);
    eight(spectra + p, weights + p);
  }
  for (; p < size && spectra[p] < end; ++p) one(spectra[p], weights[p]);
  return p;
}

// Lane k of v.
template <int kLane>
[[gnu::always_inline]] inline float LaneOf(__m128 v) {
  return _mm_cvtss_f32(_mm_shuffle_ps(v, v, kLane));
}

// Adds eight postings of one list to their spectra's sums: sumOf[s] += queryWeight times the
// posting's weight. A posting read one by one costs five loads and stores (its spectrum, its
// weight, the product from a table, the sum and the sum's store), and the walk is held by
// them; here two spectra come in one load, the eight weights in one, and their products are
// made in a register, which leaves the sum's load and store and took about a twentieth off a
// search at 1,000,000 and 3,000,000 spectra. The products are the table's to the bit: the
// same single-precision product of the same two floats.
[[gnu::always_inline]] inline void AddEight(const uint32_t* spectra, const uint8_t* weights, __m128 queryWeight,
                                            float* sumOf) {
  uint64_t eightWeights, s01, s23, s45, s67;
  std::memcpy(&eightWeights, weights, sizeof eightWeights);
  std::memcpy(&s01, spectra, sizeof s01);
  std::memcpy(&s23, spectra + 2, sizeof s23);
  std::memcpy(&s45, spectra + 4, sizeof s45);
  std::memcpy(&s67, spectra + 6, sizeof s67);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(eightWeights)), zero);
  const __m128 low = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(wide, zero)), queryWeight);
  const __m128 high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(wide, zero)), queryWeight);
  sumOf[static_cast<uint32_t>(s01)] += LaneOf<0>(low);
  sumOf[static_cast<uint32_t>(s01 >> 32)] += LaneOf<1>(low);
  sumOf[static_cast<uint32_t>(s23)] += LaneOf<2>(low);
  sumOf[static_cast<uint32_t>(s23 >> 32)] += LaneOf<3>(low);
  sumOf[static_cast<uint32_t>(s45)] += LaneOf<0>(high);
  sumOf[static_cast<uint32_t>(s45 >> 32)] += LaneOf<1>(high);
  sumOf[static_cast<uint32_t>(s67)] += LaneOf<2>(high);
  sumOf[static_cast<uint32_t>(s67 >> 32)] += LaneOf<3>(high);
}

// Keeps the keys `keep` answers true for, in their order, without a branch on each key: most
// of the keys taken while the cut was still low fall under the final one, in no order a
// predictor guesses.
template <typename Keep>
void KeepKeys(std::vector<uint64_t>& keys, Keep&& keep) {
  size_t kept = 0;
  for (const uint64_t k : keys) {
    keys[kept] = k;
    kept += keep(k) ? 1 : 0;
  }
  keys.resize(kept);
}

// The least of the `want` largest of `keys` (more than `want`, all reaching the cut, all
// distinct). Fewer than `want` of them lie above the cut's own bin (the cut rises until that
// holds, and no finite sum lies in its top bins), so only those in the bin itself are chosen
// among: a few dozen of the 2,000 (Default at 1,000,000 spectra), where a selection over all
// of them and a sort after it took about a thirtieth of the search.
uint64_t LeastOfBest(const std::vector<uint64_t>& keys, size_t want, const RisingCut& cut) {
  std::vector<uint64_t> tied;
  for (const uint64_t k : keys) {
    if (!cut.Tops(static_cast<uint32_t>(k >> 32))) tied.push_back(k);
  }
  const size_t above = keys.size() - tied.size();
  const auto nth = tied.begin() + static_cast<std::ptrdiff_t>(want - 1 - above);
  std::nth_element(tied.begin(), nth, tied.end(), std::greater<uint64_t>());
  return *nth;
}

}  // namespace

// The walk reads every posting of the query's lists, so its cost grows with the library
// (420,516 postings and 266,305 spectra met a query at 1,000,000 spectra). A rule
// that reads a bounded part of each list was built and measured, and not kept:
// - Each list ordered by weight, strongest first, and read only around the query's own
//   weight: the W postings nearest to it by ratio, a run of equal weights at a time, then
//   summed block by block as here. Reads stay bounded (Default, 6 lists of W = 16,000:
//   91,000 postings a query at 1M, 95,000 at 3M), and on search_speed's generated library
//   the full scan's best hit comes first as often as with this walk (300 of 300 at 1M).
// - But that library holds 81 (at 3M 243) perturbed copies of each real spectrum, which sit
//   next to the query's weight in every list. A real unknown differs from its compound's
//   library spectra far more. The leave-one-out queries of ei.msp (identity_eval.py) with the
//   reads and the candidates scaled down to ei.msp's size (12,318 spectra: W and the 2,000
//   candidates times 12,318 / 1,000,000) show what a library of a million distinct
//   compounds would lose, Ident, top-1 / top-5:
//     this walk, 10 lists read whole, 25 candidates (as 2,000 at 1M)      79.8 / 88.7
//     10 lists of W = 50 (4,000 at 1M)                                     74.6 / 81.4
//     5 lists of 100 (8,000 at 1M)                                         78.3 / 86.3
//     6 lists of 200 (16,000 at 1M)                                        79.5 / 88.1
//     10 lists of 200                                                      79.7 / 88.5
//     the strongest postings of each list instead, 500 in all              62.3 / 68.5
//     at 3M (÷ 243): this walk, 8 candidates 77.8 / 85.6; 6 lists of 66    73.0 / 78.7
//   Fast (6 lists, 400 candidates as 5): this walk 74.0 / 80.5; 6 lists of 50 68.2 / 72.9,
//   of 150 74.6 / 80.4. On ei.msp itself (lists that short are read whole) nothing moves.
// - The same queries in ei.msp filled up to 1,000,000 spectra with decoys of other compounds
//   (identity_search_eval ... all 1000000): this walk 75.6 / 85.7 (every spectrum scored
//   75.9 / 86.5), 6 lists of 16,000 75.3 / 85.3, 4 of 10,000 74.4 / 84.4, 10 of 4,000
//   72.3 / 81.6; at 3,000,000 this walk 73.7 / 82.3, 6 lists of 16,000 71.4 / 79.5.
// - Speed, processor time a query at 1M under the same load: the reads that keep the
//   quality (6 lists of 16,000) 3.6 ms against this walk's 4.0 ms; the reads that reach the
//   speed asked for (10 lists of 4,000: 2.0-2.7 ms) lose 3 to 5 points top-1. A hash table in
//   place of the block sums was slower still (5.6 ms).
// So every bounded read tried gives up identification as the library grows, and the one
// that keeps it at 1M costs nearly what this walk costs: the walk stays.
// Exact ways to read fewer postings, measured on search_speed's library (100 queries) and
// not built:
// - Each list's largest weight in every run of R spectra, so that a run whose maxima add up
//   to less than the cut is passed over whole. Even against the final cut, at 1,000,000
//   spectra no run of R >= 1,024 could be passed; R = 256 passes 0.9 % of the postings and
//   R = 64 17 % (at 3,000,000 1.8 % and 27 %): some spectrum close to the query, or a
//   different one for each list, sits in nearly every run.
// - The weakest lists left out of a block while their largest adds stay under the cut, and
//   the spectra that could still reach it completed afterwards: 30 % of the postings left
//   out at 1,000,000 (39 % at 3,000,000), but 136,000 of the 270,000 spectra met (358,000
//   at 3,000,000) still to be completed.
// Two cheaper walks measured and not kept: noting a spectrum as its sum crosses the cut,
// instead of the kernel's pass over the block, makes every posting wait for its sum's load
// (the next slot depends on it): 3.6 times slower. Blocks of 8,192 to 32,768 spectra were
// no faster while the walk waited on the lists' next lines; with the lists read ahead,
// blocks of 16,384 instead of 65,536 took 4 % off a search at 1M and 1 % at 3M, and 8,192
// nothing more.
// What made it cheaper instead, reading the same postings and choosing the same candidates:
// the rising cut, which passes over nearly every sum met once the first block is in (about
// 2,000 of the 266,305 kept at 1M), the vector kernel that takes the kept sums out of a dense
// block, the candidates' peaks asked for ahead of their bounds and their scoring, and the
// index's arrays in 2 MB pages (huge_pages.h). Ident
// Default at 1M went from 2.9-3.6 to 1.5-1.6 ms of processor time, at 3M from 5.7-6.2 to
// 2.7-2.9 ms (1.8 times the time at 1M; Release, one core, load 5 to 8).
std::vector<uint32_t> PresearchCandidates(const SearchIndex& index, const QuerySpectrum& query,
                                          const PeakLimits& limits, PresearchSize size,
                                          const std::function<bool(uint32_t library, uint32_t spectrum)>& accept,
                                          uint32_t library, SearchScratch& scratch) {
  // The presearch always looks at identity weights, whatever the search type scores with.
  return PresearchCandidates(index, PrepareQuery(query, index.storedWeights(), limits), size, accept, library,
                             scratch);
}

std::vector<uint32_t> PresearchCandidates(const SearchIndex& index, const PreparedSpectrum& q, PresearchSize size,
                                          const std::function<bool(uint32_t library, uint32_t spectrum)>& accept,
                                          uint32_t library, SearchScratch& scratch) {
  std::vector<std::pair<float, uint16_t>> strongest;
  for (size_t i = 0; i < q.mz.size(); ++i) strongest.emplace_back(q.weight[i], q.mz[i]);
  const size_t take = std::min(size.queryPeaks, strongest.size());
  std::partial_sort(strongest.begin(), strongest.begin() + take, strongest.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  // The walk goes block by block of kPresearchBlock spectra: the postings of every list that
  // fall in a block add into the block's sums, which stay in the processor's cache (a
  // million spectra have 4 MB of sums, reached in no order). Where most spectra of a block
  // are met, the block is then read whole by a vector kernel, which takes out the sums that
  // reach the rising cut; where few are, each spectrum is noted as it is first met, so that
  // only those are read. The sums kept become keys that order best partial dot first, then the
  // lower position; the final cut leaves a few thousand of them, among which the best are
  // selected exactly.
  std::vector<float>& acc = scratch.accumulator;
  std::vector<uint32_t>& met = scratch.touched;
  std::vector<float>& metSums = scratch.metSums;
  if (acc.size() != kPresearchBlock) acc.assign(kPresearchBlock, 0.0f);  // left at zero by every walk
  if (met.size() < kPresearchBlock) met.resize(kPresearchBlock);
  if (metSums.size() < kPresearchBlock) metSums.resize(kPresearchBlock);
  std::vector<SearchIndex::PostingList> lists(take);
  // What a posting adds for each stored weight: the query's weight times it, as a float.
  std::vector<float> queryWeights(take);
  std::vector<std::array<float, 256>> adds(take);
  std::vector<size_t> next(take, 0);
  size_t postings = 0;
  for (size_t t = 0; t < take; ++t) {
    lists[t] = index.postings(strongest[t].second);
    const float qw = queryWeights[t] = strongest[t].first * (1.0f / 255.0f);
    for (size_t w = 0; w < adds[t].size(); ++w) adds[t][w] = qw * static_cast<float>(w);
    postings += lists[t].size;
  }
  scratch.presearchPostings = postings;
  // Whole blocks or the spectra met: chosen once for the library, from the postings a block
  // holds on average, since a block's own count is known only once it is walked.
  const size_t n = index.spectrumCount();
  const bool sparse = postings * 16 < n;
  std::vector<uint64_t>& keys = scratch.keys;
  keys.clear();
  RisingCut cut(size.candidates, scratch.histogram);
  const bool filtered = static_cast<bool>(accept);
  const SearchKernels& kernels = Kernels();
  for (size_t first = 0; first < n && postings > 0; first += kPresearchBlock) {
    const size_t inBlock = std::min(kPresearchBlock, n - first);
    const auto end = static_cast<uint32_t>(first + inBlock);
    float* const sums = acc.data();
    const auto base = static_cast<uint32_t>(first);
    // The block's sums indexed by the spectrum itself, an address computed on integers (it
    // lies before the array; only those of the block's spectra are read): a posting then
    // needs no subtraction of the block's start and no address of its own, which took about
    // a twentieth off a search at 1,000,000 spectra.
    float* const sumOf = reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(sums) - uintptr_t{base} * sizeof(float));
    size_t count = 0;
    if (sparse) {
      // Few postings: every one writes its spectrum to the next slot, which only advances
      // for a spectrum not met yet (no branch to mispredict).
      for (size_t t = 0; t < take; ++t) {
        const float* add = adds[t].data();
        const auto one = [&](uint32_t s, uint8_t w) {
          float& sum = sumOf[s];
          met[count] = s;
          count += sum == 0.0f ? 1 : 0;
          sum += add[w];
        };
        const auto eight = [&](const uint32_t* s, const uint8_t* w) {
#pragma GCC unroll 8
          for (int k = 0; k < 8; ++k) one(s[k], w[k]);
        };
        next[t] = WalkRun(lists[t], next[t], end, eight, one);
      }
      const float least = cut.least();
      size_t kept = 0;
      for (size_t k = 0; k < count; ++k) {
        const uint32_t s = met[k];
        const float sum = sumOf[s];
        sumOf[s] = 0.0f;
        if (sum > 0.0f && sum >= least) {
          met[kept] = s;
          metSums[kept++] = sum;
        }
      }
      count = kept;
    } else {
      for (size_t t = 0; t < take; ++t) {
        const float* add = adds[t].data();
        const __m128 queryWeight = _mm_set1_ps(queryWeights[t]);
        next[t] = WalkRun(
            lists[t], next[t], end, [&](const uint32_t* s, const uint8_t* w) { AddEight(s, w, queryWeight, sumOf); },
            [&](uint32_t s, uint8_t w) { sumOf[s] += add[w]; });
      }
      count = kernels.collectBlockSums(sums, inBlock, cut.least(), base, metSums.data(), met.data());
    }
    for (size_t k = 0; k < count; ++k) {
      // Filtered before the cut, so that the candidates are all acceptable.
      if (filtered && !accept(library, met[k])) continue;
      uint32_t bits;
      std::memcpy(&bits, &metSums[k], sizeof bits);
      cut.Add(bits);
      keys.push_back((uint64_t{bits} << 32) | (0xFFFFFFFFu - met[k]));
    }
    cut.Raise();
  }
  // Keys taken under an earlier, lower cut go; of those left, the best `size.candidates`.
  // The walk took the keys in ascending position (block by block, and the collect keeps a
  // block's order), and choosing them in place keeps that order, so that they need sorting
  // only when the sparse path noted its spectra as it met them.
  KeepKeys(keys, [&cut](uint64_t k) { return cut.Reaches(static_cast<uint32_t>(k >> 32)); });
  scratch.presearchKept = keys.size();
  if (keys.size() > size.candidates) {
    const uint64_t least = LeastOfBest(keys, size.candidates, cut);
    KeepKeys(keys, [least](uint64_t k) { return k >= least; });
  }
  std::vector<uint32_t> candidates;
  candidates.reserve(keys.size());
  for (uint64_t k : keys) candidates.push_back(0xFFFFFFFFu - static_cast<uint32_t>(k & 0xFFFFFFFFu));
  if (!std::is_sorted(candidates.begin(), candidates.end())) {
    std::vector<uint32_t> apart;
    SortByDifferingBits(candidates.data(), candidates.data() + candidates.size(), apart);
  }
  return candidates;
}

}  // namespace tolvan32::search
