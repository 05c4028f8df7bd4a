#include "tolvan32/search/library_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <span>
#include <utility>

#include "tolvan32/search/hit_probability.h"
#include "tolvan32/search/home_ranges.h"
#include "tolvan32/search/presearch.h"

namespace tolvan32::search {

namespace {

constexpr int kRarePenalty = 50;   // match points taken from rare compounds when penalizing
constexpr size_t kScanChunk = 8192;

// The weights of a search type: the stored ones when the index holds them, else derived
// from the stored relative abundances (tables built once per type).
WeightTable WeightTableFor(SearchType type, const SearchIndex& index) {
  const ScoringParams params = ScoringParamsFor(type);
  if (params.SameWeights(index.storedWeights())) return WeightTable(params, true);
  static const WeightTable simple(ScoringParamsFor(SearchType::kSimple), false);
  if (type == SearchType::kSimple) return simple;
  return WeightTable(params, false);
}

// Ranking: primary score, then the other score, then the finer dot product, then the
// position in the library, so that the order is total and the same for any thread count.
struct HitOrder {
  bool reverse;
  bool operator()(const SearchHit& a, const SearchHit& b) const {
    const int pa = reverse ? a.reverseMatch : a.match, pb = reverse ? b.reverseMatch : b.match;
    if (pa != pb) return pa > pb;
    const int sa = reverse ? a.match : a.reverseMatch, sb = reverse ? b.match : b.reverseMatch;
    if (sa != sb) return sa > sb;
    if (a.dot != b.dot) return a.dot > b.dot;
    if (a.library != b.library) return a.library < b.library;
    return a.spectrum < b.spectrum;
  }
};

// Keeps the best `capacity` hits under HitOrder. The members of a full scan each fill one of
// a row of these, and each of its hits moves the list's end: on a line of its own, one
// member's list does not take its neighbour's from that one's cache.
class alignas(64) TopHits {
 public:
  TopHits(size_t capacity, HitOrder order) : capacity_(capacity), order_(order) {}
  void Offer(const SearchHit& hit) {
    if (capacity_ == 0) return;
    if (heap_.size() < capacity_) {
      heap_.push_back(hit);
      std::push_heap(heap_.begin(), heap_.end(), order_);
    } else if (order_(hit, heap_.front())) {
      std::pop_heap(heap_.begin(), heap_.end(), order_);
      heap_.back() = hit;
      std::push_heap(heap_.begin(), heap_.end(), order_);
    }
  }
  // The match a hit must reach to have a chance of entering; 0 while there is room.
  int32_t entryMatch() const { return capacity_ == 0 ? kMatchScale + 1 : heap_.size() < capacity_ ? 0 : heap_.front().match; }
  // Offers the hits of `other` that reach `floor`.
  void Merge(const TopHits& other, int32_t floor = 0) {
    for (const SearchHit& h : other.heap_) {
      if (h.match >= floor) Offer(h);
    }
  }
  // Keeps only the hits that reach `floor`, best first. The list is no heap after this:
  // only MergeRanked may read it. A full scan's members rank their own hits at once, so that
  // the caller merges short runs instead of sorting them all after the run.
  void Rank(int32_t floor) {
    std::erase_if(heap_, [floor](const SearchHit& h) { return h.match < floor; });
    std::sort(heap_.begin(), heap_.end(), order_);
  }
  // Takes the hits that reach `floor` from `lists`, each left by Rank. Into an empty list
  // they go in one pass down the lists, best first, and stay sorted worst first, which is a
  // heap too (Sorted then only turns it round); else each list is offered only as far as its
  // hits can enter.
  void MergeRanked(std::span<const TopHits> lists, int32_t floor) {
    if (!heap_.empty()) {
      for (const TopHits& list : lists) {
        for (const SearchHit& h : list.heap_) {
          if (h.match < floor || (heap_.size() >= capacity_ && !order_(h, heap_.front()))) break;
          Offer(h);
        }
      }
      return;
    }
    size_t total = 0;
    for (const TopHits& list : lists) total += list.heap_.size();
    std::vector<size_t> at(lists.size(), 0);
    heap_.reserve(std::min(capacity_, total));
    while (heap_.size() < capacity_) {
      const SearchHit* best = nullptr;
      size_t from = 0;
      for (size_t l = 0; l < lists.size(); ++l) {
        const std::vector<SearchHit>& hits = lists[l].heap_;
        if (at[l] == hits.size() || hits[at[l]].match < floor) continue;
        if (best == nullptr || order_(hits[at[l]], *best)) {
          best = &hits[at[l]];
          from = l;
        }
      }
      if (best == nullptr) break;
      heap_.push_back(*best);
      ++at[from];
    }
    std::reverse(heap_.begin(), heap_.end());
  }
  std::vector<SearchHit> Sorted() && {
    if (std::is_sorted(heap_.rbegin(), heap_.rend(), order_)) {
      std::reverse(heap_.begin(), heap_.end());
    } else {
      std::sort(heap_.begin(), heap_.end(), order_);
    }
    return std::move(heap_);
  }

