#pragma once
// One-to-one comparison of two tandem spectra with the scoring of the tandem search, and,
// for the hybrid kind, the library peaks that paired only after moving by the difference of
// the precursors: the explanations a head-to-tail display draws as moved peaks.

#include <cstdint>
#include <span>
#include <vector>

#include "tolvan32/search/spectrum_compare.h"
#include "tolvan32/search/tandem_search.h"

namespace tolvan32::search {

struct TandemComparison {
  TandemPairScore score;
  // Pairs of entries (kMovedPeak, kMovedShare), by the library peak's place; empty unless
  // the request is of the hybrid kind.
  std::vector<PeakExplanation> explanations;
};

// Scores `library` against `query` exactly as SearchTandem scores that library spectrum as a
// hit of that query (the query as the search takes it: precursor set, peaks ignored). A
// moved peak is named by `libraryListIndex[k]` for the library's peak k (by k itself when
// the span is empty; left out when the index is negative). The share that moved is the
// query partner's intensity over that plus the intensity of the strongest unpaired query
// peak still at the library peak's own m/z (100 % when there is none).
TandemComparison CompareTandem(const TandemSpectrumIn& query, const TandemSpectrumIn& library,
                               const TandemRequest& request, std::span<const int32_t> libraryListIndex = {});

}  // namespace tolvan32::search
