#pragma once
// The library spectrum searches at the request-block boundary: the request's library-search
// and tandem-search fields as search requests, the query record as peaks, the extra score
// columns of a search type, and the writing of a finished search into the caller's hit and
// score arrays. The search handlers themselves are declared in engine_commands.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan32/search/library_search.h"
#include "tolvan32/search/tandem_search.h"

namespace tolvan32 {

// The query of a record: its peaks as they are (count bounded to the record's 800), and the
// InChIKey of its "$:28" string, which the InChIKey presearch takes when no key is typed.
struct RecordQuery {
  std::vector<int32_t> mz;
  std::vector<int32_t> abundance;
  int32_t nominalMw = 0;
  std::string inchiKey;
  search::QuerySpectrum query() const;
};
RecordQuery QueryOfRecord(const EngineSpectrumRecord& record);

// Type, reverse, penalize, presearch kind, limits, hit limit, InChIKey, and a progress
// callback that reports through the request's status procedure (percent within
// progressFrom..progressTo, then a cancel query) on the calling thread.
search::SearchRequest SearchRequestFromEngine(const EngineRequest& request);

// The types the tandem search serves: "MS/MS" (with "HiRes" and "MS/MS Hybrid", sent as
// it), and the open analogue searches "Hybrid" and "Neutral Loss".
bool IsTandemType(int32_t type);

// The query of a tandem search or comparison and the search's options for it: the record's
// peaks with the request's precursor m/z when it gives one. "Hybrid" and "Neutral Loss" take
// the precursor MW the client sends when the spectrum has no precursor, and pair nominal
// peaks within half a unit. Peaks in the precursor's ignore window go.
search::TandemSpectrumIn TandemQueryOfRequest(const EngineRequest& request, search::TandemRequest& options);

// Whether a tandem search's query is an EI spectrum: "Hybrid" or "Neutral Loss" of a
// spectrum without a precursor m/z (its molecular weight stands in). Such a query is scored
// against EI spectra alone.
bool IsEiQueryOfTandemSearch(const EngineRequest& request);

// The mass a spectrum without a precursor m/z takes its neutral losses from: its molecular
// weight, else its highest m/z; 0 when it has neither.
double LossReferenceMass(int32_t nominalMw, int32_t highestMz);
double LossReferenceOfRecord(const EngineSpectrumRecord& record);

// The tandem query of a record: accurate peaks from its annotation lines when they have
// any, else its nominal peaks; the precursor from `packedPrecursor` when nonzero, else
// from the record; the polarity from the ion mode, else the sign of the charge. `accurate`
// says whether the peaks came from the annotation lines. `listIndex`, when given, gets each
// peak's place in the list the client shows: its annotation line when the record has lines
// (-1 for a nominal peak that no line names), else its place among the record's peaks.
search::TandemSpectrumIn TandemQueryOfRecord(const EngineSpectrumRecord& record, uint32_t packedPrecursor,
                                             bool* accurate = nullptr, std::vector<int32_t>* listIndex = nullptr);

// One extra score column of a search type: its name, its kind and what it shows of a hit.
struct ExtraColumn {
  const char* name;
  int8_t kind;
  float (*value)(const search::SearchHit&);
};
std::vector<ExtraColumn> ExtraColumnsFor(int32_t searchType, bool withRi = false);

// Writes hits (through `locatorOf`), match, probability, reverse match, the named extra
// columns, the in-library factor and hitCount; never more than hitCapacity or maxHits.
int32_t WriteSearchAnswer(EngineRequest& request, const search::SearchOutcome& outcome,
                          const std::function<EngineHit(const search::SearchHit&)>& locatorOf);

}  // namespace tolvan32
