#pragma once
// Library search of tandem (MS/MS) spectra on accurate m/z: the identity search ("MS/MS",
// "HiRes": candidates of the query's precursor m/z, scored on their product ions) and the
// analogue searches (hybrid: a library peak matches a query peak at the same m/z or shifted
// by the difference of the two precursors; neutral loss: peaks compared as losses from the
// precursor). The scoring, the reasons for it and the figures that chose it are in
// tandem_weights.cpp.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "tolvan32/search/index_arrays.h"
#include "tolvan32/search/library_search.h"

namespace tolvan32::search {

struct TandemPeak {
  double mz = 0;
  double intensity = 0;  // any scale
};

// One spectrum as the index takes it: precursor m/z (0: none) and polarity (+1, -1, 0).
struct TandemSpectrumIn {
  double precursor = 0;
  int polarity = 0;
  std::vector<TandemPeak> peaks;
};

enum class TandemKind { kIdentity, kHybrid, kNeutralLoss };

// A tolerance in m/z units, or in ppm of the m/z it is applied to.
struct Tolerance {
  double value = 0;
  bool ppm = false;
  double At(double mz) const { return ppm ? value * 1e-6 * mz : value; }
};

struct TandemRequest {
  TandemKind kind = TandemKind::kIdentity;
  Tolerance precursor{0.01, false};  // value <= 0: no precursor window (open search)
  Tolerance product{0.03, false};
  bool matchPolarity = true;         // only library spectra of the query's polarity
  int32_t maxHits = 100;
  int threads = 1;                   // worker threads of the open searches
  ProgressCallback progress;         // percent; returning true stops the search
  // Called from worker threads.
  std::function<bool(uint32_t library, uint32_t spectrum)> accept;
  // The neutral-loss kind: the mass a library spectrum without a precursor m/z takes its
  // losses from (its molecular weight); 0 or no function leaves such spectra out. Called on
  // the caller's thread.
  std::function<double(uint32_t library, uint32_t spectrum)> lossReference;
};

// A query's peaks after the same preparation as the library's (sorted by m/z, unit weights).
struct PreparedTandem {
  double precursor = 0;
  int polarity = 0;
  std::vector<float> mz, weight;
};
// How peaks become weights (TandemPreparation() is what the search uses; the tuning
// benchmark tries others).
struct TandemPreparation {
  double intensityPower = 0.5;   // weight = intensity^power * mz^mzPower
  double mzPower = 0;
  double noiseFloor = 0;         // peaks under this fraction of the base peak go
  double aboveCut = -1;          // peaks above precursor + aboveCut go (< 0: none go)
  double mergeWithin = 0;        // peaks closer than this merge (the stronger m/z stays)
  bool entropyWeighting = false; // intensities of spectra of low spectral entropy S (< 3)
                                 // raised to 0.25 + 0.25 S before the power above
};
TandemPreparation DefaultTandemPreparation();
// `sourceOf`, when given, gets for each prepared peak its index in `spectrum.peaks`.
PreparedTandem PrepareTandem(const TandemSpectrumIn& spectrum,
                             const TandemPreparation& how = DefaultTandemPreparation(),
                             std::vector<uint32_t>* sourceOf = nullptr);

struct TandemKeptPeak;  // a peak the preparation keeps, with its place in the input

// The prepared tandem spectra of one library: peaks cleaned, weighted and unit-normalized,
// and a list of spectra by precursor m/z.
class TandemIndex {
 public:
  // `row(i, out)` fills spectrum i. Returns null when `progress` asked to stop.
  static std::unique_ptr<TandemIndex> Build(size_t count,
                                            const std::function<void(size_t, TandemSpectrumIn&)>& row,
                                            const ProgressCallback& progress = {},
                                            const TandemPreparation& how = DefaultTandemPreparation());
  // The same, taking the spectra one after another as they come (a library's store hands
  // them over in order), so that none is kept but in its prepared form.
  class Builder {
   public:
    explicit Builder(const TandemPreparation& how = DefaultTandemPreparation(), size_t expected = 0);
    ~Builder();
    void Add(const TandemSpectrumIn& spectrum);  // spectrum size() so far
    std::unique_ptr<TandemIndex> Finish();       // once
    size_t size() const { return index_->precursor_.size(); }

