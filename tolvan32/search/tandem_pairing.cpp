#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "tolvan32/search/key_order.h"
#include "tolvan32/search/tandem_scratch.h"
#include "tolvan32/search/tandem_weights.h"

// The pairing of two prepared tandem spectra's peaks, the cosine over the pairs, and the
// scorer built on them: one file, so that the pairing stays private to the scorer and the
// compiler shapes it to its calls, the innermost of the searches.

namespace tolvan32::search {

// Out of line: inlined, the compiler took the variable's address afresh (a call, in a shared
// library) at every use inside the loops of a block, instead of keeping it.
[[gnu::noinline]] TandemPairScratch& ThreadPairScratch() {
  thread_local TandemPairScratch scratch;
  return scratch;
}

namespace {

// The shifts of a pairing of peaks at their own m/z alone.
constexpr float kNoShift[] = {0.0f};

using Pair = TandemPairScratch::Pair;

// The tolerance windows of one side's peaks, [low[i], high[i]] (FindWindows).
struct PeakWindows {
  const float* low;
  const float* high;
};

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

// One pairing of two peak lists, in the steps PairedCosine takes: the pairs of each shift as
// they come (PairUp), settled strongest product first with each peak in one pair at most;
// the products of the pairs taken add up to the cosine.
class PeakPairing {
 public:
  PeakPairing(TandemPairScratch& scratch, const PeakWindows& windows, const float* aw, size_t na, const float* bmz,
              const float* bw, size_t nb, std::vector<TandemPairing>* chosen)
      : scratch_(scratch),
        windows_(windows),
        aw_(aw),
        na_(na),
        bmz_(bmz),
        bw_(bw),
        nb_(nb),
        chosen_(chosen),
        // Without pairs to list, and with peak indices of 16 bits, the pairs are sorted as
        // 64-bit keys in the order of ByProduct (a product's bits, inverted, above the two
        // indices): a sort of plain numbers, half the memory moved, and no three-way
        // comparison.
        keyed_(chosen == nullptr && na <= kKeyedPeaks && nb <= kKeyedPeaks) {
    scratch.pairs.clear();
    if (chosen) chosen->clear();
  }

  double sum() const { return sum_; }
  int taken() const { return taken_; }

  // One peak on either side: every pair shares it, so the pairing takes the strongest pair
  // alone, and that pair is also the bound on it. Found as the pairs come, with nothing
  // stored or sorted: a hybrid search of a one-peak query scores thousands of candidates
  // whose sums tie at the bar. -1 as PairedCosine answers it when the bar is out of reach.
  [[gnu::always_inline]] double StrongestAlone(std::span<const float> shifts, double bar, int* common) const {
    float strongest = 0;
    bool paired = false;
    for (size_t k = 0; k < shifts.size(); ++k) {
      PairUp(shifts, k, [&](const Pair& p) {
        strongest = std::max(strongest, p.product);
        paired = true;
      });
    }
    if (bar > 0 && shifts.size() > 1 && strongest + kBoundMargin < bar) return -1;
    if (common) *common = paired ? 1 : 0;
    return std::min(1.0, static_cast<double>(strongest));
  }

  // The pairing at one shift. The windows of both spectra rise with the peaks, so the pairs
  // that compete (directly or through others) follow each other as they come: each run of
  // them is settled on its own as soon as it ends, and a pair that competes with none counts
  // as it is (the usual case).
  [[gnu::always_inline]] void PairInRuns(std::span<const float> shifts) {
    std::vector<Pair>& pairs = scratch_.pairs;
    PairUp(shifts, 0, [&](const Pair& p) {
      if (!pairs.empty() && p.a != pairs.back().a && p.b > pairs.back().b) EndRun();
      pairs.push_back(p);
    });
    EndRun();
  }

