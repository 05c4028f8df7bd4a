#pragma once
// Spectrum scoring for electron-ionisation library search: peak preparation, the weighted
// dot product, the peak-ratio term and the composite match factor. The scoring
// functions, the reasons for them and the figures that chose them are in scoring.cpp.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tolvan32/search/spectrum_arrays.h"

namespace tolvan32::search {

// Library search types. Quick, Ident and Simple are served here; Hybrid, Neutral Loss and
// MS/MS by the tandem search (tandem_search.h); "MS/MS in EI" is a Simple search of the
// EI spectra in which the precursor ion stands out (the engine's search command).
enum class SearchType : int32_t {
  kQuick = 0,
  kIdent = 1,
  kSimple = 2,
  kHybrid = 3,
  kNeutralLoss = 4,
  kMsmsInEi = 5,
  kMsms = 6,
};

inline constexpr int kMaxMz = 65535;
inline constexpr int kMatchScale = 999;

// How one search type turns abundances into weights and weights into a match factor.
struct ScoringParams {
  double mzExponent = 0;         // weight = mz^mzExponent * relativeAbundance^abundanceExponent
  double abundanceExponent = 1;
  double noiseFloor = 0;         // peaks below this fraction of the base peak are dropped
  bool ratioTerm = false;        // composite with the peak-ratio term
  double ratioFloor = 0;         // only peaks above this fraction of the base peak in both
                                 // spectra take part in the ratio term
  double ratioWeight = 1;        // weight of the ratio term against the dot term
  int ratioReach = 1;            // the ratio term pairs each common peak with the next 1..reach
  double reverseBlend = 0;       // share of the reverse score in the match factor
  bool squaredDot = true;        // dot term is cos^2 (true) or cos
  // Instrument differences taken out before the spectra are compared (scoring.cpp says why):
  double trendLimit = 0;         // the steepest intensity trend along m/z that is corrected, in
                                 // natural-log units of relative abundance per m/z; 0 = none
  double rangeShare = 0;         // compare only over the m/z range both spectra were recorded
                                 // over when each keeps at least this share of its squared
                                 // weights there; 0 = always the whole spectra
  double correctionGain = 0;     // the most these corrections may raise the plain cosine
  bool SameWeights(const ScoringParams& o) const {
    return mzExponent == o.mzExponent && abundanceExponent == o.abundanceExponent;
  }
  // Whether PrepareQuery makes the same spectrum under both.
  bool SamePreparation(const ScoringParams& o) const { return SameWeights(o) && noiseFloor == o.noiseFloor; }
};

ScoringParams ScoringParamsFor(SearchType type);

// A spectrum after preparation: peaks in ascending m/z, one per m/z, weights with a
// sum of squares of 1. Weights are relative, so the abundance scale of the source
// (999, 100, raw counts) does not matter.
struct PreparedSpectrum {
  std::vector<uint16_t> mz;
  std::vector<float> weight;
  std::vector<float> relative;  // abundance against the base peak, 0..1
  bool empty() const { return mz.empty(); }
};

struct PeakLimits {
  int minMz = 1;        // peaks below are left out of the comparison
  int maxMz = kMaxMz;   // peaks above are left out
  double minRelativeAbundance = 0;  // query peaks below this fraction of the base peak
};

// Builds the prepared form of a query (any order; duplicates of one m/z keep the largest
// abundance; m/z outside 1..65535 and abundances <= 0 are dropped).
PreparedSpectrum PrepareQuery(const QuerySpectrum& query, const ScoringParams& params,
                              const PeakLimits& limits);

// The query spread over all m/z values, so that a library spectrum is scored by one pass
// over its own peaks; a bit set answers "does the query have this m/z" from the L1 cache.
class DenseQuery {
 public:
  DenseQuery();
  // ratioFloor: the relative abundance from which a query peak takes part in the peak-ratio
  // term; only the bounds (MatchBounds) use it, and a lower one only loosens them.
  void Load(const PreparedSpectrum& query, double ratioFloor = 0);
  bool has(uint16_t mz) const { return (present_[mz >> 6] >> (mz & 63)) & 1u; }
  float at(uint16_t mz) const { return weight_[mz]; }
  float relativeAt(uint16_t mz) const { return relative_[mz]; }
  int peakCount() const { return static_cast<int>(mz_.size()); }
  const float* weights() const { return weight_.data(); }      // indexed by m/z, 0 where absent
  const float* relatives() const { return relative_.data(); }  // indexed by m/z, 0 where absent
  // Indexed by m/z: the weight in 1/65535, rounded up (integer sums of products never fall
  // below the exact ones), shifted left by one, with bit 0 set for a peak at or above the
  // ratio floor. One table read a library peak for both terms of the bound.
  const uint32_t* boundEntries() const { return boundEntry_.data(); }
  int lowMz() const { return mz_.empty() ? 0 : mz_.front(); }
  std::span<const uint16_t> mzs() const { return mz_; }  // the query's m/z values, ascending
  // Sum of squared weights of the query peaks at m/z >= from.
  double squaresFrom(int from) const;

