/*
 * Releases the memory a search result owns; borrowed pointers, searchType and total keep their
 * values.
 */
#include "tolvan/engine_client/search_result.h"

namespace tolvan {

void DestroySearchResult(SearchResult& result) {
  result.hitScores.reset();
  result.scoreColumns.reset();
  // Swapping with an empty temporary gives the capacity back, which clear() would not.
  std::vector<std::string>().swap(result.names);
  std::vector<SpectrumLocator>().swap(result.hits);
  std::string().swap(result.title);
}

}  // namespace tolvan
