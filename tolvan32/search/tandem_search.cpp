#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <atomic>
#include <memory>
#include <optional>
#include <queue>
#include <utility>

#include <immintrin.h>

#include "tolvan32/search/in_order_work.h"
#include "tolvan32/search/key_order.h"
#include "tolvan32/search/vector_kernels.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

// Scoring of tandem spectra.
//
// Weights: intensities relative to the base peak; a spectrum of low spectral entropy S
// (fewer, dominant peaks: S < 3) has them raised to 0.25 + 0.25 S first, then every
// spectrum to the power 0.4; unit-normalized. No peak is dropped or merged. The similarity
// is the cosine of the two weight vectors over peaks paired one to one within the product
// tolerance (pairs taken strongest product first). In the identity search with a precursor
// window a tenth of the score is the precursor closeness (1 at the query's precursor, 0 at
// the window's edge), which orders candidates whose spectra match equally.
//
// Chosen on the leave-one-out test of the public MassBank tandem file (candidates within
// 0.01 of the precursor, same ion mode), tuned on every other query (47,298 judged),
// top-1 / top-5 (bench/tune_tandem):
//   square-root weights, 0.01 pairing                        91.60 / 97.72
//   power 0.4 (0.3: 92.31 at 0.02; 0.6: 91.42)                 91.83 / 97.79
//   m/z weighting (mz^0.5: 91.40, mz^1: 91.22), noise floors (0.5 %: 91.34, 1 %: 91.05),
//   dropping peaks above the precursor (91.48), merging within 0.01 (91.62): all worse
//   power 0.4, pairing within 0.02                             91.96 / 97.95
//   + entropy weighting                                        92.76 / 98.12
//   + 2 % precursor closeness                                  93.13 / 98.37
//   + pairing within 0.03, 10 % precursor closeness            93.38 / 98.46
// The held-out half is in bench/README.md.
TandemPreparation DefaultTandemPreparation() {
  TandemPreparation how;
  how.intensityPower = 0.4;
  how.mzPower = 0;
  how.noiseFloor = 0;
  how.aboveCut = -1;
  how.mergeWithin = 0;
  how.entropyWeighting = true;
  return how;
}

namespace {

// Share of the precursor closeness in the score of a search with a precursor window.
constexpr double kPrecursorShare = 0.1;

// Spectra of the open searches scored in full, best fragment-index sums first (at least
// four times the hits asked for).
constexpr size_t kOpenCandidates = 1000;
// Queries of more peaks than this take four times as many at first (OpenSearch::Run).
constexpr size_t kFewPeaks = 20;
// So do hybrid queries of this many peaks or fewer.
constexpr size_t kFewHybridPeaks = 5;
constexpr float kNoShift[] = {0.0f};
// A pair found only by moving the library peak by the precursor difference counts half:
// spectra of other precursors gain chance pairs that way. Open hybrid search, first 300
// held-out queries (bench/README.md): top-1 52.0 % at full weight, 73.7 % at half, 75.7 %
// at a quarter; half keeps more of what a real modified fragment is worth.
constexpr float kShiftedPairWeight = 0.5f;
// How far a fragment-index sum may fall under the paired cosine it bounds: weights kept to
// 1/65535 and float sums.
constexpr double kSumMargin = 0.002;

constexpr float kWeightScale = 65535.0f;

}  // namespace

// The entries [from, to) of a segment that one query key meets, with the scale of its products.
struct FragmentWindow {
  uint64_t from, to;
  float scale;
};

// One step-by-step search of a segment's keys: the first in [base, base + n) that is not
// below `key` (above it, for the ends of windows).
struct KeySearch {
  uint64_t base, n;
  float key;
};

// A histogram of an open search's sums, for a bar under the best of them.
constexpr size_t kCutBins = 1024;
constexpr float kCutBinsPerUnit = 256;
using CutBins = std::array<uint32_t, kCutBins>;

// Work memory of the pairing, one per searching thread: reached once a search, not once a
// pair (a thread-local variable of a shared library costs a call to reach).
struct TandemPairScratch {
  // Inside the scratch rather than in the file's anonymous namespace: the scratch is a type
  // of the whole library (its header declares it), so its members' types must not be this
  // file's alone.
  struct Pair {
    float product;
    uint32_t a, b;
    uint32_t shift;  // which of the shifts paired them
  };
  std::vector<Pair> pairs;
  std::vector<uint8_t> usedA, usedB;
  std::vector<Pair> competing;  // the pairs of the hybrid pairing that share a peak
  std::vector<uint64_t> order;  // competing pairs as sort keys (PairedCosine's settle)
  std::vector<uint64_t> spareKeys;  // SortByTopBits' work memory
  std::vector<uint32_t> keyCounts;
  std::vector<float> windowLow, windowHigh;  // a comparison's windows (TandemSimilarity)
  std::vector<float> strongestA, strongestB;  // each peak's strongest pair (the hybrid bound), zero between uses
  std::vector<float> sums;  // an open search's sums of one block's spectra
  std::vector<FragmentRun> runs;  // the entries a block adds, in the order they are added
  std::vector<FragmentWindow> windows;  // the entries each query key meets in one segment
  std::vector<KeySearch> searches;      // where those windows begin, then where they end
  std::vector<uint8_t> touched;   // lines of sums that a sparse block wrote (left at zero)
  std::vector<float> foundSum;  // the sums collected from a block, and their spectra
  std::vector<uint32_t> foundSpectrum;
  std::vector<uint64_t> best;  // the best sums so far, as candidate keys (OpenSearch::KeyOf)
  std::vector<uint64_t> bestApart;  // work memory of their selection and order (key_order.h)
  CutBins cutBins;                                // how many sums so far lie in each bin
  float atLeast = 0;                              // the weakest of them once cut back
  float guess = 0;    // a bar guessed from the first block summed (OpenSearch::GuessedBar)
  float guessed = 0;  // the highest guess a block's collection went by, above atLeast
  float leftUnder = 0;                            // every sum left out of `best` lies under it
  std::unique_ptr<WorkerTeam> team;               // the workers of this thread's open searches
};