 private:
  std::vector<float> weight_;
  std::vector<float> relative_;
  std::vector<uint32_t> boundEntry_;
  std::vector<uint64_t> present_;
  std::vector<uint16_t> mz_;
  std::vector<double> suffixSquares_;  // suffixSquares_[i]: sum over peaks i..end
};

// Everything one comparison yields; match factors on 0..999.
struct PairScore {
  int match = 0;
  int reverseMatch = 0;
  int commonPeaks = 0;
  float dot = 0;          // weighted cosine, 0..1, after the corrections
  float reverseDot = 0;   // weighted cosine over the library spectrum's m/z only
  float ratio = 0;        // peak-ratio term, 0..1
};

// Stored library peaks: m/z, the weight under the index's identity weighting (quantized
// against the spectrum's largest weight, at least 1) and the relative abundance in
// 1/65535 of the base peak (at least 1). Search types with other weights derive theirs
// from the relative abundance through a WeightTable.
struct StoredSpectrum {
  const uint16_t* mz = nullptr;
  const uint16_t* weight = nullptr;
  const uint16_t* relative = nullptr;
  size_t count = 0;
};

// Asks for the cache lines of one stored spectrum's peaks ahead of their use (spectra met in
// no order are far apart in memory). They are one run (StoredPeaks), so every line of it is
// asked for; a prefetch never faults, so an empty run costs one line. Forced inline: GCC
// takes a function of nothing but prefetches for one without effects and drops its calls.
[[gnu::always_inline]] inline void PrefetchSpectrum(const StoredSpectrum& s) {
  const char* const first = reinterpret_cast<const char*>(s.mz);
  const char* const last = reinterpret_cast<const char*>(s.mz + 3 * s.count);
  for (const char* line = first; line < last; line += 64) __builtin_prefetch(line);
  __builtin_prefetch(last - 1);
}

uint16_t QuantizeRelativeAbundance(double relative);

class WeightTable {
 public:
  // storedWeights: the weights stored with the peaks are this table's weights.
  WeightTable(const ScoringParams& params, bool storedWeights);
  const ScoringParams& params() const { return params_; }
  bool storedWeights() const { return stored_; }
  uint16_t floor() const { return floor_; }
  uint16_t ratioFloor() const { return ratioFloor_; }
  float weight(uint16_t mz, uint16_t relative) const { return mzFactor_[mz] * abundanceFactor_[relative]; }

 private:
  ScoringParams params_;
  bool stored_;
  std::vector<float> mzFactor_;
  std::vector<float> abundanceFactor_;
  uint16_t floor_ = 0;
  uint16_t ratioFloor_ = 0;
};

// Scores one stored library spectrum against a loaded query. Library peaks outside
// [limits.minMz, limits.maxMz] and below the noise floor are left out. A pair whose match
// is sure to stay under `atLeast` (a hit list's entry) may be answered with match 0 early.
PairScore ScorePair(const DenseQuery& query, const StoredSpectrum& library,
                    const WeightTable& table, const PeakLimits& limits, int atLeast = 0);

// A cheap upper bound of ScorePair(...).match for a whole run of stored spectra, from their
// m/z and stored weights alone, so that a full scan scores only the spectra that can still
// enter its hit list. It holds for a table of stored weights, without reverse blending, and
// when no m/z limit leaves library peaks out (MatchBoundHolds).
struct StoredPeaks {
  const uint64_t* start = nullptr;  // each spectrum's first peak, counted over all spectra
  // Spectrum s's peaks are one run from 3 * start[s]: its m/z, then its stored weights, then
  // its relative abundances, so that a candidate met at random costs a few neighbouring cache
  // lines rather than a few in each of three arrays.
  const uint16_t* runs = nullptr;
  const float* inverseNorm = nullptr;  // 1 / sqrt(sum of squared weights above the noise floor)

  StoredSpectrum spectrum(size_t s) const {
    const uint64_t first = start[s], count = start[s + 1] - first;
    const uint16_t* const run = runs + 3 * first;
    return {run, run + count, run + 2 * count, count};
  }
};
bool MatchBoundHolds(const WeightTable& table, const PeakLimits& limits);
// bound[i] for the spectrum spectra[i], on the 0..999 scale of the match factor. (A full
// scan takes the same bound from the library's columns: bound_columns.h.)
void MatchBounds(const DenseQuery& query, const WeightTable& table, const StoredPeaks& peaks,
                 std::span<const uint32_t> spectra, int32_t* bound);

}  // namespace tolvan32::search
