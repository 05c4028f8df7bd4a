#pragma once
// Hit lists for the tests, made the way a search makes them, over FakeHitServices.

#include <vector>

#include "tolvan/engine_client/search_result.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/tests/fake_hit_services.h"

namespace tolvan {

struct TestHit {
  size_t record = 0;  // MassBank EI record
  int8_t library = FakeHitServices::kMain;
  int32_t id = 0;
  HitScores scores;
};

// Places the spectra and makes `list` from a result of `type` with those hits and scores.
inline void MakeHitList(CHitsCB& list, FakeHitServices& services, int32_t type, const std::vector<TestHit>& hits,
                        const SearchOptions& options = SearchOptions{},
                        const std::vector<ScoreColumn>& columns = {}) {
  SearchResult result;
  result.searchType = type;
  result.searchOptions = &options;
  result.hitScores = std::make_unique<std::vector<HitScores>>();
  for (const TestHit& h : hits) {
    result.hits.push_back(services.Place(Ei(h.record), h.library, h.id));
    result.hitScores->push_back(h.scores);
  }
  if (type == kSearchLibrarySpectrum) result.scoreColumns = std::make_unique<std::vector<ScoreColumn>>(columns);
  list.SetFromSearchResult(result, services);
}

}  // namespace tolvan