namespace {

// Out of line: inlined, the compiler took the variable's address afresh (a call, in a shared
// library) at every use inside the loops of a block, instead of keeping it.
[[gnu::noinline]] TandemPairScratch& ThreadPairScratch() {
  thread_local TandemPairScratch scratch;
  return scratch;
}

using Pair = TandemPairScratch::Pair;

// A fragment-index entry while its segment is sorted: the key's bits made to order as an
// unsigned number.
struct FragmentEntry {
  uint32_t order;
  uint16_t spectrum, weight;
};

uint32_t OrderOfKey(float key) {
  uint32_t u;
  std::memcpy(&u, &key, sizeof u);
  return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
}

float KeyOfOrder(uint32_t order) {
  const uint32_t u = (order & 0x80000000u) != 0 ? order & 0x7fffffffu : ~order;
  float key;
  std::memcpy(&key, &u, sizeof key);
  return key;
}

// Sorts a segment's entries by key, keeping the order of equal keys (the spectrum order they
// were gathered in), and writes them to `key`, `spectrum` and `weight`: three counting passes
// over 11 bits of the key each, counted in one read. A million-spectrum library has 28
// million entries an index; comparison sorting them took seconds. `entries` is overwritten;
// `scratch` is work memory.
void SortOutByKey(std::vector<FragmentEntry>& entries, std::vector<FragmentEntry>& scratch, float* key,
                  uint16_t* spectrum, uint16_t* weight) {
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigits = 1u << kDigitBits, kMask = kDigits - 1;
  const size_t n = entries.size();
  // Where each digit's entries start, for the three passes; counted in one read.
  std::array<std::array<size_t, kDigits>, 3> starts{};
  for (const FragmentEntry& e : entries) {
    ++starts[0][e.order & kMask];
    ++starts[1][(e.order >> kDigitBits) & kMask];
    ++starts[2][e.order >> (2 * kDigitBits)];
  }
  for (auto& pass : starts) {
    size_t at = 0;
    for (size_t& count : pass) at += std::exchange(count, at);
  }
  scratch.resize(n);
  for (const FragmentEntry& e : entries) scratch[starts[0][e.order & kMask]++] = e;
  for (const FragmentEntry& e : scratch) entries[starts[1][(e.order >> kDigitBits) & kMask]++] = e;
  for (const FragmentEntry& e : entries) scratch[starts[2][e.order >> (2 * kDigitBits)]++] = e;
  // Split in order: scattering straight into three arrays was slower.
  for (size_t at = 0; at < n; ++at) {
    key[at] = KeyOfOrder(scratch[at].order);
    spectrum[at] = scratch[at].spectrum;
    weight[at] = scratch[at].weight;
  }
}

// The weight in 1/65535, rounded as lround rounds (halves away from zero); a weight that is
// not above 0 (NaN too) gives 0. Inline rather than through the maths library: each peak's
// weight is taken four times when a library's fragment indexes are made.
uint16_t QuantizedWeight(float weight) {
  if (!(weight > 0)) return 0;
  const float scaled = std::min(weight, 1.0f) * kWeightScale;
  return static_cast<uint16_t>(static_cast<double>(scaled) + 0.5);  // exact: scaled has 24 bits
}

// The first i in [from, to) for which `before(i)` no longer holds, `to` when it holds for
// all (it holds for a run at the start and then never: ascending arrays), found by strides
// that double and then by halving, so that a long run costs its logarithm.
template <typename Before>
size_t FirstAfterRun(size_t from, size_t to, const Before& before) {
  size_t stride = 1;
  size_t end = from;
  while (end < to && before(end)) {
    from = end + 1;
    end += stride;
    stride *= 2;
  }
  end = std::min(end, to);
  while (from < end) {  // before(from - 1) holds; before(end) does not, or end == to
    const size_t mid = from + (end - from) / 2;
    if (before(mid)) {
      from = mid + 1;
    } else {
      end = mid;
    }
  }
  return from;
}

// The first j in [from, to) with bmz[j] + shift >= low (bmz ascending, bmz[from - 1] +
// shift below it), `to` when there is none. Out of line: it is taken only where a query
// peak skips many library peaks (a query of few peaks against a large spectrum), and the
// pairing loop it leaves is the hot one.
[[gnu::noinline]] size_t FirstNotBelow(const float* bmz, size_t from, size_t to, float shift, float low) {
  return FirstAfterRun(from, to, [&](size_t j) { return bmz[j] + shift < low; });
}

// Peaks the pairing passes over one by one before it strides (FirstNotBelow, FirstReaching).
constexpr size_t kStepsBeforeStrides = 8;

// The first i in [from, to) whose window reaches up to `at` (high[i] not below it; high
// ascending), `to` when there is none: the query peaks before it pair with no library peak
// from `at` on. A query of hundreds of peaks passes over most of them against a library
// spectrum of a few dozen.
size_t FirstReaching(const float* high, size_t from, size_t to, float at) {
  return FirstAfterRun(from, to, [&](size_t i) { return at > high[i]; });
}

// A pair as a key that orders as PairedCosine settles pairs: stronger product first (a
// product is never negative, so its bits order as it does), then the lower query peak, then
// the lower library peak. The shift is not kept: it is needed only when pairs are listed.
constexpr size_t kKeyedPeaks = size_t{1} << 16;
uint64_t SettleKey(const Pair& p) {
  uint32_t bits;
  std::memcpy(&bits, &p.product, sizeof bits);
  return uint64_t{~bits} << 32 | uint64_t{p.a} << 16 | p.b;
}
Pair PairOfKey(uint64_t key) {
  const auto bits = ~static_cast<uint32_t>(key >> 32);
  Pair p{};
  std::memcpy(&p.product, &bits, sizeof bits);
  p.a = static_cast<uint32_t>(key >> 16) & 0xFFFFu;
  p.b = static_cast<uint32_t>(key) & 0xFFFFu;
  return p;
}

// The tolerance windows of one side's peaks, [low[i], high[i]] (FindWindows).
struct PeakWindows {
  const float* low;
  const float* high;
};

// The windows [mz - t, mz + t] of `n` peaks as floats that a float m/z compares with as it
// compares with the ends in double: the least float at or above the low end, the greatest
// at or under the high end. Found once a query, so that the pairing of a candidate compares
// floats alone and works out no tolerance.
void FindWindows(const float* mz, size_t n, const Tolerance& tol, std::vector<float>& low, std::vector<float>& high) {
  constexpr float kUp = std::numeric_limits<float>::infinity();
  low.resize(n);
  high.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double m = mz[i];
    const double t = tol.At(m);
    const double lowEnd = m - t, highEnd = m + t;
    low[i] = static_cast<float>(lowEnd);
    if (static_cast<double>(low[i]) < lowEnd) low[i] = std::nextafter(low[i], kUp);
    high[i] = static_cast<float>(highEnd);
    if (static_cast<double>(high[i]) > highEnd) high[i] = std::nextafter(high[i], -kUp);
  }
}

// The sum over the peaks on one side of `pairs` (`side`: Pair::a or Pair::b, indices below
// `peaks`) of each peak's strongest pair. `strongest` is work memory, all zero on entry and
// on return, so that only the peaks the pairs name are visited.
double StrongestPerPeak(const std::vector<Pair>& pairs, uint32_t Pair::*side, size_t peaks,
                        std::vector<float>& strongest) {
  if (strongest.size() < peaks) strongest.resize(peaks, 0.0f);
  for (const Pair& p : pairs) strongest[p.*side] = std::max(strongest[p.*side], p.product);
  double sum = 0;
  for (const Pair& p : pairs) sum += std::exchange(strongest[p.*side], 0.0f);  // each peak once
  return sum;
}

// How far the bound of a pairing may fall under the sum it bounds: float products summed
// in double.
constexpr double kBoundMargin = 1e-6;

// Cosine of two unit-weight peak lists over one-to-one pairs within the tolerance (`windows`:
// those of the first list's peaks, FindWindows); the peaks paired are counted into `common`,
// and listed into `chosen` when it is given. With several shifts and a `bar` above 0,
// answers -1 when the pairs found show that the cosine cannot reach the bar, before they are
// settled.
double PairedCosine(TandemPairScratch& scratch, const PeakWindows& windows, const float* aw, size_t na, const float* bmz,
                    const float* bw, size_t nb, int* common,
                    std::span<const float> shifts = kNoShift, std::vector<TandemPairing>* chosen = nullptr,
                    double bar = 0) {
  std::vector<Pair>& pairs = scratch.pairs;
  pairs.clear();
  if (chosen) chosen->clear();
  double sum = 0;
  int n = 0;
  const auto take = [&](const Pair& p) {
    sum += p.product;
    ++n;
    if (chosen) chosen->push_back({p.a, p.b, p.shift != 0});
  };
  // Competing pairs (two that share a peak) are settled strongest product first, each peak
  // in one pair at most.
  const auto byProduct = [](const Pair& x, const Pair& y) {
    if (x.product != y.product) return x.product > y.product;
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  };
  bool used = false;
  // Without pairs to list, and with peak indices of 16 bits, the pairs are sorted as 64-bit
  // keys in the order of byProduct (a product's bits, inverted, above the two indices): a
  // sort of plain numbers, half the memory moved, and no three-way comparison.
  const bool keyed = chosen == nullptr && na <= kKeyedPeaks && nb <= kKeyedPeaks;
  const auto markFresh = [&] {
    if (!used) {
      scratch.usedA.assign(na, 0);
      scratch.usedB.assign(nb, 0);
      used = true;
    }
  };
  // The competing pairs as keys (SettleKey), in scratch.order.
  const auto settleKeys = [&] {
    markFresh();
    std::vector<uint64_t>& order = scratch.order;
    SortByTopBits(order, scratch.spareKeys, scratch.keyCounts);
    for (const uint64_t key : order) {
      const Pair p = PairOfKey(key);
      if (scratch.usedA[p.a] || scratch.usedB[p.b]) continue;
      scratch.usedA[p.a] = scratch.usedB[p.b] = 1;
      take(p);
    }
  };
  const auto settle = [&](Pair* first, Pair* last) {
    if (keyed) {
      scratch.order.clear();
      for (const Pair* p = first; p != last; ++p) scratch.order.push_back(SettleKey(*p));
      settleKeys();
      return;
    }
    markFresh();
    std::sort(first, last, byProduct);
    for (const Pair* p = first; p != last; ++p) {
      if (scratch.usedA[p->a] || scratch.usedB[p->b]) continue;
      scratch.usedA[p->a] = scratch.usedB[p->b] = 1;
      take(*p);
    }
  };
  // The pairs at one shift, by query peak, then by library peak.
  const auto pairUp = [&](size_t k, auto&& add) {
    const float shift = shifts[k];
    const float factor = k == 0 ? 1.0f : kShiftedPairWeight;
    size_t start = 0;
    const float* lows = windows.low;
    const float* highs = windows.high;
    for (size_t i = 0; i < na;) {
      const float low = lows[i], high = highs[i];
      for (size_t steps = 0; start < nb && bmz[start] + shift < low; ++start) {
        if (++steps == kStepsBeforeStrides) {
          start = FirstNotBelow(bmz, start + 1, nb, shift, low);
          break;
        }
      }
      if (start == nb) break;  // the later query peaks lie above every library peak too
      const float at = bmz[start] + shift;
      if (at > high) {
        // No library peak for this one: the query peaks up to the first that reaches the
        // next library peak are passed over, a few one by one, then by strides.
        for (size_t steps = 0; ++i < na && at > highs[i];) {
          if (++steps == kStepsBeforeStrides) {
            i = FirstReaching(highs, i + 1, na, at);
            break;
          }
        }
        continue;
      }
      for (size_t j = start; j < nb && bmz[j] + shift <= high; ++j) {
        add(Pair{factor * aw[i] * bw[j], static_cast<uint32_t>(i), static_cast<uint32_t>(j), static_cast<uint32_t>(k)});
      }
      ++i;
    }
  };
  if (chosen == nullptr && (na == 1 || nb == 1)) {
    // One peak on either side: every pair shares it, so the pairing takes the strongest pair
    // alone, and that pair is also the bound on it. Found as the pairs come, with nothing
    // stored or sorted: a hybrid search of a one-peak query scores thousands of candidates
    // whose sums tie at the bar.
    float strongest = 0;
    bool paired = false;
    for (size_t k = 0; k < shifts.size(); ++k) {
      pairUp(k, [&](const Pair& p) {
        strongest = std::max(strongest, p.product);
        paired = true;
      });
    }
    if (bar > 0 && shifts.size() > 1 && strongest + kBoundMargin < bar) return -1;
    if (common) *common = paired ? 1 : 0;
    return std::min(1.0, static_cast<double>(strongest));
  }
  if (shifts.size() == 1) {
    // The windows of both spectra rise with the peaks, so the pairs that compete (directly or
    // through others) follow each other as they come: each run of them is settled on its
    // own as soon as it ends, and a pair that competes with none counts as it is (the usual
    // case).
    const auto endRun = [&] {
      if (pairs.size() == 1) {
        take(pairs[0]);
      } else if (pairs.size() == 2) {
        // Settled as a sort would settle them, without marking peaks.
        const bool firstStronger = byProduct(pairs[0], pairs[1]);
        const Pair& stronger = pairs[firstStronger ? 0 : 1];
        const Pair& weaker = pairs[firstStronger ? 1 : 0];
        take(stronger);
        if (weaker.a != stronger.a && weaker.b != stronger.b) take(weaker);
      } else if (pairs.size() > 2) {
        settle(pairs.data(), pairs.data() + pairs.size());
      }
      pairs.clear();
    };
    pairUp(0, [&](const Pair& p) {
      if (!pairs.empty() && p.a != pairs.back().a && p.b > pairs.back().b) endRun();
      pairs.push_back(p);
    });
    endRun();
  } else {
    // Pairs of the moved peaks come after the others, so competing pairs need not follow
    // each other. A pair that shares neither of its peaks with another pair counts as it
    // is; the others are settled together, as a sort of all pairs would settle them.
    if (bar > 0) {
      // Each peak is in one pair at most, so the strongest pairs of each query peak, and of
      // each library peak, add up to no less than the pairing. The query side is kept as the
      // pairs come, and its sum taken over the peaks that pair; the library side only if
      // that does not settle it, through the pairs: a candidate that few pairs reach costs
      // what its pairs cost, not what its peaks do.
      std::vector<float>& strongest = scratch.strongestA;
      if (strongest.size() < na) strongest.resize(na, 0.0f);
      size_t firstPaired = na, endPaired = 0;  // the query peaks that pair lie in [firstPaired, endPaired)
      for (size_t k = 0; k < shifts.size(); ++k) {
        const size_t before = pairs.size();
        pairUp(k, [&](const Pair& p) {
          pairs.push_back(p);
          strongest[p.a] = std::max(strongest[p.a], p.product);
        });
        if (pairs.size() > before) {  // a shift's pairs come by query peak
          firstPaired = std::min<size_t>(firstPaired, pairs[before].a);
          endPaired = std::max<size_t>(endPaired, pairs.back().a + size_t{1});
        }
      }
      double bound = 0;
      for (size_t i = firstPaired; i < endPaired; ++i) bound += std::exchange(strongest[i], 0.0f);
      if (bound + kBoundMargin < bar || StrongestPerPeak(pairs, &Pair::b, nb, scratch.strongestB) + kBoundMargin < bar) {
        return -1;
      }
    } else {
      for (size_t k = 0; k < shifts.size(); ++k) pairUp(k, [&](const Pair& p) { pairs.push_back(p); });
    }
    std::vector<uint8_t>& pairsOfA = scratch.usedA;  // counted up to 2, then reused as marks
    std::vector<uint8_t>& pairsOfB = scratch.usedB;
    pairsOfA.assign(na, 0);
    pairsOfB.assign(nb, 0);
    for (const Pair& p : pairs) {
      pairsOfA[p.a] = static_cast<uint8_t>(std::min(pairsOfA[p.a] + 1, 2));
      pairsOfB[p.b] = static_cast<uint8_t>(std::min(pairsOfB[p.b] + 1, 2));
    }
    // A pair that shares neither peak is taken; the others compete, as keys when they can be.
    const auto takeLoners = [&](const auto& compete) {
      for (const Pair& p : pairs) {
        if (pairsOfA[p.a] == 1 && pairsOfB[p.b] == 1) {
          take(p);
        } else {
          compete(p);
        }
      }
    };
    if (keyed) {
      std::vector<uint64_t>& order = scratch.order;
      order.clear();
      takeLoners([&](const Pair& p) { order.push_back(SettleKey(p)); });
      if (!order.empty()) settleKeys();
    } else {
      std::vector<Pair>& competing = scratch.competing;
      competing.clear();
      takeLoners([&](const Pair& p) { competing.push_back(p); });
      if (!competing.empty()) settle(competing.data(), competing.data() + competing.size());
    }
  }
  if (common) *common = n;
  return std::min(1.0, sum);
}

}  // namespace

