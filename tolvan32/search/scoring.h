#pragma once
// Spectrum scoring for electron-ionisation library search: peak preparation, the weighted
// dot product, the peak-ratio term and the composite match factor. The scoring
// functions, the reasons for them and the figures that chose them are in scoring.cpp.

#include <cstdint>
#include <vector>

#include "tolvan32/search/spectrum_arrays.h"

namespace tolvan32::search {

// Library search types that this scoring core serves. The tandem, hybrid and neutral-loss
// types add their own PeakScorer variants later; the request carries the type through.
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
  bool squaredDot = true;        // dot term is cos^2 (true) or cos
};

ScoringParams ScoringParamsFor(SearchType type);

// A spectrum after preparation: peaks in ascending m/z, one per m/z, weights with a
// sum of squares of 1. Weights are relative, so the abundance scale of the source
// (999, 100, raw counts) does not matter.
struct PreparedSpectrum {
  std::vector<uint16_t> mz;
  std::vector<float> weight;
  bool empty() const { return mz.empty(); }
};

struct PeakLimits {
  int minMz = 1;        // peaks below are left out of the comparison
  int maxMz = kMaxMz;   // peaks above are left out
  double minRelativeAbundance = 0;  // query peaks below this fraction of the base peak
};

// Builds the prepared form from raw peaks (any order; duplicates of one m/z keep the
// largest abundance; m/z outside 1..65535 and abundances <= 0 are dropped).
PreparedSpectrum PrepareSpectrum(const uint16_t* mz, const float* abundance, size_t count,
                                 const ScoringParams& params, const PeakLimits& limits = {});
PreparedSpectrum PrepareQuery(const QuerySpectrum& query, const ScoringParams& params,
                              const PeakLimits& limits);

// The query spread over all m/z values, so that a library spectrum is scored by one pass
// over its own peaks.
class DenseQuery {
 public:
  DenseQuery();
  void Load(const PreparedSpectrum& query);
  float at(uint16_t mz) const { return weight_[mz]; }
  int peakCount() const { return peakCount_; }
  int lowMz() const { return lowMz_; }
  int highMz() const { return highMz_; }

 private:
  std::vector<float> weight_;
  std::vector<uint16_t> loaded_;
  int peakCount_ = 0;
  int lowMz_ = 0;
  int highMz_ = 0;
};

// Everything one comparison yields; match factors on 0..999.
struct PairScore {
  int match = 0;
  int reverseMatch = 0;
  int commonPeaks = 0;
  float dot = 0;          // weighted cosine, 0..1
  float reverseDot = 0;   // weighted cosine over the library spectrum's m/z only
  float ratio = 0;        // peak-ratio term, 0..1
};

// Library peaks are stored as m/z and relative abundance in 1/65535 of the base peak
// (at least 1), so one stored form serves every search type: a WeightTable turns them into
// the weights of one type by two lookups.
uint16_t QuantizeRelativeAbundance(double relative);

class WeightTable {
 public:
  explicit WeightTable(const ScoringParams& params);
  const ScoringParams& params() const { return params_; }
  uint16_t floor() const { return floor_; }
  float weight(uint16_t mz, uint16_t relative) const { return mzFactor_[mz] * abundanceFactor_[relative]; }

 private:
  ScoringParams params_;
  std::vector<float> mzFactor_;
  std::vector<float> abundanceFactor_;
  uint16_t floor_ = 0;
};

// Scores one stored library spectrum against a loaded query. Library peaks outside
// [limits.minMz, limits.maxMz] and below the noise floor are left out.
PairScore ScorePair(const DenseQuery& query, const uint16_t* mz, const uint16_t* relative,
                    size_t count, const WeightTable& table, const PeakLimits& limits);

}  // namespace tolvan32::search
