#include "tolvan32/search/spectrum_compare.h"

#include <algorithm>

namespace tolvan32::search {

Comparison CompareSpectra(const QuerySpectrum& query, const QuerySpectrum& library,
                          const SearchRequest& request, size_t maxExplanations) {
  Comparison out;
  const auto type = request.type;
  if ((type != SearchType::kQuick && type != SearchType::kIdent && type != SearchType::kSimple) ||
      query.mz.size() != query.abundance.size() || library.mz.size() != library.abundance.size()) {
    out.status = SearchStatus::kBadRequest;
    return out;
  }
  // The library side goes through the index's own storing, so that a comparison gives
  // the scores a search gives.
  std::vector<uint16_t> mz;
  std::vector<float> abundance;
  for (size_t i = 0; i < library.mz.size(); ++i) {
    if (library.mz[i] < 1 || library.mz[i] > kMaxMz || library.abundance[i] <= 0) continue;
    mz.push_back(static_cast<uint16_t>(library.mz[i]));
    abundance.push_back(static_cast<float>(library.abundance[i]));
  }
  IndexOptions scoredOnly;
  scoredOnly.presearchLists = false;
  const auto index = SearchIndex::BuildOne(mz, abundance, scoredOnly);

  const ScoringParams params = ScoringParamsFor(type);
  const WeightTable table(params, params.SameWeights(index->storedWeights()));
  const PeakLimits limits = LimitsOf(request, query);
  const PreparedSpectrum prepared = PrepareQuery(query, params, limits);
  // A compare window scores its whole list at once: the query's arrays (one entry for
  // every m/z) are made once per thread, and each Load clears only the peaks it set.
  thread_local DenseQuery dense;
  dense.Load(prepared);
  const StoredSpectrum stored = index->spectrum(0);
  out.detail = ScorePair(dense, stored, table, limits);
  out.match = out.detail.match;
  out.reverseMatch = out.detail.reverseMatch;

  // Explanations over the peaks that took part: the query's prepared peaks and the
  // library peaks above the noise floor within the limits.
  std::vector<uint16_t> libraryPeaks;
  for (size_t j = 0; j < stored.count; ++j) {
    if (stored.relative[j] >= table.floor() && stored.mz[j] >= limits.minMz && stored.mz[j] <= limits.maxMz) {
      libraryPeaks.push_back(stored.mz[j]);
    }
  }
  size_t a = 0, b = 0;
  while ((a < prepared.mz.size() || b < libraryPeaks.size()) && out.explanations.size() < maxExplanations) {
    PeakExplanation e;
    if (b == libraryPeaks.size() || (a < prepared.mz.size() && prepared.mz[a] < libraryPeaks[b])) {
      e.value = prepared.mz[a++];
      e.kind = PeakExplanationKind::kQueryOnly;
      e.text = "query only";
    } else if (a == prepared.mz.size() || libraryPeaks[b] < prepared.mz[a]) {
      e.value = libraryPeaks[b++];
      e.kind = PeakExplanationKind::kLibraryOnly;
      e.text = "library only";
    } else {
      e.value = libraryPeaks[b];
      e.kind = PeakExplanationKind::kMatched;
      e.text = "in both";
      ++a;
      ++b;
    }
    out.explanations.push_back(std::move(e));
  }
  return out;
}

}  // namespace tolvan32::search