// A peak kept by the preparation, with the place it had in the input.
struct TandemKeptPeak {
  TandemPeak peak;
  uint32_t source;
};

namespace {

// PrepareTandem into `out`, with `peaks` as work memory: both keep their storage from one
// spectrum to the next, so that a library's preparation allocates nothing per spectrum
// (merging near peaks, off by default, still makes a list of its own).
void PrepareTandemInto(const TandemSpectrumIn& in, const TandemPreparation& how, PreparedTandem& out,
                       std::vector<TandemKeptPeak>& peaks, std::vector<uint32_t>* sourceOf) {
  out.precursor = in.precursor > 0 && std::isfinite(in.precursor) ? in.precursor : 0;
  out.polarity = in.polarity > 0 ? 1 : in.polarity < 0 ? -1 : 0;
  out.mz.clear();
  out.weight.clear();
  peaks.clear();
  peaks.reserve(in.peaks.size());
  double base = 0;
  for (size_t i = 0; i < in.peaks.size(); ++i) {
    const TandemPeak& p = in.peaks[i];
    if (!(p.mz > 0) || !(p.intensity > 0) || !std::isfinite(p.mz) || !std::isfinite(p.intensity)) continue;
    if (how.aboveCut >= 0 && out.precursor > 0 && p.mz > out.precursor + how.aboveCut) continue;
    peaks.push_back({p, static_cast<uint32_t>(i)});
    base = std::max(base, p.intensity);
  }
  std::sort(peaks.begin(), peaks.end(), [](const TandemKeptPeak& a, const TandemKeptPeak& b) { return a.peak.mz < b.peak.mz; });
  if (how.mergeWithin > 0) {
    std::vector<TandemKeptPeak> merged;
    for (const TandemKeptPeak& k : peaks) {
      if (!merged.empty() && k.peak.mz - merged.back().peak.mz < how.mergeWithin) {
        TandemKeptPeak& m = merged.back();
        if (k.peak.intensity > m.peak.intensity) {
          m.peak.mz = k.peak.mz;
          m.source = k.source;
        }
        m.peak.intensity += k.peak.intensity;
      } else {
        merged.push_back(k);
      }
    }
    peaks.swap(merged);
    base = 0;
    for (const TandemKeptPeak& k : peaks) base = std::max(base, k.peak.intensity);
  }
  double exponent = how.intensityPower;
  if (how.entropyWeighting && base > 0) {
    double total = 0, entropy = 0;
    for (const TandemKeptPeak& k : peaks) total += k.peak.intensity;
    for (const TandemKeptPeak& k : peaks) {
      const double f = k.peak.intensity / total;
      if (f > 0) entropy -= f * std::log(f);
    }
    if (entropy < 3) exponent *= 0.25 + 0.25 * entropy;
  }
  if (sourceOf != nullptr) sourceOf->clear();
  out.mz.reserve(peaks.size());
  out.weight.reserve(peaks.size());
  double norm = 0;
  for (const TandemKeptPeak& k : peaks) {
    const TandemPeak& p = k.peak;
    if (p.intensity < how.noiseFloor * base) continue;
    double w = std::pow(p.intensity / base, exponent);
    if (how.mzPower != 0) w *= std::pow(p.mz, how.mzPower);
    out.mz.push_back(static_cast<float>(p.mz));
    out.weight.push_back(static_cast<float>(w));
    if (sourceOf != nullptr) sourceOf->push_back(k.source);
    norm += w * w;
  }
  if (norm > 0) {
    const double scale = 1.0 / std::sqrt(norm);
    for (float& w : out.weight) w = static_cast<float>(w * scale);
  }
}

}  // namespace

PreparedTandem PrepareTandem(const TandemSpectrumIn& in, const TandemPreparation& how, std::vector<uint32_t>* sourceOf) {
  PreparedTandem out;
  std::vector<TandemKeptPeak> peaks;
  PrepareTandemInto(in, how, out, peaks, sourceOf);
  return out;
}

TandemIndex::Builder::Builder(const TandemPreparation& how, size_t expected) : index_(new TandemIndex()) {
  index_->how_ = how;
  // In 2 MB pages, as Import reads them.
  ReserveInHugePages(index_->precursor_, expected);
  ReserveInHugePages(index_->polarity_, expected);
  ReserveInHugePages(index_->start_, expected + 1);
  index_->start_.push_back(0);
}

TandemIndex::Builder::~Builder() = default;