  // The pairs of every shift, into the scratch's pairs. Pairs of the moved peaks come after
  // the others, so competing pairs need not follow each other. With a `bar` above 0, false
  // when the pairs show that the cosine cannot reach it.
  [[gnu::always_inline]] bool GatherShifted(std::span<const float> shifts, double bar) {
    std::vector<Pair>& pairs = scratch_.pairs;
    if (!(bar > 0)) {
      for (size_t k = 0; k < shifts.size(); ++k) PairUp(shifts, k, [&](const Pair& p) { pairs.push_back(p); });
      return true;
    }
    // Each peak is in one pair at most, so the strongest pairs of each query peak, and of
    // each library peak, add up to no less than the pairing. The query side is kept as the
    // pairs come, and its sum taken over the peaks that pair; the library side only if
    // that does not settle it, through the pairs: a candidate that few pairs reach costs
    // what its pairs cost, not what its peaks do.
    std::vector<float>& strongest = scratch_.strongestA;
    if (strongest.size() < na_) strongest.resize(na_, 0.0f);
    size_t firstPaired = na_, endPaired = 0;  // the query peaks that pair lie in [firstPaired, endPaired)
    for (size_t k = 0; k < shifts.size(); ++k) {
      const size_t before = pairs.size();
      PairUp(shifts, k, [&](const Pair& p) {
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
    return !(bound + kBoundMargin < bar ||
             StrongestPerPeak(pairs, &Pair::b, nb_, scratch_.strongestB) + kBoundMargin < bar);
  }

  // Settles the gathered pairs: a pair that shares neither of its peaks with another pair
  // counts as it is; the others are settled together, as a sort of all pairs would settle
  // them.
  [[gnu::always_inline]] void SettleShifted() {
    const std::vector<Pair>& pairs = scratch_.pairs;
    std::vector<uint8_t>& pairsOfA = scratch_.usedA;  // counted up to 2, then reused as marks
    std::vector<uint8_t>& pairsOfB = scratch_.usedB;
    pairsOfA.assign(na_, 0);
    pairsOfB.assign(nb_, 0);
    for (const Pair& p : pairs) {
      pairsOfA[p.a] = static_cast<uint8_t>(std::min(pairsOfA[p.a] + 1, 2));
      pairsOfB[p.b] = static_cast<uint8_t>(std::min(pairsOfB[p.b] + 1, 2));
    }
    // A pair that shares neither peak is taken; the others compete, as keys when they can be.
    const auto takeLoners = [&](const auto& compete) {
      for (const Pair& p : pairs) {
        if (pairsOfA[p.a] == 1 && pairsOfB[p.b] == 1) {
          Take(p);
        } else {
          compete(p);
        }
      }
    };
    if (keyed_) {
      std::vector<uint64_t>& order = scratch_.order;
      order.clear();
      takeLoners([&](const Pair& p) { order.push_back(SettleKey(p)); });
      if (!order.empty()) SettleKeys();
    } else {
      std::vector<Pair>& competing = scratch_.competing;
      competing.clear();
      takeLoners([&](const Pair& p) { competing.push_back(p); });
      if (!competing.empty()) Settle(competing.data(), competing.data() + competing.size());
    }
  }

 private:
  [[gnu::always_inline]] void Take(const Pair& p) {
    sum_ += p.product;
    ++taken_;
    if (chosen_) chosen_->push_back({p.a, p.b, p.shift != 0});
  }

  // Settles the run of competing pairs gathered at one shift, and starts the next.
  [[gnu::always_inline]] void EndRun() {
    std::vector<Pair>& pairs = scratch_.pairs;
    if (pairs.size() == 1) {
      Take(pairs[0]);
    } else if (pairs.size() == 2) {
      // Settled as a sort would settle them, without marking peaks.
      const bool firstStronger = ByProduct(pairs[0], pairs[1]);
      const Pair& stronger = pairs[firstStronger ? 0 : 1];
      const Pair& weaker = pairs[firstStronger ? 1 : 0];
      Take(stronger);
      if (weaker.a != stronger.a && weaker.b != stronger.b) Take(weaker);
    } else if (pairs.size() > 2) {
      Settle(pairs.data(), pairs.data() + pairs.size());
    }
    pairs.clear();
  }

  // Competing pairs (two that share a peak) are settled strongest product first, each peak
  // in one pair at most.
  static bool ByProduct(const Pair& x, const Pair& y) {
    if (x.product != y.product) return x.product > y.product;
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  }

  void MarkFresh() {
    if (!used_) {
      scratch_.usedA.assign(na_, 0);
      scratch_.usedB.assign(nb_, 0);
      used_ = true;
    }
  }

  // The competing pairs as keys (SettleKey), in the scratch's order.
  void SettleKeys() {
    MarkFresh();
    std::vector<uint64_t>& order = scratch_.order;
    SortByTopBits(order, scratch_.spareKeys, scratch_.keyCounts);
    for (const uint64_t key : order) {
      const Pair p = PairOfKey(key);
      if (scratch_.usedA[p.a] || scratch_.usedB[p.b]) continue;
      scratch_.usedA[p.a] = scratch_.usedB[p.b] = 1;
      Take(p);
    }
  }

  void Settle(Pair* first, Pair* last) {
    if (keyed_) {
      scratch_.order.clear();
      for (const Pair* p = first; p != last; ++p) scratch_.order.push_back(SettleKey(*p));
      SettleKeys();
      return;
    }
    MarkFresh();
    std::sort(first, last, ByProduct);
    for (const Pair* p = first; p != last; ++p) {
      if (scratch_.usedA[p->a] || scratch_.usedB[p->b]) continue;
      scratch_.usedA[p->a] = scratch_.usedB[p->b] = 1;
      Take(*p);
    }
  }

  // The pairs at shift k, by query peak, then by library peak, each handed to `add`.
  template <typename Add>
  [[gnu::always_inline]] void PairUp(std::span<const float> shifts, size_t k, Add&& add) const {
    const float shift = shifts[k];
    const float factor = k == 0 ? 1.0f : kShiftedPairWeight;
    const float* aw = aw_;
    const float* bmz = bmz_;
    const float* bw = bw_;
    const size_t na = na_, nb = nb_;
    size_t start = 0;
    const float* lows = windows_.low;
    const float* highs = windows_.high;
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
  }

  TandemPairScratch& scratch_;
  const PeakWindows& windows_;
  const float* aw_;
  size_t na_;
  const float* bmz_;
  const float* bw_;
  size_t nb_;
  std::vector<TandemPairing>* chosen_;
  bool keyed_;
  bool used_ = false;  // whether the scratch's marks of used peaks are fresh
  double sum_ = 0;
  int taken_ = 0;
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

// Cosine of two unit-weight peak lists over one-to-one pairs within the tolerance (`windows`:
// those of the first list's peaks, FindWindows); the peaks paired are counted into `common`,
// and listed into `chosen` when it is given. With several shifts and a `bar` above 0,
// answers -1 when the pairs found show that the cosine cannot reach the bar, before they are
// settled.
double PairedCosine(TandemPairScratch& scratch, const PeakWindows& windows, const float* aw, size_t na, const float* bmz,
                    const float* bw, size_t nb, int* common,
                    std::span<const float> shifts = kNoShift, std::vector<TandemPairing>* chosen = nullptr,
                    double bar = 0) {
  PeakPairing pairing(scratch, windows, aw, na, bmz, bw, nb, chosen);
  if (chosen == nullptr && (na == 1 || nb == 1)) return pairing.StrongestAlone(shifts, bar, common);
  if (shifts.size() == 1) {
    pairing.PairInRuns(shifts);
  } else {
    if (!pairing.GatherShifted(shifts, bar)) return -1;
    pairing.SettleShifted();
  }
  if (common) *common = pairing.taken();
  return std::min(1.0, pairing.sum());
}

// Share of the precursor closeness in the score of a search with a precursor window.
constexpr double kPrecursorShare = 0.1;

int32_t MatchOf(double score) { return static_cast<int32_t>(std::lround(std::clamp(score, 0.0, 1.0) * kMatchScale)); }

}  // namespace

double TandemSimilarity(const PreparedTandem& a, const TandemIndex::Peaks& b, const Tolerance& product) {
  TandemPairScratch& scratch = ThreadPairScratch();
  FindWindows(a.mz.data(), a.mz.size(), product, scratch.windowLow, scratch.windowHigh);
  return PairedCosine(scratch, {scratch.windowLow.data(), scratch.windowHigh.data()}, a.weight.data(), a.mz.size(), b.mz,
                      b.weight, b.size, nullptr);
}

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

}  // namespace tolvan32::search
