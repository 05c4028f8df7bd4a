#include "tolvan32/search/tandem_open_search.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace tolvan32::search {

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
std::vector<uint64_t>& OpenSearch::Candidates(WorkerTeam& team, float leastSum, float& leftUnder) const {
  float guessed = 0;
  std::vector<uint64_t>& best = Collect(team, true, leastSum, guessed, leftUnder);
  if (guessed == 0 || Reaching(best, guessed) >= Keep()) return best;
  return Collect(team, false, leastSum, guessed, leftUnder);
}

// How many of `keys` have a sum of `bar` or more.
size_t OpenSearch::Reaching(const std::vector<uint64_t>& keys, float bar) {
  const uint64_t last = KeyOf(bar, std::numeric_limits<uint32_t>::max());  // keys order strongest sum first
  size_t reaching = 0;
  for (const uint64_t key : keys) reaching += key <= last ? 1 : 0;
  return reaching;
}

// Every block's sums that can be among the best `Keep()` of all, at least those (the
// calling worker's collection, in no order); `guessed` gets the highest guessed bar a
// block was collected by (0: none), and `leftUnder` a sum that every spectrum left out
// lies under: the collection holds every spectrum of a sum at or above it.
std::vector<uint64_t>& OpenSearch::Collect(WorkerTeam& team, bool guessing, float leastSum, float& guessed,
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
void OpenSearch::CountBest(TandemPairScratch& own) {
  own.cutBins.fill(0);
  for (const uint64_t key : own.best) Count(own.cutBins, SumOf(key));
}

// Gathers the members' best into the caller's (member 0), leaving out those under the
// bar that `Keep()` of all of them reach (BarOf over the members' counts): none under it
// is among the best (nor, as SumBlock collects them, those up to kSumMargin under it).
// Returns the least sum it kept every key of.
float OpenSearch::Merge(const std::vector<TandemPairScratch*>& members) const {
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

}  // namespace tolvan32::search