 private:
  size_t capacity_;
  HitOrder order_;
  std::vector<SearchHit> heap_;  // worst hit at the front
};

// The request's filter bound to one searched library; accepts everything without one.
struct Acceptor {
  const SearchRequest& request;
  uint32_t library;
  bool operator()(uint32_t s) const { return !request.accept || request.accept(library, s); }
};

struct Scorer {
  const SearchIndex& index;
  const DenseQuery& dense;
  const WeightTable& table;
  PeakLimits limits;
  bool penalize;
  bool keepZero;
  const Acceptor& accept;

  // Asks for the peaks of a spectrum about to be scored.
  [[gnu::always_inline]] void Ask(uint32_t s) const { PrefetchSpectrum(index.spectrum(s)); }

  // False for a spectrum the request leaves out, and for one whose match stays under
  // `entry`, the match a hit needs to enter the list (0: any).
  bool Score(uint32_t s, SearchHit& hit, int32_t entry = 0) const {
    if (!accept(s)) return false;
    const PairScore p = ScorePair(dense, index.spectrum(s), table, limits, entry);
    if (p.match < entry) return false;
    if (!keepZero && p.match == 0 && p.reverseMatch == 0) return false;
    hit.spectrum = s;
    hit.match = p.match;
    hit.reverseMatch = p.reverseMatch;
    hit.commonPeaks = p.commonPeaks;
    hit.dot = p.dot;
    hit.ratio = p.ratio;
    if (penalize && index.isRare(s)) {
      hit.match = std::max(0, hit.match - kRarePenalty);
      hit.reverseMatch = std::max(0, hit.reverseMatch - kRarePenalty);
    }
    return true;
  }
};

// Scores `spectra` (ascending by position), whose match bounds are bounds[i], best bound
// first, and stops at the first bound under the entry of `top`: none of the rest can enter
// it. Equal bounds go by position, so the order is the same on every run. Answers how many
// were scored.
size_t ScoreBestBoundsFirst(const Scorer& scorer, const int32_t* bounds, std::span<const uint32_t> spectra,
                            TopHits& top, SearchHit& hit, std::vector<uint32_t>& ranked) {
  // Ranked by counting the bounds (0..999): each bound's run takes the spectra in the order
  // they come, which is by position, so no comparison sort is needed (sorting 2,000 keys
  // took a few percent of a presearch's search at 1,000,000 spectra).
  const int32_t entry = top.entryMatch();
  std::array<uint32_t, kMatchScale + 1> place{};
  const auto valueOf = [bounds](size_t i) { return static_cast<size_t>(std::clamp(bounds[i], 0, kMatchScale)); };
  for (size_t i = 0; i < spectra.size(); ++i) place[valueOf(i)] += bounds[i] >= entry ? 1 : 0;
  uint32_t above = 0;
  for (size_t v = place.size(); v-- > 0;) above += std::exchange(place[v], above);
  ranked.resize(above);
  for (size_t i = 0; i < spectra.size(); ++i) {
    if (bounds[i] >= entry) ranked[place[valueOf(i)]++] = static_cast<uint32_t>(i);
  }
  // The peaks of spectra a few places further down are asked for while one is scored, and
  // their offsets (which the peaks' addresses need) twice as far down.
  constexpr size_t kAhead = 4;
  const uint64_t* const offsets = scorer.index.storedPeaks().start;
  const auto at = [&](size_t i) { return spectra[ranked[i]]; };
  for (size_t i = 0; i < std::min(2 * kAhead, ranked.size()); ++i) __builtin_prefetch(offsets + at(i));
  for (size_t i = 0; i < std::min(kAhead, ranked.size()); ++i) scorer.Ask(at(i));
  size_t scored = 0;
  for (size_t i = 0; i < ranked.size(); ++i) {
    if (bounds[ranked[i]] < top.entryMatch()) break;
    if (i + 2 * kAhead < ranked.size()) __builtin_prefetch(offsets + at(i + 2 * kAhead));
    if (i + kAhead < ranked.size()) scorer.Ask(at(i + kAhead));
    ++scored;
    if (scorer.Score(at(i), hit, top.entryMatch())) top.Offer(hit);
  }
  return scored;
}

// One worker's way through the ranking of a full scan's tranche, in batches of places it
// claims from a counter shared with the other workers. The spectra lie anywhere in the
// library, and scoring them waited on each one's peak offset and then on its peaks; so the
// walk claims its next batch while it scores one, asks for a batch's offsets when it claims
// it, and for the peaks of the spectrum kAhead places on in its own order. That took 5-8 %
// off the median query's scan, and 14-21 % off the sum over 300 queries, on one worker and
// on two.
class RankedWalk {
 public:
  static constexpr size_t kBatch = 16, kAhead = 4;
  // ranked[i]: the bound << 32 | the spectrum's position subtracted from 0xFFFFFFFF.
  RankedWalk(const std::vector<uint64_t>& ranked, std::atomic<size_t>& next, const std::atomic<bool>& stop,
             const Scorer& scorer)
      : ranked_(ranked), next_(next), stop_(stop), scorer_(scorer), offsets_(scorer.index.storedPeaks().start) {
    batch_ = at_ = Claim();
    following_ = Claim();
    for (size_t k = 0; k < kAhead; ++k) Ask(Ahead(k));
  }
  // The next place to score; false when the worker's batches are done.
  bool Next(size_t& place) {
    if (at_ >= End(batch_)) {
      batch_ = at_ = following_;
      following_ = Claim();
    }
    if (at_ >= ranked_.size()) return false;
    Ask(Ahead(kAhead));
    place = at_++;
    return true;
  }
  uint32_t SpectrumAt(size_t place) const { return 0xFFFFFFFFu - static_cast<uint32_t>(ranked_[place]); }
  static int32_t BoundOf(uint64_t ranked) { return static_cast<int32_t>(ranked >> 32); }