   private:
    std::unique_ptr<TandemIndex> index_;
    // The prepared peaks as they come, in blocks (growing copies nothing held), laid out
    // in the index once by Finish.
    std::vector<std::vector<float>> mzBlocks_, weightBlocks_;
    size_t peaks_ = 0;
    // Work memory of the preparation, kept from one spectrum to the next.
    PreparedTandem prepared_;
    std::vector<TandemKeptPeak> kept_;
  };
  const TandemPreparation& preparation() const { return how_; }
  // Every array of the index, to keep it in a file; Import() takes them back (in place when
  // the source keeps them, see ArraySource::Keeper) and answers null with the reason in
  // `why` when one is missing, they do not fit together, or they were prepared otherwise
  // than `how`.
  void Export(ArraySink& sink) const;
  static std::unique_ptr<TandemIndex> Import(const ArraySource& source,
                                             const TandemPreparation& how = DefaultTandemPreparation(),
                                             std::string* why = nullptr);
  // True when the index reads its arrays where its source keeps them (a mapped file).
  bool readInPlace() const { return file_ != nullptr; }
  // The same index with every array in memory of its own, in 2 MB pages, made a few
  // megabytes at a time: null when `stop` is asked for before it is done, or when there is
  // not the memory.
  std::unique_ptr<TandemIndex> CopiedIntoMemory(const std::stop_token& stop) const;
  size_t size() const { return precursor_.size(); }
  double precursor(size_t s) const { return precursor_[s]; }
  int polarity(size_t s) const { return polarity_[s]; }

  struct Peaks {
    const float* mz;
    const float* weight;
    size_t size;
  };
  Peaks peaks(size_t s) const { return {mz_.data() + start_[s], weight_.data() + start_[s], start_[s + 1] - start_[s]}; }
  // Asks for a spectrum's memory ahead of peaks(s): its offsets, polarity and precursor,
  // then (once they are near) the lines of its m/z and of its weights, up to
  // kPrefetchedPeakLines of each: a typical spectrum's take two or three lines each, and the
  // pairing that walks them waited for every line after the first. Forced inline: GCC takes
  // a function of nothing but prefetches for one without effects and drops its calls,
  // prefetches and all.
  [[gnu::always_inline]] void PrefetchOffsets(size_t s) const {
    __builtin_prefetch(start_.data() + s);
    __builtin_prefetch(polarity_.data() + s);
    __builtin_prefetch(precursor_.data() + s);
  }
  static constexpr size_t kPrefetchedPeakLines = 4;
  [[gnu::always_inline]] void PrefetchPeaks(size_t s) const {
    PrefetchLines(mz_.data() + start_[s], mz_.data() + start_[s + 1]);
    PrefetchLines(weight_.data() + start_[s], weight_.data() + start_[s + 1]);
  }
  [[gnu::always_inline]] static void PrefetchLines(const float* from, const float* to) {
    constexpr uintptr_t kLine = 64;
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) / kLine;
    const uintptr_t end = std::min(first + kPrefetchedPeakLines, (reinterpret_cast<uintptr_t>(to) + kLine - 1) / kLine);
    for (uintptr_t line = first; line < end; ++line) __builtin_prefetch(reinterpret_cast<const void*>(line * kLine));
  }
  // The highest precursor m/z of its spectra; 0 when none has one.
  double highestPrecursor() const { return sortedPrecursor_.empty() ? 0 : sortedPrecursor_.back(); }
  // Spectra whose precursor lies in [low, high], by precursor.
  std::span<const uint32_t> ByPrecursor(double low, double high) const;

  // The fragment index of the open searches: every peak of every spectrum with its spectrum
  // and weight, by m/z; and the same by neutral loss (precursor - m/z) for spectra with a
  // precursor. It is cut into segments: spectra in blocks of kBlockSpectra (the sums of a
  // block's spectra stay in the processor's cache while a query is added up), each block by
  // polarity (-1, 0, +1); each segment ascending by key. Spectra are numbered within their
  // block and weights kept to 1/65535, which is all the choice of candidates needs.
  static constexpr size_t kBlockSpectra = size_t{1} << 16;
  static constexpr size_t kPolarityClasses = 3;
  struct Fragments {
    IndexArray<float> key;
    IndexArray<uint16_t> spectrum;      // within its block
    IndexArray<uint16_t> weight;        // weight * 65535
    IndexArray<uint64_t> segmentStart;  // segment b * kPolarityClasses + polarity + 1, and the end
    size_t segments() const { return segmentStart.empty() ? 0 : segmentStart.size() - 1; }
    // Where the keys of each segment enter each quarter unit of the key range ("buckets",
    // derived when the index is built and kept in its file), so that a look-up searches the
    // keys of one bucket instead of a whole segment: bucketStart[b * segments() + segment]
    // is the offset, within the segment, of its first key in bucket b or above. The segments of a
    // bucket lie together, so that a query peak's look-ups in every block share their lines.
    static constexpr double kMostBuckets = 65536;
    float keyOrigin = 0;
    float keyScale = 4;  // buckets a unit of key
    size_t buckets = 0;
    IndexArray<uint32_t> bucketStart;
    void IndexKeys();
    size_t BucketOf(float key) const;
    // The entries of `segment` whose keys lie in [low, high].
    std::pair<uint64_t, uint64_t> Range(size_t segment, float low, float high) const;
  };
  const Fragments& byMz() const { return byMz_; }
  const Fragments& byLoss() const { return byLoss_; }

