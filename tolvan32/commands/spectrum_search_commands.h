#pragma once
// The library spectrum search commands at the request-block boundary: the request's
// library-search fields as a search request, the query record as peaks, the set-up of the
// extra score columns (ENGINE_SEARCH_SPECTRUM_SETUP), the comparison of two spectra
// (ENGINE_COMPARE_SPECTRA), and the writing of a finished search into the caller's hit and
// score arrays, the searches themselves on the registered libraries, and the constraint
// block applied to them or to the hits of the previous command.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan32/search/library_search.h"

namespace tolvan32 {

// The query of a record: its peaks as they are (count bounded to the record's 800).
struct RecordQuery {
  std::vector<int32_t> mz;
  std::vector<int32_t> abundance;
  int32_t nominalMw = 0;
  search::QuerySpectrum query() const;
};
RecordQuery QueryOfRecord(const EngineSpectrumRecord& record);

// Type, reverse, penalize, presearch kind, limits, hit limit, InChIKey, and a progress
// callback that reports through the request's status procedure (percent within
// progressFrom..progressTo, then a cancel query) on the calling thread.
search::SearchRequest SearchRequestFromEngine(const EngineRequest& request);

// One extra score column of a search type: its name, its kind and what it shows of a hit.
struct ExtraColumn {
  const char* name;
  int8_t kind;
  float (*value)(const search::SearchHit&);
};
std::vector<ExtraColumn> ExtraColumnsFor(int32_t searchType);

int32_t SetUpSpectrumSearch(EngineRequest& request);  // ENGINE_SEARCH_SPECTRUM_SETUP
int32_t CompareSpectraCommand(EngineRequest& request);  // ENGINE_COMPARE_SPECTRA

// Writes hits (through `locatorOf`), match, probability, reverse match, the named extra
// columns, the in-library factor and hitCount; never more than hitCapacity or maxHits.
int32_t WriteSearchAnswer(EngineRequest& request, const search::SearchOutcome& outcome,
                          const std::function<EngineHit(const search::SearchHit&)>& locatorOf);

// ENGINE_SEARCH_SPECTRUM and ENGINE_SEARCH_SPECTRUM_REFINE: the query record searched in
// every selected library, hits ranked across them. The refining pass runs the same search
// with its own hit limit (the search is deterministic, so its hits are the first pass's
// best ones).
int32_t CmdSearchSpectrum(EngineRequest& request);
// ENGINE_SEARCH_SPECTRUM_REFINE: ranks the first pass's answer again when it still holds
// (same query, options and libraries, its hits still in the block, no constraints), else
// searches as ENGINE_SEARCH_SPECTRUM does.
int32_t CmdRefineSpectrumSearch(EngineRequest& request);
// ENGINE_SEARCH_MW: with a query record, the library search with its presearch by the MW
// in `text`; without one, every spectrum of that nominal MW in the selected libraries.
int32_t CmdSearchMw(EngineRequest& request);
// ENGINE_APPLY_CONSTRAINTS: the hits of the previous command that pass the constraint
// block, in their order and at most maxHits, with every per-hit array moved in step.
int32_t CmdApplyConstraints(EngineRequest& request);

}  // namespace tolvan32
