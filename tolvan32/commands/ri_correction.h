#pragma once
// Retention indices in a library search or comparison: when the request asks for them, each
// hit shows its index on the column searched, and when the query has one there too, the
// match is corrected. The same rules hold for every search type.

#include <cstddef>
#include <cstdint>

#include "common/engine_interface.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/search/library_search.h"

namespace tolvan32 {

struct RiSearch {
  RiOptions options;
  bool on = false;
  char column = 0;
  int32_t queryIndex = 0;
};

RiSearch RiSearchOf(const EngineRequest& request);

// A hit's index (`hitValues` on the searched column) and its match and reverse match after
// the correction; false when the correction drops it.
bool CorrectForRi(const RiSearch& ri, const RiValues& hitValues, search::SearchHit& h);

// How many of the best hits the correction looks at for an answer of `maxHits` (0 when it
// corrects nothing): hits it may lower or drop are taken from a wider pool than the answer,
// so that the list still fills with the hits it lets through.
size_t RiPool(const RiSearch& ri, int32_t maxHits);

}  // namespace tolvan32