void TandemIndex::Builder::Add(const TandemSpectrumIn& spectrum) {
  // Blocks grow with what is held, up to 64 MB: above what the allocator ever keeps for
  // reuse after a free, so that the large blocks go back to the system once laid out.
  constexpr size_t kFirstBlockPeaks = size_t{1} << 16, kLargestBlockPeaks = size_t{1} << 24;
  TandemIndex& index = *index_;
  PreparedTandem& p = prepared_;
  PrepareTandemInto(spectrum, index.how_, p, kept_, nullptr);
  index.precursor_.push_back(p.precursor);
  index.polarity_.push_back(static_cast<int8_t>(p.polarity));
  if (mzBlocks_.empty() || mzBlocks_.back().size() + p.mz.size() > mzBlocks_.back().capacity()) {
    const size_t room = std::max(std::clamp(peaks_, kFirstBlockPeaks, kLargestBlockPeaks), p.mz.size());
    mzBlocks_.emplace_back().reserve(room);
    weightBlocks_.emplace_back().reserve(room);
  }
  mzBlocks_.back().insert(mzBlocks_.back().end(), p.mz.begin(), p.mz.end());
  weightBlocks_.back().insert(weightBlocks_.back().end(), p.weight.begin(), p.weight.end());
  peaks_ += p.mz.size();
  index.start_.push_back(peaks_);
}

std::unique_ptr<TandemIndex> TandemIndex::Builder::Finish() {
  std::unique_ptr<TandemIndex> index = std::move(index_);
  // Each array once at its size; a block is let go as soon as it is laid out.
  const auto layOut = [this](std::vector<std::vector<float>>& blocks, std::vector<float>& to) {
    ReserveInHugePages(to, peaks_);
    for (auto& block : blocks) {
      to.insert(to.end(), block.begin(), block.end());
      std::vector<float>().swap(block);
    }
    blocks.clear();
  };
  layOut(mzBlocks_, index->mz_);
  layOut(weightBlocks_, index->weight_);
  const size_t count = index->precursor_.size();
  // Spectra with a precursor by precursor, equal ones in spectrum order: sorted as (precursor,
  // spectrum) pairs, which reads no precursor through a spectrum's number.
  std::vector<std::pair<double, uint32_t>> order;
  for (size_t s = 0; s < count; ++s) {
    if (index->precursor_[s] > 0) order.emplace_back(index->precursor_[s], static_cast<uint32_t>(s));
  }
  std::sort(order.begin(), order.end());
  index->byPrecursor_.reserve(order.size());
  index->sortedPrecursor_.reserve(order.size());
  for (const auto& [precursor, s] : order) {
    index->sortedPrecursor_.push_back(precursor);
    index->byPrecursor_.push_back(s);
  }
  std::vector<std::pair<double, uint32_t>>().swap(order);
  index->FillFragments(index->byMz_, false);
  index->FillFragments(index->byLoss_, true);
  return index;
}

// A fragment index: the entries of each segment gathered in spectrum order, then sorted by
// key (and spectrum, so that the order is the same on every build) and put in place; only
// one segment's entries are ever held apart from the index. A weight too small to keep adds
// nothing to a sum and is left out.
void TandemIndex::FillFragments(Fragments& f, bool loss) const {
  const size_t count = precursor_.size();
  const size_t blocks = (count + kBlockSpectra - 1) / kBlockSpectra;
  const auto kept = [&](size_t s) { return !loss || precursor_[s] > 0; };
  const auto segmentOf = [&](size_t s) { return s / kBlockSpectra * kPolarityClasses + static_cast<size_t>(polarity_[s] + 1); };
  f.segmentStart.assign(blocks * kPolarityClasses + 1, 0);
  for (size_t s = 0; s < count; ++s) {
    if (!kept(s)) continue;
    for (uint64_t k = start_[s]; k < start_[s + 1]; ++k) f.segmentStart[segmentOf(s) + 1] += QuantizedWeight(weight_[k]) > 0;
  }
  std::partial_sum(f.segmentStart.begin(), f.segmentStart.end(), f.segmentStart.begin());
  ReserveInHugePages(f.key, f.segmentStart.back());
  ReserveInHugePages(f.spectrum, f.segmentStart.back());
  ReserveInHugePages(f.weight, f.segmentStart.back());
  f.key.resize(f.segmentStart.back());
  f.spectrum.resize(f.segmentStart.back());
  f.weight.resize(f.segmentStart.back());
  std::vector<FragmentEntry> entries, scratch;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t first = b * kBlockSpectra, end = std::min(count, first + kBlockSpectra);
    for (size_t polarityClass = 0; polarityClass < kPolarityClasses; ++polarityClass) {
      entries.clear();
      for (size_t s = first; s < end; ++s) {
        if (!kept(s) || static_cast<size_t>(polarity_[s] + 1) != polarityClass) continue;
        for (uint64_t k = start_[s]; k < start_[s + 1]; ++k) {
          const uint16_t weight = QuantizedWeight(weight_[k]);
          if (weight == 0) continue;
          const float key = loss ? static_cast<float>(precursor_[s] - mz_[k]) : mz_[k];
          entries.push_back({OrderOfKey(key), static_cast<uint16_t>(s - first), weight});
        }
      }
      const uint64_t at = f.segmentStart[b * kPolarityClasses + polarityClass];
      SortOutByKey(entries, scratch, f.key.data() + at, f.spectrum.data() + at, f.weight.data() + at);
    }
  }
  f.IndexKeys();
}

size_t TandemIndex::Fragments::BucketOf(float k) const {
  // The same arithmetic for the keys and the look-ups, so that a key's bucket never falls as
  // the key rises. Keys before the origin go to bucket 0, keys past the end to `buckets`.
  const float at = (k - keyOrigin) * keyScale;
  if (!(at >= 0)) return 0;
  return at >= static_cast<float>(buckets) ? buckets : static_cast<size_t>(at);
}

void TandemIndex::Fragments::IndexKeys() {
  bucketStart.clear();
  buckets = 0;
  if (key.empty()) return;
  const auto [lowest, highest] = std::minmax_element(key.begin(), key.end());
  keyOrigin = std::floor(*lowest);
  constexpr double kMostBuckets = 65536;
  const double range = static_cast<double>(*highest) - keyOrigin + 1;
  // Quarter units: a bucket of a segment of a million-spectrum library holds a few hundred keys.
  constexpr double kBucketsPerUnit = 4;
  keyScale = static_cast<float>(std::min(kBucketsPerUnit, kMostBuckets / range));
  buckets = static_cast<size_t>(std::min(kMostBuckets, std::ceil(range * keyScale)));
  const size_t stride = segments();
  bucketStart.assign(stride * (buckets + 1), 0);
  for (size_t g = 0; g < stride; ++g) {
    uint32_t* starts = bucketStart.data() + g;
    const uint64_t first = segmentStart[g], size = segmentStart[g + 1] - first;
    size_t b = 0;
    for (uint64_t e = 0; e < size; ++e) {
      const size_t bucket = BucketOf(key[first + e]);
      while (b <= bucket) starts[stride * b++] = static_cast<uint32_t>(e);
    }
    while (b <= buckets) starts[stride * b++] = static_cast<uint32_t>(size);
  }
}

std::pair<uint64_t, uint64_t> TandemIndex::Fragments::Range(size_t segment, float low, float high) const {
  const uint64_t first = segmentStart[segment];
  if (bucketStart.empty()) return {first, first};  // no entries at all (no spectrum has a precursor, say)
  const size_t stride = segments();
  const uint32_t* starts = bucketStart.data() + segment;
  const auto in = [&](size_t b) {
    const auto from = key.begin() + static_cast<std::ptrdiff_t>(first + starts[stride * b]);
    const auto to = key.begin() + static_cast<std::ptrdiff_t>(first + starts[stride * std::min(b + 1, buckets)]);
    return std::pair{from, to};
  };
  const auto [lowFrom, lowTo] = in(BucketOf(low));
  const auto [highFrom, highTo] = in(BucketOf(high));
  const auto b = std::lower_bound(lowFrom, lowTo, low);
  const auto e = std::upper_bound(std::max(b, highFrom), highTo, high);
  return {static_cast<uint64_t>(b - key.begin()), static_cast<uint64_t>(std::max(b, e) - key.begin())};
}

std::unique_ptr<TandemIndex> TandemIndex::Build(size_t count, const std::function<void(size_t, TandemSpectrumIn&)>& row,
                                                const ProgressCallback& progress, const TandemPreparation& how) {
  Builder builder(how, count);
  TandemSpectrumIn in;
  int lastPercent = -1;
  for (size_t s = 0; s < count; ++s) {
    in.precursor = 0;
    in.polarity = 0;
    in.peaks.clear();  // keeps its storage for the next row
    row(s, in);
    builder.Add(in);
    if (progress) {
      const int percent = static_cast<int>(s * 100 / count);
      if (percent != lastPercent) {
        lastPercent = percent;
        if (progress(percent)) return nullptr;
      }
    }
  }
  return builder.Finish();
}

size_t TandemIndex::memoryBytes() const {
  const auto fragments = [](const Fragments& f) {
    return f.key.capacity() * sizeof(float) + (f.spectrum.capacity() + f.weight.capacity()) * sizeof(uint16_t) +
           f.segmentStart.capacity() * sizeof(uint64_t) + f.bucketStart.capacity() * sizeof(uint32_t);
  };
  return precursor_.capacity() * sizeof(double) + polarity_.capacity() + start_.capacity() * sizeof(uint64_t) +
         (mz_.capacity() + weight_.capacity()) * sizeof(float) + sortedPrecursor_.capacity() * sizeof(double) +
         byPrecursor_.capacity() * sizeof(uint32_t) + fragments(byMz_) + fragments(byLoss_);
}

std::span<const uint32_t> TandemIndex::ByPrecursor(double low, double high) const {
  const auto b = std::lower_bound(sortedPrecursor_.begin(), sortedPrecursor_.end(), low);
  const auto e = std::upper_bound(b, sortedPrecursor_.end(), high);
  return std::span<const uint32_t>(byPrecursor_).subspan(static_cast<size_t>(b - sortedPrecursor_.begin()),
                                                         static_cast<size_t>(e - b));
}

