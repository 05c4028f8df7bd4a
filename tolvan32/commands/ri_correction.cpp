/*
 * Carries a request's retention-index settings into a search: RiSearchOf settles the column and
 * query index, RiPool sizes the candidate pool, and CorrectForRi adjusts or drops a hit.
 */
#include "tolvan32/commands/ri_correction.h"

#include <algorithm>

namespace tolvan32 {

RiSearch RiSearchOf(const EngineRequest& request) {
  RiSearch ri;
  ri.options = RiOptionsOf(request);
  if (!ri.options.use) return ri;
  ri.on = true;
  // Read without a null check, so a request with kRiUse set must carry a record.
  const RecordRetentionIndices query = RetentionIndicesOfRecord(*request.record);
  ri.column = SearchColumn(query.view(), ri.options);
  ri.queryIndex = QueryRetentionIndex(query.view(), ri.options);
  return ri;
}

bool CorrectForRi(const RiSearch& ri, const RiValues& hitValues, search::SearchHit& h) {
  const int32_t index = SelectRetentionIndex(hitValues, ri.column, ri.options);
  h.retentionIndex = index;
  const int32_t match = RiCorrectedMatch(h.match, ri.queryIndex, index, ri.options);
  if (match < 0) return false;
  // Uses the old h.match, so it must precede the assignment below.
  h.reverseMatch = std::max(h.reverseMatch - (h.match - match), 0);
  h.match = match;
  return true;
}

namespace {

constexpr size_t kRiPoolFactor = 4;
constexpr size_t kRiPoolMinimum = 400;

}  // namespace

size_t RiPool(const RiSearch& ri, int32_t maxHits) {
  if (!ri.on || ri.queryIndex <= 0) return 0;
  // 10 hits give a pool of 400, 200 give 800.
  return std::max(kRiPoolMinimum, kRiPoolFactor * static_cast<size_t>(std::max(maxHits, 0)));
}

}  // namespace tolvan32