 private:
  size_t End(size_t batch) const { return std::min(ranked_.size(), batch + kBatch); }
  size_t Claim() {
    if (stop_.load(std::memory_order_relaxed)) return ranked_.size();
    const size_t first = next_.fetch_add(kBatch);
    for (size_t i = first; i < End(first); ++i) __builtin_prefetch(offsets_ + SpectrumAt(i));
    return first;
  }
  // The place `k` after the current one in this worker's order (its batch, then the next
  // one it holds); ranked.size() past them.
  size_t Ahead(size_t k) const {
    const size_t end = End(batch_);
    if (at_ + k < end) return at_ + k;
    const size_t place = following_ + (at_ + k - end);
    return place < End(following_) ? place : ranked_.size();
  }
  void Ask(size_t place) const {
    if (place < ranked_.size()) scorer_.Ask(SpectrumAt(place));
  }

  const std::vector<uint64_t>& ranked_;
  std::atomic<size_t>& next_;
  const std::atomic<bool>& stop_;
  const Scorer& scorer_;
  const uint64_t* offsets_;
  size_t batch_ = 0, following_ = 0, at_ = 0;
};

// The bar a hit must reach to enter the hit list of a full scan, shared by its workers: the
// `keep`-th best match among the spectra any of them has scored so far. A spectrum whose
// bound is under it cannot enter the list, whichever worker holds the hits above it.
// The worker that counts a hit raises the bar at once: hits are few (about 150 of the 3,800
// spectra a query scores at a million spectra), and raising the bar every 16 spectra scored
// instead read the counts over it each time, on lines the other workers write, whether
// anything had been counted or not, and left the bar that many spectra late.
class SharedEntry {
 public:
  explicit SharedEntry(size_t keep) : bar_(keep == 0 ? kMatchScale + 1 : 0), keep_(keep) {
    for (auto& c : counts_) c.store(0, std::memory_order_relaxed);
  }
  // Counts the match of a spectrum just scored (each spectrum once), and raises the bar.
  void Count(int32_t match) {
    counts_[static_cast<size_t>(std::clamp(match, 0, kMatchScale))].fetch_add(1, std::memory_order_relaxed);
    // Under `keep` hits there is no bar to find, and looking would read every count.
    if (counted_.fetch_add(1, std::memory_order_relaxed) + 1 >= keep_) Refresh();
  }
  // Raises the bar to what the counts this thread sees allow. A count it does not see yet
  // only leaves the bar lower than it could be (the worker that counted it raises it too).
  void Refresh() {
    size_t seen = 0;
    for (int32_t v = kMatchScale; v > bar(); --v) {
      seen += counts_[static_cast<size_t>(v)].load(std::memory_order_relaxed);
      if (seen < keep_) continue;
      int32_t was = bar();
      while (was < v && !bar_.compare_exchange_weak(was, v, std::memory_order_relaxed)) {
      }
      return;
    }
  }
  int32_t bar() const { return bar_.load(std::memory_order_relaxed); }