 private:
  TandemIndex() = default;
  void SortByPrecursor();
  void FillFragments(Fragments& f, bool loss) const;
  // The arrays are the index's own when it is built, and lie in its file when it is read
  // from one: `file_` keeps that mapping.
  IndexArray<double> precursor_;
  IndexArray<int8_t> polarity_;
  IndexArray<uint64_t> start_;
  IndexArray<float> mz_, weight_;
  std::vector<double> sortedPrecursor_;
  IndexArray<uint32_t> byPrecursor_;
  Fragments byMz_, byLoss_;
  TandemPreparation how_;
  std::shared_ptr<const void> file_;
};

// The similarity of two prepared spectra, 0..1 (identity kind: peaks at the same m/z).
double TandemSimilarity(const PreparedTandem& a, const TandemIndex::Peaks& b, const Tolerance& product);

// Two peaks that a scoring paired: indices into the prepared query's and the library
// spectrum's peaks; `shifted` when the library peak was moved by the difference of the
// precursors (hybrid kind).
struct TandemPairing {
  uint32_t query = 0;
  uint32_t library = 0;
  bool shifted = false;
};

// The score of one library spectrum against a query, as SearchTandem ranks it.
struct TandemPairScore {
  bool listed = false;  // whether the search lists it (an open search: some peak pairs)
  double score = 0;     // 0..1, what the hits are ranked by
  int32_t match = 0;    // the score times 999; at least 1 within a precursor window
  int common = 0;       // peaks paired
  double distance = 0;  // between the precursors; 0 when either has none
};

struct TandemPairScratch;

// Scores library spectra against one prepared query under a request's kind, product
// tolerance and precursor window: the scoring of SearchTandem, and of the comparison of two
// spectra, which must agree with the hit the search gives for the same pair. Keeps
// `query`'s address; not for use by two threads at once.
class TandemScorer {
 public:
  TandemScorer(const PreparedTandem& query, const TandemRequest& request);
  // `pairings`, when given, gets the pairs of peaks that made the score (none for the
  // neutral-loss kind, which pairs losses). With a `bar` above 0, a search without a
  // precursor window may give up on a spectrum whose score cannot reach it: the spectrum is
  // then not listed.
  TandemPairScore Score(const TandemIndex::Peaks& library, double libraryPrecursor,
                        std::vector<TandemPairing>* pairings = nullptr, double bar = 0);
  // How far the hybrid pairing moves the peaks of a library spectrum of that precursor;
  // 0 when it moves none (other kinds, a precursor missing, or one within the tolerance).
  double Shift(double libraryPrecursor) const;
  // The query's losses from its precursor, ascending, and their weights (empty for the
  // identity kind and for a query without a precursor).
  const std::vector<float>& QueryLosses() const { return queryLoss_; }
  const std::vector<float>& QueryLossWeights() const { return queryLossWeight_; }
  // The calling thread's work memory, which the scorer uses.
  TandemPairScratch& Scratch() { return *scratch_; }

 private:
  // The tolerance of the neutral-loss pairing: the product tolerance at the precursor.
  Tolerance LossTolerance() const;

  const PreparedTandem& query_;
  TandemPairScratch* scratch_;
  TandemKind kind_;
  Tolerance product_;
  double window_;  // half-width of the precursor window at the query's precursor
  bool inWindow_;  // the request has a precursor window
  std::vector<float> queryLoss_, queryLossWeight_, libraryLoss_, libraryLossWeight_;
  // The windows the query's peaks (losses, for the neutral-loss kind) pair within, as floats.
  std::vector<float> windowLow_, windowHigh_;
};

// Searches several indexes in one ranking. Hits carry the score in `dot` and
// match = reverseMatch = the score times 999; commonPeaks counts the paired peaks. With a
// precursor window every candidate of the window is a hit (match at least 1): one that
// pairs no peak, and every candidate of a query whose peaks all go in preparation, ranks by
// its precursor closeness alone (match 1..100). An open search of such a query finds
// nothing. kBadRequest when the query has no precursor and the window or the kind needs one.
SearchOutcome SearchTandem(std::span<const TandemIndex* const> indexes, const TandemSpectrumIn& query,
                           const TandemRequest& request);

}  // namespace tolvan32::search
