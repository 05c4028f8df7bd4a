#include "tolvan32/search/tandem_open_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tolvan32/search/key_order.h"
#include "tolvan32/search/tandem_weights.h"

namespace tolvan32::search {

namespace {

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

}  // namespace

void OpenSearch::FindKeyWindows() {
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

// The entries of one segment that the keys meet, each once, with the largest scale of the
// keys that meet it. A library peak pairs with one query key at most, so its product in
// the pairing is at most that: the sum still bounds the paired cosine, and where query
// keys crowd it stays much closer to it than a sum over every key's window, which counts
// a library peak once for each key that meets it (fewer spectra are then scored in vain,
// fewer rounds run, and fewer entries are added).
void OpenSearch::FindFoldedRuns(const TandemIndex::Fragments& f, size_t segment, const KeyWindows& keys,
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
double OpenSearch::MovedSlack() const {
  const double largest = std::max({1.0, std::abs(q.precursor), index.highestPrecursor()});
  return 4 * static_cast<double>(std::nextafter(static_cast<float>(largest), std::numeric_limits<float>::infinity()) -
                                 static_cast<float>(largest));
}

// Keeps the best `Keep()` of `best`.
void OpenSearch::CutBack(TandemPairScratch& own) const {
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

// `spans` calls its argument with each span [from, to) of the sums that may be above 0.
template <typename Spans>
void OpenSearch::CountBlock(CutBins& bins, const float* sums, const Spans& spans) {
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
float OpenSearch::SampledBar(const float* sums, size_t count, CutBins& sample, bool checked) const {
  sample.fill(0);
  for (size_t i = 0; i < count; i += kSampleStride) Count(sample, sums[i]);
  // A quarter above what the sample should show, so that the check seldom fails.
  const float bar = BarOf(sample, (Keep() + Keep() / 4) / kSampleStride + 1);
  if (bar == 0 || !checked) return bar;
  uint32_t reach = 0;  // 32 bits: four sums a step in the vector units
  for (size_t i = 0; i < count; ++i) reach += sums[i] >= bar ? 1u : 0u;
  return reach >= Keep() ? bar : 0.0f;
}

float OpenSearch::CutOf(const CutBins& bins) const {
  return BarOf(bins, Keep());
}

// The lower edge of the highest bin that `wanted` of the counted sums reach, 0 when fewer
// are counted. Every sum of a bin reaches its lower edge: the bins per unit are a power of
// two, so a sum times them is exact before it is cut to its bin.
float OpenSearch::BarOf(const CutBins& bins, size_t wanted) {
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
size_t OpenSearch::GuessedSums() const {
  const size_t blocks = (index.size() + TandemIndex::kBlockSpectra - 1) / TandemIndex::kBlockSpectra;
  return kGuessShare * Keep() / blocks + 1;
}
float OpenSearch::GuessedBar(const CutBins& bins) const { return BarOf(bins, GuessedSums()); }

float OpenSearch::GuessedBarOfSample(const CutBins& sample) const {
  return BarOf(sample, 2 * GuessedSums() / kSampleStride + 1);
}

// The sums of one block (its segments of the polarities searched) into `own`'s best:
// sums under the weakest kept are never collected, nor with `guessing` sums under the
// guessed bar, and the collection is cut back to the best `Keep()` whenever it holds four
// times as many (at twice, the cuts of a million spectra took a fifth more instructions).
void OpenSearch::SumBlock(size_t block, TandemPairScratch& own, const SearchKernels& kernels, bool guessing,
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

// The least sum that is not `kSumMargin` or more under `bar` (at least 0).
float OpenSearch::LeastSumFor(double bar) {
  const auto reaches = [bar](float sum) { return !(static_cast<double>(sum) + kSumMargin < bar); };
  auto leastSum = static_cast<float>(bar - kSumMargin);
  constexpr float kUp = std::numeric_limits<float>::infinity();
  while (!reaches(leastSum)) leastSum = std::nextafter(leastSum, kUp);
  while (leastSum > 0 && reaches(std::nextafter(leastSum, -kUp))) leastSum = std::nextafter(leastSum, -kUp);
  return std::max(leastSum, 0.0f);
}

}  // namespace tolvan32::search
