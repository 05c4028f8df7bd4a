#pragma once
// The library spectrum search (set-up 78, first pass 16 or 9, refining pass 20), the
// comparison of two spectra (73) with its peak explanations, reading a hit's spectrum and
// the engine's retention-index value of a spectrum.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {
struct Spectrum;
}  // namespace tolvan

namespace tolvan {

// The scores of one hit of a library spectrum search.
// The highest match or reverse match the engine reports.
inline constexpr int32_t kMaxMatchScore = 999;

struct HitScores {
  int32_t match = 0;        // at most 999
  int32_t reverse = 0;      // at most 999
  int32_t probability = -1; // -1 when the engine gives none
  int32_t tandemValue = 0;  // the per-hit int16 of tandem searches
  std::array<float, kExtraColumnCount> extra{};
  bool operator==(const HitScores&) const = default;
};

// One extra score column the engine names.
struct ScoreColumn {
  int32_t kind = 0;  // the engine's column kind + 10
  std::string name;
  bool operator==(const ScoreColumn&) const = default;
};

// A column of this kind carries an integer in its low 14 bits.
inline constexpr int32_t kScoreColumnPackedInteger = 23;

inline constexpr int32_t kOnePassRows = 400;  // hits kept without presearch
inline constexpr int32_t kTwoPassRows = 100;  // hits kept after the refining pass

// Searches the query against the selected libraries (the request's selection). Hits come
// back in engine order with their scores; `searchInfo` receives the engine's in-library
// factor. -305 keeps the hits (warning 4215 when `userValue` is nonzero). A search cancelled
// through the progress window returns false with no hits and no message; any other engine
// error shows 4006 with the code and returns false with no hits.
bool EngineSearchSpectrum(int32_t& searchInfo, EngineSpectrumRecord& query, EngineRequest& request,
                          const SearchOptions& options, const RiSearchOptions& ri,
                          const EngineConstraintBlock* constraints, intptr_t userValue, int progressFrom,
                          int progressTo, std::vector<SpectrumLocator>& hits, std::vector<HitScores>& scores,
                          std::vector<ScoreColumn>& columns);

// Progress bytes of one pass: 0..0 means the whole bar (0..0xFF).
std::pair<uint8_t, uint8_t> PassProgressRange(int from, int to);

// Match and reverse match of two spectra (both set to 0 first); `explanations`, when given, is
// a block made by MakePeakExplanationBlock, which the engine fills.
bool EngineCompareSpectra(EngineRequest& request, const SearchOptions& options, EngineSpectrumRecord& first,
                          EngineSpectrumRecord& second, const RiSearchOptions& ri, int32_t& match, int32_t& reverse,
                          std::vector<uint8_t>* explanations);

// One explanation of a compared peak.
struct PeakExplanation {
  int32_t value = 0;
  int32_t kind = 0;
  int32_t stringNumber = 0;  // the program's string the text came from, 0 for a text of the engine
  std::string text;
  bool operator==(const PeakExplanation&) const = default;
};

// A zero-filled explanation block for a second spectrum of n peaks or annotation lines, with
// its size and entry capacity written.
std::vector<uint8_t> MakePeakExplanationBlock(int32_t n);

// The entries the engine filled, string numbers turned into the program's texts. A block
// whose count, offsets or texts do not lie inside it gives no entries at all.
std::vector<PeakExplanation> PeakExplanationsOfBlock(const std::vector<uint8_t>& block);

// Reads a hit's spectrum into `record` (command 99 after a search with a query, else 82).
// With `ri` and `riValue` given, the record's RI value under those options is asked for too
// (0 when the engine gives none).
bool EngineReadHit(EngineRequest& request, const SpectrumLocator& locator, EngineSpectrumRecord& record,
                   const RiSearchOptions* ri, bool withQuery, int32_t* riValue);

// The RI value of four packed RI words under `ri`; 0 on failure.
int32_t EngineGetRiValue(EngineRequest& request, const std::array<uint32_t, 4>& riWords, const RiSearchOptions& ri);
// The retention index of a spectrum under `ri` (its first three values, as a record holds
// them); 0 when it has none or the engine gives none.
int32_t EvaluateRiWithOptions(const Spectrum& spectrum, const RiSearchOptions& ri);

}  // namespace tolvan