 private:
  // Every member reads the bar at each spectrum, and counts hits near the top: the bar lies
  // apart from the counts.
  alignas(64) std::atomic<int32_t> bar_;
  size_t keep_;
  alignas(64) std::atomic<size_t> counted_{0};
  std::array<std::atomic<uint32_t>, kMatchScale + 1> counts_;
};

// The tranches of a bounded full scan: ranges [low, high) of bound values from the top,
// each holding at least `want` spectra (four times more each time), ranked best bound
// first. Each value's run of places in the ranking follows from the workers' counts of the
// spectra by bound; within it each worker places the spectra it bounded, after those of the
// workers before it, so that the workers place theirs at once without meeting (an atomic
// add a value and block made eight workers take turns over the same few cache lines). Equal
// bounds thus follow by worker, then in the order the worker bounded them: block by block
// with one worker (the order of scoring, not the hits, depends on it).
class Tranches {
 public:
  using Counts = std::array<uint32_t, kMatchScale + 1>;
  // counts[k]: worker k's count of the spectra it bounded, by bound.
  Tranches(size_t want, std::span<const Counts> counts, std::vector<uint64_t>& ranked)
      : want_(want), counts_(counts), ranked_(ranked) {}

  // The next tranche over `bar` (the entry bar: no spectrum under it is ranked); false when
  // there is none. Sets where each value's run of places starts. The workers' counts are
  // added up here, value by value from the top, only as far as the tranches reach: this
  // runs while the other workers wait.
  bool Plan(int32_t bar) {
    if (high_ <= bar) return false;
    low_ = high_;
    size_t have = 0;
    while (low_ > bar && have < want_) {
      const auto v = static_cast<size_t>(--low_);
      uint32_t all = 0;
      for (const Counts& count : counts_) all += count[v];
      withBound_[v] = all;
      have += all;
    }
    if (have == 0) return false;
    ranked_.resize(have);
    uint32_t before = 0;
    for (auto v = static_cast<size_t>(high_); v-- > static_cast<size_t>(low_);) {
      runStart_[v] = before;
      before += withBound_[v];
    }
    return true;
  }
  // The first place of worker `member`'s spectra of each value in the tranche, into `at`;
  // counts[k] is worker k's count.
  void PlacesOf(size_t member, Counts& at) const {
    for (auto v = static_cast<size_t>(low_); v < static_cast<size_t>(high_); ++v) {
      uint32_t place = runStart_[v];
      for (size_t k = 0; k < member; ++k) place += counts_[k][v];
      at[v] = place;
    }
  }
  // Puts the spectra found[0..count) (bounds in the tranche) at the places `at` holds for
  // their values, moving each on.
  void Place(const uint32_t* found, size_t count, const uint16_t* bounds, Counts& at) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t bound = bounds[found[i]];
      ranked_[at[bound]++] = uint64_t{bound} << 32 | (0xFFFFFFFFu - found[i]);
    }
  }
  // The tranche has been scored: the next one lies under it and is larger.
  void Passed() {
    high_ = low_;
    want_ *= 4;
  }
  int32_t low() const { return low_; }
  int32_t high() const { return high_; }
  const std::vector<uint64_t>& ranked() const { return ranked_; }

 private:
  size_t want_;
  std::span<const Counts> counts_;
  std::vector<uint64_t>& ranked_;
  Counts withBound_;  // all the workers' spectra of each value, for the values planned so far
  Counts runStart_;   // where each value's run of places starts, for the values of the tranche
  int32_t low_ = kMatchScale + 1, high_ = kMatchScale + 1;
};

// A worker's count of the spectra it bounded, by bound. Neighbouring spectra often share a
// bound, and with one count a value each increment waited on the one before (a third of the
// scan loop's own time): so four counts a value, taken in turn and added up at the end (2-4 %
// of the scan).
class BoundTally {
 public:
  void Add(const uint16_t* bound, size_t count) {
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      for (size_t lane = 0; lane < kLanes; ++lane) ++lanes_[lane][bound[i + lane]];
    }
    for (; i < count; ++i) ++lanes_[0][bound[i]];
  }
  void Into(Tranches::Counts& total) const {
    for (size_t v = 0; v < total.size(); ++v) {
      uint32_t all = 0;
      for (const Tranches::Counts& lane : lanes_) all += lane[v];
      total[v] = all;
    }
  }

 private:
  static constexpr size_t kLanes = 4;
  std::array<Tranches::Counts, kLanes> lanes_{};
};

