#pragma once
// The presearch of the Quick and Ident searches: the spectra worth scoring in full, found
// through the index's inverted lists of each spectrum's strongest peaks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tolvan32/search/library_search.h"

namespace tolvan32::search {

// The query's strongest weighted peaks looked up in the inverted lists, and how many of the
// spectra found (best partial dot product first) are scored fully.
struct PresearchSize {
  size_t queryPeaks;
  size_t candidates;
};

PresearchSize PresearchSizeFor(SearchType type, PresearchKind kind);

// The `size.candidates` spectra with the best partial dot products over the query's
// `size.queryPeaks` strongest peaks (identity weights; a sum adds its lists' postings from
// the strongest peak's on), ties to the lower position, ascending by position. Only spectra
// that `accept` takes for `library` count (all when it is empty), so that a filter leaves
// no hole among the candidates.
std::vector<uint32_t> PresearchCandidates(const SearchIndex& index, const QuerySpectrum& query,
                                          const PeakLimits& limits, PresearchSize size,
                                          const std::function<bool(uint32_t library, uint32_t spectrum)>& accept,
                                          uint32_t library, SearchScratch& scratch);
// The same from the query already prepared with the index's stored weighting and `limits`
// (PrepareQuery(query, index.storedWeights(), limits)), for a caller that holds it.
std::vector<uint32_t> PresearchCandidates(const SearchIndex& index, const PreparedSpectrum& identityQuery,
                                          PresearchSize size,
                                          const std::function<bool(uint32_t library, uint32_t spectrum)>& accept,
                                          uint32_t library, SearchScratch& scratch);

}  // namespace tolvan32::search