double TandemSimilarity(const PreparedTandem& a, const TandemIndex::Peaks& b, const Tolerance& product) {
  TandemPairScratch& scratch = ThreadPairScratch();
  FindWindows(a.mz.data(), a.mz.size(), product, scratch.windowLow, scratch.windowHigh);
  return PairedCosine(scratch, {scratch.windowLow.data(), scratch.windowHigh.data()}, a.weight.data(), a.mz.size(), b.mz,
                      b.weight, b.size, nullptr);
}

namespace {

struct Ranked {
  double score;
  double tie;  // precursor distance, smaller first
  SearchHit hit;
};

bool Better(const Ranked& x, const Ranked& y) {
  if (x.score != y.score) return x.score > y.score;
  if (x.tie != y.tie) return x.tie < y.tie;
  if (x.hit.library != y.hit.library) return x.hit.library < y.hit.library;
  return x.hit.spectrum < y.hit.spectrum;
}

int32_t MatchOf(double score) { return static_cast<int32_t>(std::lround(std::clamp(score, 0.0, 1.0) * kMatchScale)); }

}  // namespace

TandemScorer::TandemScorer(const PreparedTandem& query, const TandemRequest& request)
    : query_(query),
      scratch_(&ThreadPairScratch()),
      kind_(request.kind),
      product_(request.product),
      window_(request.precursor.value > 0 ? request.precursor.At(query.precursor) : 0),
      inWindow_(request.precursor.value > 0) {
  // Losses from the precursor, ascending: the keys of the neutral-loss pairing and of the
  // fragment index's moved pairs of the hybrid search.
  if (kind_ != TandemKind::kIdentity && query_.precursor > 0) {
    for (size_t i = query_.mz.size(); i-- > 0;) {
      queryLoss_.push_back(static_cast<float>(query_.precursor - query_.mz[i]));
      queryLossWeight_.push_back(query_.weight[i]);
    }
  }
  if (kind_ == TandemKind::kNeutralLoss) {
    FindWindows(queryLoss_.data(), queryLoss_.size(), LossTolerance(), windowLow_, windowHigh_);
  } else {
    FindWindows(query_.mz.data(), query_.mz.size(), product_, windowLow_, windowHigh_);
  }
}

Tolerance TandemScorer::LossTolerance() const {
  return {product_.ppm ? product_.At(query_.precursor) : product_.value, false};
}

double TandemScorer::Shift(double libraryPrecursor) const {
  if (kind_ != TandemKind::kHybrid || !(query_.precursor > 0) || !(libraryPrecursor > 0)) return 0;
  const auto shift = static_cast<float>(query_.precursor - libraryPrecursor);
  return std::abs(shift) > product_.At(query_.precursor) ? shift : 0;
}

TandemPairScore TandemScorer::Score(const TandemIndex::Peaks& p, double libraryPrecursor,
                                    std::vector<TandemPairing>* pairings, double bar) {
  TandemPairScore out;
  if (pairings) pairings->clear();
  out.distance = query_.precursor > 0 && libraryPrecursor > 0 ? std::abs(libraryPrecursor - query_.precursor) : 0;
  double sim = 0;
  if (!query_.mz.empty()) {
    if (kind_ == TandemKind::kNeutralLoss) {
      if (libraryPrecursor <= 0) return out;
      libraryLoss_.clear();
      libraryLossWeight_.clear();
      for (size_t i = p.size; i-- > 0;) {
        libraryLoss_.push_back(static_cast<float>(libraryPrecursor - p.mz[i]));
        libraryLossWeight_.push_back(p.weight[i]);
      }
      sim = PairedCosine(*scratch_, {windowLow_.data(), windowHigh_.data()}, queryLossWeight_.data(), queryLoss_.size(),
                         libraryLoss_.data(), libraryLossWeight_.data(), libraryLoss_.size(), &out.common);
    } else {
      // Hybrid: a library peak pairs with a query peak at its own m/z or moved by the
      // difference of the precursors (the modification sits on that fragment), each peak
      // in one pair at most.
      const float shifts[2] = {0.0f, static_cast<float>(Shift(libraryPrecursor))};
      const size_t nShifts = shifts[1] != 0.0f ? 2 : 1;
      sim = PairedCosine(*scratch_, {windowLow_.data(), windowHigh_.data()}, query_.weight.data(), query_.mz.size(), p.mz,
                         p.weight, p.size, &out.common, std::span<const float>(shifts, nShifts), pairings,
                         inWindow_ ? 0.0 : bar);
      if (sim < 0) return out;  // cannot reach the bar: not listed
    }
  }
  if (inWindow_ && window_ > 0) {
    // Every candidate of the window stays, with a match of at least 1 so that the client
    // keeps it: one without a paired peak (or a query whose peaks all went) ranks by its
    // precursor alone, under every candidate that pairs peaks as well as it. A spectrum
    // compared from outside the window gets no closeness.
    const double closeness = std::max(0.0, 1 - out.distance / (window_ * 1.000001));
    out.score = (1 - kPrecursorShare) * sim + kPrecursorShare * closeness;
    out.match = std::max(1, MatchOf(out.score));
    out.listed = true;
  } else {
    out.score = sim;
    out.match = MatchOf(sim);
    out.listed = sim > 0;  // an open search lists only spectra that share peaks
  }
  return out;
}