// A full scan of one index: every spectrum is a candidate. Workers share the work (and, when
// bounds hold, one entry bar); each keeps its own best hits, merged at the end.
struct FullScan {
  const SearchIndex& index;
  const Scorer& scorer;
  const WeightTable& table;
  const SearchRequest& request;
  SearchScratch& scratch;
  int from, to;  // progress range
  size_t keep;

  // The share of the progress range the bounds of the bounded scan take.
  static constexpr int kBoundShare = 80;

  // At most one member a home range of the bound pass.
  static constexpr int kMostMembers = 64;
  static_assert(kMostMembers <= static_cast<int>(HomeRanges::kMaxHomes));

  int Members(size_t units) const {
    return static_cast<int>(
        std::clamp<size_t>(static_cast<size_t>(std::clamp(request.threads, 1, kMostMembers)), 1, std::max<size_t>(units, 1)));
  }

  // Reports on the caller's thread (member 0); true when the search is to stop.
  bool Report(int member, int percent, int& last) const {
    if (member != 0 || !request.progress || percent == last) return false;
    last = percent;
    return request.progress(std::min(percent, 99));
  }

  // Scores every spectrum: the bounds do not hold (reverse ranking, weights derived from
  // the abundances, m/z limits).
  SearchStatus Every(TopHits& top, size_t& inFull) const {
    const size_t n = index.spectrumCount();
    const size_t chunks = (n + kScanChunk - 1) / kScanChunk;
    WorkerTeam& team = scratch.Team(Members(chunks));
    std::vector<TopHits> locals(static_cast<size_t>(team.members()), TopHits(keep, HitOrder{request.reverse}));
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    // The chunks go to whoever asks: a member woken late need not be waited for.
    team.Run([&](int member) {
      SearchHit hit;
      hit.library = scorer.accept.library;
      int last = -1;
      TopHits& local = locals[static_cast<size_t>(member)];
      for (size_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;) {
        for (size_t s = c * kScanChunk, end = std::min(n, (c + 1) * kScanChunk); s < end; ++s) {
          if (scorer.Score(static_cast<uint32_t>(s), hit)) local.Offer(hit);
        }
        const size_t finished = done.fetch_add(1) + 1;
        if (Report(member, from + static_cast<int>(static_cast<int64_t>(finished) * (to - from) / static_cast<int64_t>(chunks)), last)) {
          stop = true;
        }
      }
    }, WorkerTeam::Join::kInTime);
    for (const TopHits& l : locals) top.Merge(l);
    inFull += n;
    return stop ? SearchStatus::kCancelled : SearchStatus::kOk;
  }

