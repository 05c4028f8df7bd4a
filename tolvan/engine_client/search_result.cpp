#include "tolvan/engine_client/search_result.h"

void InitSearchResult(SearchResult& result) {
  result.searchType = 0;
  result.title.clear();
  result.query = nullptr;
  result.constraintsUsed = nullptr;
  result.searchOptions = nullptr;
  result.anyPeaksOptions = nullptr;
  result.exactMassOptions = nullptr;
  result.riOptions = nullptr;
  result.precursorOptions = nullptr;
  result.total = 0;
  result.hitScores.reset();
  result.scoreColumns.reset();
  result.hits.clear();
  result.names.clear();
}

void DestroySearchResult(SearchResult& result) {
  result.hitScores.reset();
  result.scoreColumns.reset();
  std::vector<std::string>().swap(result.names);
  std::vector<SpectrumLocator>().swap(result.hits);
  std::string().swap(result.title);
}