namespace {

// Library spectrum s as a hit of the query, when the search lists it.
// `bar`: in an open search, the score under which it need not be listed (0: none).
// `precursor`: the mass the spectrum's losses are taken from, when it has no precursor m/z.
std::optional<Ranked> RankedHit(const TandemIndex& index, uint32_t library, const PreparedTandem& q,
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

// A block of the open search whose entries to add are at most this share of its spectra
// marks the lines of sums it writes: marking makes an entry dearer, and reading back a whole
// block of 65,536 sums costs about as much as adding 8,000 to 16,000 entries.
constexpr size_t kSparseBlockShare = 8;

// Calls visit(from, to) for each span of marked lines, in order, within the first `count`
// sums.
template <typename Visit>
void ForTouchedSpans(const uint8_t* touched, size_t count, const Visit& visit) {
  const size_t lines = (count + kLineSums - 1) / kLineSums;
  for (size_t line = 0; line < lines;) {
    uint64_t eight;
    if (line + sizeof eight <= lines && (std::memcpy(&eight, touched + line, sizeof eight), eight == 0)) {
      line += sizeof eight;
      continue;
    }
    if (touched[line] == 0) {
      ++line;
      continue;
    }
    size_t end = line + 1;
    while (end < lines && touched[end] != 0) ++end;
    visit(line * kLineSums, std::min(count, end * kLineSums));
    line = end;
  }
}

// What Fragments::Range answers for each key window [low[k], high[k]] of `segment`, into
// windows[k].from and .to. The searches go a step at a time all together, without branches
// on the keys: each step of one search waits for a line of keys that is seldom in cache, and
// a query's peaks in one segment wait for theirs at once instead of one after another.
void FindRangesTogether(const TandemIndex::Fragments& f, size_t segment, const float* low, const float* high,
                        size_t count, std::vector<KeySearch>& searches, FragmentWindow* windows) {
  const uint64_t first = f.segmentStart[segment];
  if (f.bucketStart.empty()) {  // no entries at all
    for (size_t k = 0; k < count; ++k) windows[k].from = windows[k].to = first;
    return;
  }
  const size_t stride = f.segments();
  const uint32_t* starts = f.bucketStart.data() + segment;
  const auto bucket = [&](float key) {
    const size_t b = f.BucketOf(key);
    const uint64_t from = first + starts[stride * b];
    return KeySearch{from, first + starts[stride * std::min(b + 1, f.buckets)] - from, key};
  };
  searches.resize(2 * count);
  KeySearch* lows = searches.data();
  KeySearch* highs = lows + count;
  for (size_t k = 0; k < count; ++k) {
    lows[k] = bucket(low[k]);
    highs[k] = bucket(high[k]);
  }
  const float* key = f.key.data();
  for (bool more = true; more;) {
    more = false;
    for (size_t k = 0; k < count; ++k) {
      KeySearch& s = lows[k];
      if (s.n <= 1) continue;
      const uint64_t half = s.n / 2;
      s.base += key[s.base + half] < s.key ? half : 0;
      s.n -= half;
      more = true;
    }
    for (size_t k = 0; k < count; ++k) {
      KeySearch& s = highs[k];
      if (s.n <= 1) continue;
      const uint64_t half = s.n / 2;
      s.base += key[s.base + half] <= s.key ? half : 0;
      s.n -= half;
      more = true;
    }
  }
  for (size_t k = 0; k < count; ++k) {
    const KeySearch& l = lows[k];
    const KeySearch& h = highs[k];
    const uint64_t from = l.base + (l.n == 1 && key[l.base] < l.key ? 1 : 0);
    // Range begins the search for the end at `from`: the same answer, when it is not past it.
    const uint64_t to = h.base + (h.n == 1 && key[h.base] <= h.key ? 1 : 0);
    windows[k].from = from;
    windows[k].to = std::max(from, to);
  }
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

  void FindKeyWindows() {
    if (request.kind != TandemKind::kNeutralLoss) {
      for (size_t i = 0; i < q.mz.size(); ++i) {
        mzKeys.Add(q.mz[i], request.product.At(q.mz[i]), q.weight[i] / kWeightScale);
      }
    }
    if (request.kind == TandemKind::kIdentity) return;
    const bool moved = request.kind == TandemKind::kHybrid;
    const double tolerance = request.product.At(q.precursor) + (moved ? MovedSlack() : 0);
    const float factor = moved ? kShiftedPairWeight : 1.0f;
    const std::vector<float>& losses = scorer.QueryLosses();
    for (size_t i = 0; i < losses.size(); ++i) {
      lossKeys.Add(losses[i], tolerance, factor * scorer.QueryLossWeights()[i] / kWeightScale);
    }
  }

  size_t Keep() const { return candidates; }

  // The entries of one segment that the keys meet, each once, with the largest scale of the
  // keys that meet it. A library peak pairs with one query key at most, so its product in
  // the pairing is at most that: the sum still bounds the paired cosine, and where query
  // keys crowd it stays much closer to it than a sum over every key's window, which counts
  // a library peak once for each key that meets it (fewer spectra are then scored in vain,
  // fewer rounds run, and fewer entries are added).
  static void FindFoldedRuns(const TandemIndex::Fragments& f, size_t segment, const KeyWindows& keys,
                             TandemPairScratch& own) {
    const size_t n = keys.low.size();
    if (n == 0) return;
    std::vector<FragmentWindow>& windows = own.windows;
    windows.resize(n);
    FindRangesTogether(f, segment, keys.low.data(), keys.high.data(), n, own.searches, windows.data());
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      if (windows[i].to > windows[i].from) windows[kept++] = {windows[i].from, windows[i].to, keys.scale[i]};
    }
    windows.resize(kept);
    // The keys rise, and so do both ends of their windows: the windows that hold an entry
    // are consecutive, and change only where one begins or the first of them ends.
    const auto add = [&](uint64_t from, uint64_t to, float scale) {
      own.runs.push_back({f.spectrum.data() + from, f.weight.data() + from, to - from, scale});
    };
    for (size_t i = 0; i < windows.size();) {
      size_t last = i;  // the windows [i, last] share entries one with the next
      while (last + 1 < windows.size() && windows[last + 1].from < windows[last].to) ++last;
      if (last == i) {
        add(windows[i].from, windows[i].to, windows[i].scale);
        ++i;
        continue;
      }
      size_t a = i, b = i;  // the windows that hold entry `at`
      for (uint64_t at = windows[i].from; at < windows[last].to;) {
        while (b < last && windows[b + 1].from <= at) ++b;
        while (windows[a].to <= at) ++a;
        const uint64_t next = std::min(b < last ? windows[b + 1].from : windows[last].to, windows[a].to);
        float scale = 0;
        for (size_t k = a; k <= b; ++k) scale = std::max(scale, windows[k].scale);
        add(at, next, scale);
        at = next;
      }
      i = last + 1;
    }
  }

  // How far a hybrid search's moved pairs may lie outside the tolerance of the losses that
  // find them: the pairing moves a peak by the difference of the precursors in single
  // precision, while a loss is the precursor less the peak rounded once, so the two may
  // disagree by a few units of the last place of the largest m/z. Peaks of public spectra
  // are given to 0.0001, so a pair exactly at the tolerance is common.
  double MovedSlack() const {
    const double largest = std::max({1.0, std::abs(q.precursor), index.highestPrecursor()});
    return 4 * static_cast<double>(std::nextafter(static_cast<float>(largest), std::numeric_limits<float>::infinity()) -
                                   static_cast<float>(largest));
  }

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

  // Keeps the best `Keep()` of `best`.
  void CutBack(TandemPairScratch& own) const {
    const size_t keep = Keep();
    if (own.best.size() <= keep) return;
    KeepSmallest(own.best, keep, own.bestApart);
    // A worker sums its blocks in rising order, so a sum it collects later equal to the
    // weakest kept belongs to a later spectrum and loses to all it keeps: only stronger
    // sums are collected from now on. Many spectra share a quantized weight, and a query
    // of one or two peaks gave many such equal sums, collected and cut again block after
    // block.
    own.atLeast = std::nextafter(SumOf(own.best.back()), std::numeric_limits<float>::infinity());
    own.leftUnder = std::max(own.leftUnder, own.atLeast);
  }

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
  // block three to four times what counting the sample does. The bin is clamped by the
  // processor's minimum and maximum, which the compiler does not turn into branches as it
  // does std::min and std::max of floats (a NaN, never a sum, would go to the first bin).
  static void Count(CutBins& bins, float sum) {
    const __m128 scaled = _mm_mul_ss(_mm_set_ss(sum), _mm_set_ss(kCutBinsPerUnit));
    const __m128 at = _mm_min_ss(_mm_max_ss(scaled, _mm_setzero_ps()), _mm_set_ss(static_cast<float>(kCutBins - 1)));
    bins[static_cast<size_t>(_mm_cvttss_si32(at))] += sum > 0 ? 1u : 0u;
  }
  // `spans` calls its argument with each span [from, to) of the sums that may be above 0.
  template <typename Spans>
  static void CountBlock(CutBins& bins, const float* sums, const Spans& spans) {
    spans([&](size_t from, size_t to) {
      // Many spectra of a block share no peak with the query: runs of 8 zero sums (all bits
      // clear) are passed over at once.
      constexpr size_t kRun = 8;
      size_t i = from;
      for (; i + kRun <= to; i += kRun) {
        uint64_t words[kRun / 2];
        std::memcpy(words, sums + i, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
        for (size_t k = i; k < i + kRun; ++k) Count(bins, sums[k]);
      }
      for (; i < to; ++i) Count(bins, sums[i]);
    });
  }
  // A bar that at least `Keep()` of a dense block's sums reach, found from every
  // kSampleStride-th sum (counted into `sample`) and then, when `checked`, checked on all of
  // them; 0 when the sample shows none or the check fails. Counting every sum of a block that
  // most spectra reach cost a tenth of a typical query's time at a million spectra; the
  // sample and the check, a tenth of that.
  static constexpr size_t kSampleStride = 16;
  float SampledBar(const float* sums, size_t count, CutBins& sample, bool checked) const {
    sample.fill(0);
    for (size_t i = 0; i < count; i += kSampleStride) Count(sample, sums[i]);
    // A quarter above what the sample should show, so that the check seldom fails.
    const float bar = BarOf(sample, (Keep() + Keep() / 4) / kSampleStride + 1);
    if (bar == 0 || !checked) return bar;
    uint32_t reach = 0;  // 32 bits: four sums a step in the vector units
    for (size_t i = 0; i < count; ++i) reach += sums[i] >= bar ? 1u : 0u;
    return reach >= Keep() ? bar : 0.0f;
  }
  float CutOf(const CutBins& bins) const { return BarOf(bins, Keep()); }
  // The lower edge of the highest bin that `wanted` of the counted sums reach, 0 when fewer
  // are counted. Every sum of a bin reaches its lower edge: the bins per unit are a power of
  // two, so a sum times them is exact before it is cut to its bin.
  static float BarOf(const CutBins& bins, size_t wanted) {
    size_t above = 0;
    for (size_t b = kCutBins; b-- > 0;) {
      above += bins[b];
      if (above >= wanted) return static_cast<float>(b) / kCutBinsPerUnit;
    }
    return 0;
  }

  // A bar for a worker's blocks: where kGuessShare times a block's share of `Keep()` of its
  // first block's counted sums lie. The sure bar (CutOf) rises only as the blocks come in,
  // so that each later block handed over about `Keep()` over the blocks before it: at a
  // million spectra, 7,800 sums collected for 1,600 kept at the median. The first block
  // itself goes by the guess too, from every sum where they were all counted, or else from
  // the sample of SampledBar at twice the share (at a million spectra the share alone would
  // rest on a dozen sampled sums): the sure bar of a first block lets through `Keep()` sums
  // or more, several times what a guess lets through. The guesses are checked once every
  // block is in (Candidates). 0 when no bin holds enough.
  static constexpr size_t kGuessShare = 2;
  size_t GuessedSums() const {
    const size_t blocks = (index.size() + TandemIndex::kBlockSpectra - 1) / TandemIndex::kBlockSpectra;
    return kGuessShare * Keep() / blocks + 1;
  }
  float GuessedBar(const CutBins& bins) const { return BarOf(bins, GuessedSums()); }
  float GuessedBarOfSample(const CutBins& sample) const { return BarOf(sample, 2 * GuessedSums() / kSampleStride + 1); }

  // The sums of one block (its segments of the polarities searched) into `own`'s best:
  // sums under the weakest kept are never collected, nor with `guessing` sums under the
  // guessed bar, and the collection is cut back to the best `Keep()` whenever it holds four
  // times as many (at twice, the cuts of a million spectra took a fifth more instructions).
  void SumBlock(size_t block, TandemPairScratch& own, const SearchKernels& kernels, bool guessing,
                float leastSum) const {
    // Spectra of the other polarity are not added up when the search matches polarity
    // (spectra of no polarity always are).
    const bool onePolarity = request.matchPolarity && q.polarity != 0;
    own.runs.clear();
    for (size_t c = 0; c < TandemIndex::kPolarityClasses; ++c) {
      const int polarity = static_cast<int>(c) - 1;
      if (onePolarity && polarity != 0 && polarity != q.polarity) continue;
      const size_t segment = block * TandemIndex::kPolarityClasses + c;
      FindFoldedRuns(index.byMz(), segment, mzKeys, own);
      FindFoldedRuns(index.byLoss(), segment, lossKeys, own);
    }
    const size_t first = block * TandemIndex::kBlockSpectra;
    const size_t count = std::min(TandemIndex::kBlockSpectra, index.size() - first);
    size_t entries = 0;
    for (const FragmentRun& run : own.runs) entries += run.count;
    // A block that few entries reach is added up marking the lines of sums it writes, and
    // only those lines are read back: its cost follows the entries, not the block's size.
    // The kernel asks for the runs' lines ahead of the adding, across the runs' ends.
    const bool sparse = entries * kSparseBlockShare <= count;
    kernels.addFragmentRuns(own.runs.data(), own.runs.size(), own.sums.data(), sparse ? own.touched.data() : nullptr);
    const auto spans = [&](const auto& visit) {
      if (sparse) {
        ForTouchedSpans(own.touched.data(), count, visit);
      } else {
        visit(size_t{0}, count);
      }
    };
    // The first block that hands over sums either has them all counted, or only those it
    // hands over when a sampled bar shows enough of them above it. While guessing, that bar
    // is one more guess, checked with the others once every block is in (Candidates),
    // instead of on every sum of the block: the check read the block once more, a seventh
    // of a median hybrid query's first block at a million spectra, and on eight threads
    // every worker pays it at once. It never failed there (2,000 first blocks).
    const bool firstBlock = own.best.empty();
    bool countedWhole = false;
    float guess = own.guess;
    float sampled = 0;  // the sampled bar, unchecked
    if (firstBlock) {
      CutBins sample;
      const float bar = sparse ? 0.0f : SampledBar(own.sums.data(), count, sample, !guessing);
      if (bar > 0 && guessing) {
        sampled = bar;
        guess = std::max(bar, GuessedBarOfSample(sample));
      } else if (bar > 0) {
        own.atLeast = std::max(own.atLeast, bar);
      } else {
        CountBlock(own.cutBins, own.sums.data(), spans);
        own.atLeast = std::max(own.atLeast, CutOf(own.cutBins));
        countedWhole = true;
        if (guessing) guess = GuessedBar(own.cutBins);
      }
    }
    float floor = own.atLeast;
    if (guess > floor) {
      floor = guess;
      own.guessed = std::max(own.guessed, floor);
    }
    // Sums up to kSumMargin under the bar are collected too: the weakest score of the hits
    // often lies on a sum that many spectra share (tied at a bar), and a round that scores
    // its candidates without stopping then needs no other to hand over those just under it.
    floor = std::max(leastSum, LeastSumFor(floor));
    own.leftUnder = std::max(own.leftUnder, floor);
    // A sparse block's marked lines are collected one register of marks at a time (a quarter
    // of its lines, in runs of two or three, at a million spectra): walked mark by mark, the
    // runs cost a branch missed and a call each. Its marks are cleared on the way.
    const size_t found =
        sparse ? kernels.collectTouchedSums(own.sums.data(), own.touched.data(), (count + kLineSums - 1) / kLineSums,
                                            floor, static_cast<uint32_t>(first), own.foundSum.data(),
                                            own.foundSpectrum.data())
               : kernels.collectSums(own.sums.data(), count, floor, static_cast<uint32_t>(first), own.foundSum.data(),
                                     own.foundSpectrum.data());
    if (!countedWhole && found > 0) {
      for (size_t k = 0; k < found; ++k) Count(own.cutBins, own.foundSum[k]);
      own.atLeast = std::max(own.atLeast, CutOf(own.cutBins));
    }
    if (firstBlock && guessing) own.guess = std::max(GuessedBar(own.cutBins), sampled);
    for (size_t k = 0; k < found; ++k) own.best.push_back(KeyOf(own.foundSum[k], own.foundSpectrum[k]));
    if (own.best.size() >= 4 * Keep()) CutBack(own);
  }

  // The candidates, in no order, and more than `Keep()` of them at times: LazyOrder keeps
  // those a round scores (Run) and puts them in order as they are scored, laying them out
  // once for both. They are the calling worker's collection, kept until the next round
  // collects again, so that a query's candidates are not copied and their memory is not
  // taken anew for every query. Sums under `leastSum` are not collected. They are collected
  // under guessed bars first; the guesses left out no candidate when `Keep()` of the sums
  // collected reach every guess a collection went by (the sums left out lie under it), and
  // otherwise the sums are added up again under the sure bars alone. At a million spectra
  // no query of a thousand needed that, and a guess of half as many sums failed for half of
  // them.
  std::vector<uint64_t>& Candidates(WorkerTeam& team, float leastSum, float& leftUnder) const {
    float guessed = 0;
    std::vector<uint64_t>& best = Collect(team, true, leastSum, guessed, leftUnder);
    if (guessed == 0 || Reaching(best, guessed) >= Keep()) return best;
    return Collect(team, false, leastSum, guessed, leftUnder);
  }
  // How many of `keys` have a sum of `bar` or more.
  static size_t Reaching(const std::vector<uint64_t>& keys, float bar) {
    const uint64_t last = KeyOf(bar, std::numeric_limits<uint32_t>::max());  // keys order strongest sum first
    size_t reaching = 0;
    for (const uint64_t key : keys) reaching += key <= last ? 1 : 0;
    return reaching;
  }
  // Every block's sums that can be among the best `Keep()` of all, at least those (the
  // calling worker's collection, in no order); `guessed` gets the highest guessed bar a
  // block was collected by (0: none), and `leftUnder` a sum that every spectrum left out
  // lies under: the collection holds every spectrum of a sum at or above it.
  std::vector<uint64_t>& Collect(WorkerTeam& team, bool guessing, float leastSum, float& guessed,
                                 float& leftUnder) const {
    const SearchKernels& kernels = Kernels();
    const size_t blocks = (index.size() + TandemIndex::kBlockSpectra - 1) / TandemIndex::kBlockSpectra;
    std::vector<TandemPairScratch*> scratches(static_cast<size_t>(team.members()), nullptr);
    std::atomic<size_t> next{0};
    const auto sumBlocks = [&](int member) {
      TandemPairScratch& own = ThreadPairScratch();
      scratches[static_cast<size_t>(member)] = &own;
      if (own.sums.size() != TandemIndex::kBlockSpectra) own.sums.assign(TandemIndex::kBlockSpectra, 0.0f);  // left at zero
      if (own.touched.empty()) own.touched.assign(TandemIndex::kBlockSpectra / kLineSums + 1, 0);
      own.foundSum.resize(TandemIndex::kBlockSpectra);
      own.foundSpectrum.resize(TandemIndex::kBlockSpectra);
      own.best.clear();
      own.atLeast = leastSum;
      own.guess = own.guessed = 0;
      own.leftUnder = leastSum;
      own.cutBins.fill(0);
      for (size_t b; (b = next.fetch_add(1)) < blocks;) SumBlock(b, own, kernels, guessing, leastSum);
      if (team.members() > 1) CountBest(own);
    };
    // A member that wakes once every block is taken has nothing to add, and the run does
    // not wait for it: on eight processors 3 to 7 % of the open searches waited for such a
    // member, up to a few milliseconds.
    team.Run(sumBlocks, WorkerTeam::Join::kInTime);
    std::erase(scratches, nullptr);  // the members that came too late
    TandemPairScratch& caller = *scratches[0];
    guessed = caller.guessed;
    leftUnder = caller.leftUnder;
    for (size_t m = 1; m < scratches.size(); ++m) {
      guessed = std::max(guessed, scratches[m]->guessed);
      leftUnder = std::max(leftUnder, scratches[m]->leftUnder);
    }
    if (scratches.size() > 1) leftUnder = std::max(leftUnder, Merge(scratches));
    return caller.best;
  }

  // The members' best counted by sum (in their cutBins, which the collection needs no more),
  // so that the caller takes over only those that can be among the best `Keep()` of all. At
  // a million spectra the members of the median and the slow hybrid queries handed over
  // 11,000 to 20,000 keys for 1,600 or 6,400 kept, which the caller alone copied and cut
  // back; the members count theirs at the same time.
  static void CountBest(TandemPairScratch& own) {
    own.cutBins.fill(0);
    for (const uint64_t key : own.best) Count(own.cutBins, SumOf(key));
  }
  // Gathers the members' best into the caller's (member 0), leaving out those under the
  // bar that `Keep()` of all of them reach (BarOf over the members' counts): none under it
  // is among the best (nor, as SumBlock collects them, those up to kSumMargin under it).
  // Returns the least sum it kept every key of.
  float Merge(const std::vector<TandemPairScratch*>& members) const {
    CutBins all{};
    for (const TandemPairScratch* member : members) {
      for (size_t b = 0; b < kCutBins; ++b) all[b] += member->cutBins[b];
    }
    const float bar = LeastSumFor(BarOf(all, Keep()));
    // Keys order strongest sum first: a key at most `last` has a sum at or above the bar.
    const uint64_t last = bar > 0 ? KeyOf(bar, std::numeric_limits<uint32_t>::max()) : ~uint64_t{0};
    std::vector<uint64_t>& best = members[0]->best;
    size_t kept = 0;
    for (const uint64_t key : best) {
      best[kept] = key;
      kept += key <= last ? 1 : 0;
    }
    for (size_t m = 1; m < members.size(); ++m) {
      const std::vector<uint64_t>& other = members[m]->best;
      best.resize(kept + other.size());
      for (const uint64_t key : other) {
        best[kept] = key;
        kept += key <= last ? 1 : 0;
      }
    }
    best.resize(kept);
    return bar;
  }

  // The candidates' peaks lie anywhere in the library: they are asked for ahead, the offsets
  // a few steps before the peaks.
  static constexpr size_t kAhead = 8;
  // Several workers score chunks of this many candidates, no further than kScoredAhead a
  // worker past the one the caller takes next.
  static constexpr size_t kScoredChunk = 16;
  static constexpr size_t kScoredAhead = 32;
  void WarmUp(const std::vector<uint64_t>& best, size_t from, size_t to) const {
    for (size_t i = from; i < std::min(to, from + 2 * kAhead); ++i) index.PrefetchOffsets(SpectrumOf(best[i]));
    for (size_t i = from; i < std::min(to, from + kAhead); ++i) index.PrefetchPeaks(SpectrumOf(best[i]));
  }
  void Ahead(const std::vector<uint64_t>& best, size_t i, size_t to) const {
    if (i + 2 * kAhead < to) index.PrefetchOffsets(SpectrumOf(best[i + 2 * kAhead]));
    if (i + kAhead < to) index.PrefetchPeaks(SpectrumOf(best[i + kAhead]));
  }

  // The hits of this index into `hits`, scored while they can reach the best `maxHits`
  // scores kept (those of the indexes searched before, and the new ones go in).
  using Kept = std::priority_queue<double, std::vector<double>, std::greater<double>>;  // the weakest on top
  void Run(Kept& kept, std::vector<Ranked>& hits) {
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
  float LeastSumOf(const Kept& kept) const {
    if (request.maxHits <= 0 || kept.size() < static_cast<size_t>(request.maxHits)) return 0;
    return LeastSumFor(kept.top());
  }
  // The least sum that is not `kSumMargin` or more under `bar` (at least 0).
  static float LeastSumFor(double bar) {
    const auto reaches = [bar](float sum) { return !(static_cast<double>(sum) + kSumMargin < bar); };
    auto leastSum = static_cast<float>(bar - kSumMargin);
    constexpr float kUp = std::numeric_limits<float>::infinity();
    while (!reaches(leastSum)) leastSum = std::nextafter(leastSum, kUp);
    while (leastSum > 0 && reaches(std::nextafter(leastSum, -kUp))) leastSum = std::nextafter(leastSum, -kUp);
    return std::max(leastSum, 0.0f);
  }

  // Scores best[from...] while they can reach the best `maxHits` scores kept, into `hits`;
  // true when it stopped at a candidate that cannot (and so at every later spectrum).
  bool ScoreCandidates(WorkerTeam& team, LazyOrder& order, size_t from, Kept& kept, std::vector<Ranked>& hits) const {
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
};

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

namespace tolvan32::search {

namespace {

// Raised whenever Build() would make other arrays from the same spectra.
constexpr double kTandemIndexRecipe = 2;

std::vector<double> RecipeOf(const TandemPreparation& how) {
  return {kTandemIndexRecipe, how.intensityPower, how.mzPower, how.noiseFloor, how.aboveCut, how.mergeWithin,
          how.entropyWeighting ? 1.0 : 0.0};
}

constexpr uint32_t kArrRecipe = ArrayTag("RCPE");
constexpr uint32_t kArrPrecursor = ArrayTag("PREC");
constexpr uint32_t kArrPolarity = ArrayTag("POLA");
constexpr uint32_t kArrStart = ArrayTag("STRT");
constexpr uint32_t kArrMz = ArrayTag("MZ  ");
constexpr uint32_t kArrWeight = ArrayTag("WGHT");
constexpr uint32_t kArrByPrecursor = ArrayTag("BYPR");
constexpr uint32_t kArrMzKey = ArrayTag("FMZK");
constexpr uint32_t kArrMzWeight = ArrayTag("FMZW");
constexpr uint32_t kArrMzSpectrum = ArrayTag("FMZS");
constexpr uint32_t kArrLossKey = ArrayTag("FLSK");
constexpr uint32_t kArrLossWeight = ArrayTag("FLSW");
constexpr uint32_t kArrLossSpectrum = ArrayTag("FLSS");
constexpr uint32_t kArrMzSegments = ArrayTag("FMZG");
constexpr uint32_t kArrLossSegments = ArrayTag("FLSG");

}  // namespace

void TandemIndex::Export(ArraySink& sink) const {
  sink.Put(kArrRecipe, RecipeOf(how_));
  sink.Put(kArrPrecursor, precursor_);
  sink.Put(kArrPolarity, polarity_);
  sink.Put(kArrStart, start_);
  sink.Put(kArrMz, mz_);
  sink.Put(kArrWeight, weight_);
  sink.Put(kArrByPrecursor, byPrecursor_);
  sink.Put(kArrMzKey, byMz_.key);
  sink.Put(kArrMzWeight, byMz_.weight);
  sink.Put(kArrMzSpectrum, byMz_.spectrum);
  sink.Put(kArrLossKey, byLoss_.key);
  sink.Put(kArrLossWeight, byLoss_.weight);
  sink.Put(kArrLossSpectrum, byLoss_.spectrum);
  sink.Put(kArrMzSegments, byMz_.segmentStart);
  sink.Put(kArrLossSegments, byLoss_.segmentStart);
}

std::unique_ptr<TandemIndex> TandemIndex::Import(const ArraySource& source, const TandemPreparation& how,
                                                 std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return nullptr;
  };
  std::vector<double> recipe;
  if (!source.Get(kArrRecipe, &recipe) || recipe != RecipeOf(how)) return fail("prepared with other options");
  std::unique_ptr<TandemIndex> index(new TandemIndex());
  index->how_ = how;
  // The arrays an open search reads in no order (the candidates' peaks and offsets, the keys
  // each query peak looks up in every block) in 2 MB pages (huge_pages.h).
  if (!source.GetInHugePages(kArrPrecursor, &index->precursor_) ||
      !source.GetInHugePages(kArrPolarity, &index->polarity_) || !source.GetInHugePages(kArrStart, &index->start_) ||
      !source.GetInHugePages(kArrMz, &index->mz_) || !source.GetInHugePages(kArrWeight, &index->weight_) ||
      !source.Get(kArrByPrecursor, &index->byPrecursor_) || !source.GetInHugePages(kArrMzKey, &index->byMz_.key) ||
      !source.GetInHugePages(kArrMzWeight, &index->byMz_.weight) ||
      !source.GetInHugePages(kArrMzSpectrum, &index->byMz_.spectrum) ||
      !source.GetInHugePages(kArrLossKey, &index->byLoss_.key) ||
      !source.GetInHugePages(kArrLossWeight, &index->byLoss_.weight) ||
      !source.GetInHugePages(kArrLossSpectrum, &index->byLoss_.spectrum) ||
      !source.Get(kArrMzSegments, &index->byMz_.segmentStart) || !source.Get(kArrLossSegments, &index->byLoss_.segmentStart))
    return fail("an array is missing");
  const size_t n = index->precursor_.size();
  const auto& start = index->start_;
  if (index->polarity_.size() != n || start.size() != n + 1 || start.front() != 0 ||
      start.back() != index->mz_.size() || index->weight_.size() != index->mz_.size())
    return fail("peak arrays do not match");
  for (size_t s = 0; s < n; ++s)
    if (start[s + 1] < start[s]) return fail("peak offsets fall");
  const size_t segments = (n + kBlockSpectra - 1) / kBlockSpectra * kPolarityClasses;
  for (const Fragments* f : {&index->byMz_, &index->byLoss_}) {
    if (f->weight.size() != f->key.size() || f->spectrum.size() != f->key.size())
      return fail("fragment arrays do not match");
    const auto& starts = f->segmentStart;
    if (starts.size() != segments + 1 || starts.front() != 0 || starts.back() != f->key.size())
      return fail("fragment segments do not match");
    for (size_t g = 0; g < segments; ++g) {
      // A segment must end within the fragments before its entries are read.
      if (starts[g + 1] < starts[g] || starts[g + 1] > f->key.size()) return fail("fragment segments fall");
      const size_t inBlock = std::min(kBlockSpectra, n - g / kPolarityClasses * kBlockSpectra);
      for (uint64_t k = starts[g]; k < starts[g + 1]; ++k)
        if (f->spectrum[k] >= inBlock || (k > starts[g] && !(f->key[k - 1] <= f->key[k])))
          return fail("fragment index out of order");
    }
  }
  if (index->byMz_.key.size() > index->mz_.size()) return fail("fragment index larger than the peaks");
  index->byMz_.IndexKeys();
  index->byLoss_.IndexKeys();
  // The sorted precursors follow from the order by precursor.
  index->sortedPrecursor_.reserve(index->byPrecursor_.size());
  for (uint32_t s : index->byPrecursor_) {
    if (s >= n || !(index->precursor_[s] > 0)) return fail("precursor order names a spectrum out of range");
    const double p = index->precursor_[s];
    if (!index->sortedPrecursor_.empty() && p < index->sortedPrecursor_.back()) return fail("precursor order out of order");
    index->sortedPrecursor_.push_back(p);
  }
  return index;
}

}  // namespace tolvan32::search