  // The bound of every spectrum from the index's columns (block by block), then scoring best
  // bound first until no bound left reaches the entry bar. The bounds go in tranches of
  // bound values from the top, each gathered, ranked and scored, so that only the spectra
  // near the top are ever sorted. The workers run every step in one go, meeting at a
  // barrier between steps; what lies between two steps (choosing the next tranche) is small
  // and done by the last worker to arrive.
  SearchStatus Bounded(TopHits& top, size_t& inFull) const {
    const size_t n = index.spectrumCount();
    const BoundColumns& columns = index.columns();
    if (!scratch.columnQuery.Load(scratch.dense, columns, table)) return Every(top, inFull);
    const SearchKernels& kernels = Kernels();
    const size_t blocks = columns.blocks();
    WorkerTeam& team = scratch.Team(Members(blocks));
    const auto members = static_cast<size_t>(team.members());
    std::vector<uint16_t>& bounds = scratch.bounds;
    bounds.resize(n);
    scratch.blockSums.resize(members);
    for (auto& sums : scratch.blockSums) sums.resize(BoundColumns::kBlockSpectra, 0);
    scratch.blockFound.resize(members);
    for (auto& found : scratch.blockFound) found.resize(BoundColumns::kBlockSpectra);
    scratch.boundRanges.resize(members);
    std::vector<Tranches::Counts>& counts = scratch.boundCounts;
    counts.resize(members);
    std::vector<TopHits> locals(members, TopHits(keep, HitOrder{request.reverse}));
    SharedEntry entry(keep);
    Tranches tranches(std::max<size_t>(4096, 8 * keep), counts, scratch.keys);
    // Apart, as each member writes `next` and `done` at every unit and batch it takes.
    alignas(64) std::atomic<size_t> next{0};
    alignas(64) std::atomic<size_t> done{0};
    alignas(64) std::atomic<bool> stop{false};
    std::atomic<size_t> scoredInFull{0};
    enum class Step { kBounds, kGather, kScore, kDone } step = Step::kBounds;
    // Between steps, on one worker while the others wait.
    const auto between = [&]() noexcept {
      next.store(0, std::memory_order_relaxed);
      if (step == Step::kBounds) {
        // Members that came after the bound pass was handed out left the run: nothing of
        // theirs may count (their numbers are the last ones).
        for (size_t m = static_cast<size_t>(team.Close()); m < members; ++m) counts[m].fill(0);
      }
      if (step == Step::kGather) {
        step = Step::kScore;
        return;
      }
      if (step != Step::kBounds) tranches.Passed();
      // Past the barrier every member's counts are in sight: the next tranche starts at the
      // bar they all allow.
      entry.Refresh();
      step = !stop.load(std::memory_order_relaxed) && tranches.Plan(entry.bar()) ? Step::kGather : Step::kDone;
    };
    TeamBarrier sync(team);
    const int boundsTo = from + (to - from) * kBoundShare / 100;
    // The bound pass goes by whole blocks and, with several members, its last blocks by
    // parts: a member that finds no work left waits for the others, at most one part's time.
    // The whole blocks lie in one run of neighbours a member, the same each search
    // (home_ranges.h); the parts go to whoever asks.
    constexpr size_t kParts = BoundColumns::kParts;
    const size_t wholeBlocks = members > 1 ? blocks - std::min(blocks, members) : blocks;
    const size_t units = wholeBlocks + (blocks - wholeBlocks) * kParts;
    const auto homeStart = [&](size_t home) { return wholeBlocks * home / members; };
    std::array<size_t, HomeRanges::kMaxHomes> blocksOfHome{};
    for (size_t r = 0; r < members; ++r) blocksOfHome[r] = homeStart(r + 1) - homeStart(r);
    HomeRanges homes;
    homes.Reset(blocksOfHome.data(), members);
    team.Run([&](int member) {
      const auto m = static_cast<size_t>(member);
      BoundTally tally;
      auto& bounded = scratch.boundRanges[m];  // the spectra this member bounds, in its order
      bounded.clear();
      uint64_t* sums = scratch.blockSums[m].data();
      int last = -1;
      HomeRanges::Taker taker(homes, members > 1 ? HomeOfCaller(members) : 0);
      const auto nextUnit = [&](size_t& u) {
        HomeRanges::Unit home;
        u = taker.Next(home) ? homeStart(home.home) + home.index : wholeBlocks + next.fetch_add(1);
        return u < units;
      };
      for (size_t u; !stop.load(std::memory_order_relaxed) && nextUnit(u);) {
        const bool whole = u < wholeBlocks;
        const size_t b = whole ? u : wholeBlocks + (u - wholeBlocks) / kParts;
        const size_t firstPart = whole ? 0 : (u - wholeBlocks) % kParts, endPart = whole ? kParts : firstPart + 1;
        uint16_t* bound = bounds.data() + b * BoundColumns::kBlockSpectra;
        PartBounds(scratch.columnQuery, columns, b, firstPart, endPart, sums, bound, kernels);
        const size_t inBlock = std::min(BoundColumns::kBlockSpectra, n - b * BoundColumns::kBlockSpectra);
        const size_t first = firstPart * BoundColumns::kPartSpectra;
        const size_t end = std::min(inBlock, endPart * BoundColumns::kPartSpectra);
        if (end > first) {
          tally.Add(bound + first, end - first);
          const auto blockFirst = static_cast<uint32_t>(b * BoundColumns::kBlockSpectra);
          bounded.emplace_back(blockFirst + static_cast<uint32_t>(first), blockFirst + static_cast<uint32_t>(end));
        }
        const size_t finished = done.fetch_add(1) + 1;
        if (Report(member,
                   from + static_cast<int>(static_cast<int64_t>(finished) * (boundsTo - from) /
                                           static_cast<int64_t>(units)),
                   last)) {
          stop = true;
        }
      }
      tally.Into(counts[m]);
      sync.ArriveAndWait(between);
      SearchHit hit;
      hit.library = scorer.accept.library;
      TopHits& local = locals[m];
      uint32_t* found = scratch.blockFound[m].data();
      while (step != Step::kDone) {
        if (step == Step::kGather) {
          // Each member gathers the spectra it bounded (their bounds are still in its cache).
          Tranches::Counts at;
          tranches.PlacesOf(m, at);
          for (const auto& [first, end] : bounded) {
            const size_t got =
                kernels.boundsInRange(bounds.data() + first, end - first, static_cast<uint16_t>(tranches.low()),
                                      static_cast<uint16_t>(tranches.high()), first, found);
            tranches.Place(found, got, bounds.data(), at);
          }
        } else {
          const std::vector<uint64_t>& ranked = tranches.ranked();
          size_t scored = 0;
          RankedWalk walk(ranked, next, stop, scorer);
          for (size_t i; walk.Next(i);) {
            const int32_t needed = std::max(entry.bar(), local.entryMatch());
            if (RankedWalk::BoundOf(ranked[i]) < needed) {
              next = ranked.size();  // the bounds after it are no higher: no one goes on
              break;
            }
            ++scored;
            if (scorer.Score(walk.SpectrumAt(i), hit, needed)) {
              local.Offer(hit);
              entry.Count(hit.match);
            }
          }
          scoredInFull += scored;
          int reported = -1;
          if (Report(member, to - 1, reported)) stop = true;
          // No spectrum under this tranche can enter the hits, so no step follows: the end of
          // the run waits for the others.
          if (entry.bar() >= tranches.low()) {
            sync.ArriveAndLeave(between);
            break;
          }
        }
        sync.ArriveAndWait(between);
      }
      // The bar only rises, and no hit under it can be among the best `keep`.
      local.Rank(entry.bar());
    }, WorkerTeam::Join::kInTime);
    // A hit under the final bar is below `keep` hits of this library.
    top.MergeRanked(locals, entry.bar());
    inFull += scoredInFull;
    return stop ? SearchStatus::kCancelled : SearchStatus::kOk;
  }
};

}  // namespace

