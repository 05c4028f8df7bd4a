#pragma once
// The searches that answer with a plain hit list: molecular weight, exact mass, precursor
// m/z, formula, identifier numbers, CAS and registry numbers, and the sequential listing.
// Each fills its fields on the caller's request block, attaches the hit array for the one
// command, and appends the hits to the caller's vector in engine order. A constraint block,
// when given, narrows the hits afterwards (command 19).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

// Number of spectra of one library; nullopt when the engine cannot count them.
std::optional<int32_t> CountLibrarySpectra(EngineRequest& request, int32_t position, uint8_t kind);
// Number of spectra of one library (0 when the count fails; then the identifier range is not
// asked for). `lowest` and `highest`, when given, receive the identifier range.
int32_t GetLibraryCountAndIdRange(EngineRequest& request, int32_t position, uint8_t kind, int32_t* lowest,
                                  int32_t* highest);

// On an engine error these show message 4006 with the code and return false; a search that
// succeeds without hits returns false silently (the formula search returns true then). A
// full list (-305) shows warning 4215 and keeps its hits, which are valid; so do the CAS,
// identifier and registry-number searches (the last two without the warning).
bool EngineSearchMW(EngineRequest& request, int32_t mw, const EngineConstraintBlock* constraints,
                    std::vector<SpectrumLocator>& hits);
bool EngineSearchExactMass(EngineRequest& request, std::string_view massText, int32_t mode,
                           const EngineConstraintBlock* constraints, std::vector<SpectrumLocator>& hits);
bool EngineSearchPrecursor(EngineRequest& request, std::string_view precursorText,
                           const EngineConstraintBlock* constraints, std::vector<SpectrumLocator>& hits);
bool EngineSearchFormula(EngineRequest& request, std::string_view formula, const EngineConstraintBlock* constraints,
                         std::vector<SpectrumLocator>& hits);

// `idText` is "%d" or "%d-%d". True when the command succeeded; no message.
bool EngineSearchId(EngineRequest& request, int32_t position, uint8_t kind, std::string_view idText,
                    std::vector<SpectrumLocator>& hits);
// One spectrum by its identifier number, without a hit array.
bool EngineFindId(EngineRequest& request, int32_t position, uint8_t kind, int32_t id, SpectrumLocator& found);
// Command 3 on the one library the selection already names, else 90 on the selection.
// Shows 4006 on an engine error.
bool EngineSearchCas(EngineRequest& request, std::string_view casText, bool oneLibrary,
                     std::vector<SpectrumLocator>& hits);
bool EngineSearchRegistryNumber(EngineRequest& request, std::string_view registryText,
                                std::vector<SpectrumLocator>& hits);
// The first spectrum with that CAS number in the one library the selection names (command 3),
// without a message; false when there is none or the engine refuses.
bool EngineFindFirstCas(EngineRequest& request, int32_t casNumber, SpectrumLocator& found);
// Also one name per hit appended to `names` (after emptying it): empty when the engine gives
// none or when its offset does not point at a terminated text inside the names buffer.
bool EngineSearchRegistryNumberWithNames(EngineRequest& request, std::string_view registryText,
                                         std::vector<SpectrumLocator>& hits, std::vector<std::string>& names);

// What the sequential listing shows in its progress window while it reads.
struct SequentialSearchProgress {
  intptr_t window = 0;                       // progress window (0: none)
  std::vector<std::string> libraryNames;     // by library position
  int32_t libraryPosition = 0;               // library being read
  int32_t hitsFound = 0;                     // after constraints, before the hit limit
  int32_t hitsKept = 0;
  int32_t scanned = 0;                       // spectra read from the current library
  int32_t percent = 0;
};

// Line 1 "Processing library: %s", line 2 "Hits accepted: %d; Hits found: %d", line 3
// "Progress: %d", the bar at the percentage. True when the window's cancel state is set.
bool ShowSequentialSearchProgress(const SequentialSearchProgress& progress);

// Lists every spectrum of the selected libraries (positions[i], kinds[i]) page by page,
// keeping at most `hitLimit` hits (6000 when negative or larger). True unless the engine
// fails (message 4006); a cancel in the progress window ends the listing with true.
bool EngineSearchSequential(EngineRequest& request, SequentialSearchProgress& progress, int32_t expectedSpectra,
                            const EngineConstraintBlock* constraints, const std::vector<int32_t>& positions,
                            const std::vector<uint8_t>& kinds, int32_t hitLimit, std::vector<SpectrumLocator>& hits);

}  // namespace tolvan