PeakLimits LimitsOf(const SearchRequest& request, const QuerySpectrum& query) {
  PeakLimits limits;
  if (request.minMass > 0) {
    limits.minMz = request.minMass;
  } else if (request.minMass < 0) {
    const int64_t wanted = -static_cast<int64_t>(request.minMass);
    limits.minMz = static_cast<int>(query.nominalMw > 0 ? std::min<int64_t>(wanted, query.nominalMw) : wanted);
  }
  limits.minMz = std::clamp(limits.minMz, 1, kMaxMz);
  if (request.maxMass > 0) limits.maxMz = std::min(request.maxMass, kMaxMz);
  if (request.minAbundance > 1) limits.minRelativeAbundance = std::min(request.minAbundance, 999) / 999.0;
  return limits;
}

namespace {

// Scores one index into `top` (hits tagged with `library`). Progress goes out as 0..99
// within [from, to) of the whole search.
SearchStatus SearchOne(const SearchIndex& index, uint32_t library, const QuerySpectrum& query,
                       const SearchRequest& request, SearchScratch& scratch, int from, int to,
                       TopHits& top, size_t keep, size_t& scored, size_t& inFull) {
  const auto type = request.type;
  const WeightTable table = WeightTableFor(type, index);
  const PeakLimits limits = LimitsOf(request, query);
  const PreparedSpectrum prepared = PrepareQuery(query, table.params(), limits);
  if (prepared.empty() || index.spectrumCount() == 0) return SearchStatus::kOk;
  scratch.dense.Load(prepared, table.params().ratioFloor);

  const bool byKey = request.presearch == PresearchKind::kByInchiKey;
  const Acceptor accept{request, library};
  const Scorer scorer{index, scratch.dense, table, limits, request.penalize &&
                      (type == SearchType::kQuick || type == SearchType::kIdent), byKey, accept};
  keep = std::min(keep, index.spectrumCount());
  // A spectrum is scored only when a cheap bound of its match (scoring.h) reaches the hit
  // list; the bound never falls below the match, so the hits are those of scoring them all.
  const bool bounded = !request.reverse && MatchBoundHolds(table, limits) &&
                       table.params().noiseFloor == index.storedWeights().noiseFloor;
  const StoredPeaks peaks = index.storedPeaks();

  if (request.presearch == PresearchKind::kOff) {
    const FullScan scan{index, scorer, table, request, scratch, from, to, keep};
    const SearchStatus status = bounded ? scan.Bounded(top, inFull) : scan.Every(top, inFull);
    scored += index.spectrumCount();
    return status;
  }
  std::vector<uint32_t> candidates;
  switch (request.presearch) {
    case PresearchKind::kByMw:
      candidates = index.spectraWithMw(request.presearchMw);
      break;
    case PresearchKind::kByInchiKey:
      candidates = index.spectraWithKey(
          CompoundKeyOf(request.inchiKey.empty() ? query.inchiKey : std::string_view(request.inchiKey)));
      break;
    default: {
      // The presearch looks at the index's stored weighting; most searches score with it too,
      // and then the query is prepared once.
      const PresearchSize size = PresearchSizeFor(type, request.presearch);
      candidates = table.params().SamePreparation(index.storedWeights())
                       ? PresearchCandidates(index, prepared, size, request.accept, library, scratch)
                       : PresearchCandidates(index, query, limits, size, request.accept, library, scratch);
      break;
    }
  }
  SearchHit hit;
  hit.library = library;
  if (bounded) {
    std::vector<int32_t> bounds(candidates.size());
    MatchBounds(scratch.dense, table, peaks, candidates, bounds.data());
    std::vector<uint32_t> ranked;
    inFull += ScoreBestBoundsFirst(scorer, bounds.data(), candidates, top, hit, ranked);
  } else {
    for (uint32_t s : candidates) {
      if (scorer.Score(s, hit)) top.Offer(hit);
    }
    inFull += candidates.size();
  }
  scored += candidates.size();
  return SearchStatus::kOk;
}

}  // namespace

WorkerTeam& SearchScratch::Team(int members) { return TeamOf(team_, members); }

void SearchScratch::AlertTeam() {
  if (team_) team_->Alert();
}

SearchOutcome SearchLibrary(const SearchIndex& index, const QuerySpectrum& query,
                            const SearchRequest& request, SearchScratch* scratch) {
  const SearchIndex* const one[] = {&index};
  return SearchLibraries(one, query, request, scratch);
}

SearchOutcome SearchLibraries(std::span<const SearchIndex* const> indexes, const QuerySpectrum& query,
                              const SearchRequest& request, SearchScratch* scratchIn) {
  SearchOutcome out;
  const auto type = request.type;
  if (type != SearchType::kQuick && type != SearchType::kIdent && type != SearchType::kSimple) {
    out.status = SearchStatus::kBadRequest;
    return out;
  }
  if (request.maxHits < 0 || query.mz.size() != query.abundance.size() ||
      std::find(indexes.begin(), indexes.end(), nullptr) != indexes.end()) {
    out.status = SearchStatus::kBadRequest;
    return out;
  }
  // A thread's own scratch keeps its arrays (megabytes for a large library) and its worker
  // threads from one search to the next.
  thread_local SearchScratch threadScratch;
  SearchScratch& scratch = scratchIn != nullptr ? *scratchIn : threadScratch;
  // A full scan's members that slept since the last search wake while this thread prepares.
  if (request.presearch == PresearchKind::kOff) scratch.AlertTeam();
  if (request.progress && request.progress(0)) {
    out.status = SearchStatus::kCancelled;
    return out;
  }
  const HitOrder order{request.reverse};
  const size_t keep = std::max({static_cast<size_t>(request.maxHits), static_cast<size_t>(kProbabilityDepth),
                                request.rescore ? request.rescorePool : size_t{0}});
  TopHits top(keep, order);
  const int count = static_cast<int>(indexes.size());
  for (int k = 0; k < count && out.status == SearchStatus::kOk; ++k) {
    out.status = SearchOne(*indexes[static_cast<size_t>(k)], static_cast<uint32_t>(k), query, request, scratch,
                           k * 100 / count, (k + 1) * 100 / count, top, keep, out.spectraScored,
                           out.scoredInFull);
  }
  out.hits = std::move(top).Sorted();
  if (request.rescore) {
    for (SearchHit& h : out.hits) h.unrescoredMatch = h.match;
    std::erase_if(out.hits, [&request](SearchHit& h) { return !request.rescore(h); });
    std::sort(out.hits.begin(), out.hits.end(), order);
  }
  if (!request.reverse && type != SearchType::kSimple) {
    out.inLibraryFactor = AssignProbabilities(out.hits, [&indexes](const SearchHit& h) {
      return indexes[h.library]->compoundKey(h.spectrum);
    });
  }
  if (out.hits.size() > static_cast<size_t>(request.maxHits)) out.hits.resize(static_cast<size_t>(request.maxHits));
  if (request.progress && out.status == SearchStatus::kOk && request.progress(100)) {
    out.status = SearchStatus::kCancelled;
  }
  return out;
}

}  // namespace tolvan32::search
