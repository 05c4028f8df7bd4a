/*
 * Runs the searches that answer with a list of spectra, and the small queries about a library's
 * size and ID range. A list search attaches a hit buffer to the request, sets the query text,
 * sends the command and copies the hits out while the buffer is still attached; some searches
 * first let the engine narrow the list by the constraints. The sequential search repeats this page
 * by page over several libraries, reports progress and can be cancelled. Hits are added behind
 * those the caller's vector already holds.
 */
#include "tolvan/engine_client/engine_hit_searches.h"

#include <algorithm>
#include <optional>
#include <cstring>

#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr unsigned kStrProcessingLibrary = 952;
constexpr unsigned kStrHitsAcceptedFound = 953;
constexpr unsigned kStrProgress = 954;

// Works on the hit list still attached to the request and lowers its count, so it belongs between
// the search command and CopyEngineHits. Its answer is not used. Without constraints the list
// stays as it is.
void NarrowHits(EngineRequest& request, const EngineConstraintBlock* constraints) {
  if (constraints == nullptr) return;
  request.constraints = const_cast<EngineConstraintBlock*>(constraints);  // the engine only reads it
  CallEngine(request, ENGINE_APPLY_CONSTRAINTS);
  request.constraints = nullptr;
}

// Whether a search that finds nothing counts as failed; TextHitSearch applies it before the
// constraints are used.
enum class ZeroHits { Fail, Accept };

// The shape of the MW, exact-mass, precursor and formula searches.
bool TextHitSearch(EngineRequest& request, int32_t code, std::string_view text, const EngineConstraintBlock* constraints,
                   ZeroHits zeroHits, std::vector<SpectrumLocator>& hits) {
  // The buffer has to stay in scope until CopyEngineHits has read it.
  AttachedHits buffer(request, kSearchHitCapacity);
  SetRequestText(request, text);
  const int32_t result = CallEngine(request, code);
  // -305: the list is full; its hits are valid and are kept after the warning.
  if (result == kEngineTooManySimilar) {
    ShowMessage(kMsgTooManySimilar);
  } else if (result != 0) {
    ShowMessage(kMsgSearchFailed, result);
    return false;
  }
  // Only the engine's own result is judged here. If the constraints then remove every hit, the
  // search still returns true and adds nothing.
  if (zeroHits == ZeroHits::Fail && CheckedHitCount(request) == 0) return false;
  NarrowHits(request, constraints);
  CopyEngineHits(request, hits);
  return true;
}

std::string FormatString(unsigned id, const auto&... args) { return FormatPrintfArgs(AppString(id), args...).text; }

}  // namespace

std::optional<int32_t> CountLibrarySpectra(EngineRequest& request, int32_t position, uint8_t kind) {
  int32_t count = 0;
  SelectOneLibrary(request, position, kind);
  // The engine writes the count through this pointer to a local variable, so it is cleared before
  // returning.
  request.intOut = &count;
  const int32_t result = CallEngine(request, ENGINE_COUNT_SPECTRA);
  request.intOut = nullptr;
  if (result != 0) return std::nullopt;
  // A negative count is raised to 0, which leaves nullopt to mean that the command failed.
  return std::max(count, 0);
}

// Returns 0 both for an empty library and for a failed count; in the second case the ID commands
// are not sent. The ID commands name no library themselves and work on the selection
// CountLibrarySpectra left in the request.
int32_t GetLibraryCountAndIdRange(EngineRequest& request, int32_t position, uint8_t kind, int32_t* lowest,
                                  int32_t* highest) {
  const std::optional<int32_t> count = CountLibrarySpectra(request, position, kind);
  if (!count) return 0;
  const auto ask = [&](int32_t code, int32_t* out) {
    if (out == nullptr) return;
    int32_t value = 0;
    request.intOut = &value;
    // The caller's variable changes only on success, so it should hold a usable value beforehand.
    if (CallEngine(request, code) == 0) *out = value;
    request.intOut = nullptr;
  };
  ask(ENGINE_GET_FIRST_ID, lowest);
  ask(ENGINE_GET_LAST_ID, highest);
  return *count;
}

bool EngineSearchMW(EngineRequest& request, int32_t mw, const EngineConstraintBlock* constraints,
                    std::vector<SpectrumLocator>& hits) {
  return TextHitSearch(request, ENGINE_SEARCH_MW, std::to_string(mw), constraints, ZeroHits::Fail, hits);
}

bool EngineSearchExactMass(EngineRequest& request, std::string_view massText, int32_t mode,
                           const EngineConstraintBlock* constraints, std::vector<SpectrumLocator>& hits) {
  // Set before the shared search, which leaves this field alone.
  request.option = mode;
  return TextHitSearch(request, ENGINE_SEARCH_EXACT_MASS, massText, constraints, ZeroHits::Fail, hits);
}

bool EngineSearchPrecursor(EngineRequest& request, std::string_view precursorText,
                           const EngineConstraintBlock* constraints, std::vector<SpectrumLocator>& hits) {
  return TextHitSearch(request, ENGINE_SEARCH_PRECURSOR, precursorText, constraints, ZeroHits::Fail, hits);
}

bool EngineSearchFormula(EngineRequest& request, std::string_view formula, const EngineConstraintBlock* constraints,
                         std::vector<SpectrumLocator>& hits) {
  // Unlike the other text searches, a formula without hits is a success with nothing added.
  return TextHitSearch(request, ENGINE_SEARCH_FORMULA, formula, constraints, ZeroHits::Accept, hits);
}

bool EngineSearchId(EngineRequest& request, int32_t position, uint8_t kind, std::string_view idText,
                    std::vector<SpectrumLocator>& hits) {
  SelectOneLibrary(request, position, kind);
  AttachedHits buffer(request, kIdHitCapacity);
  SetRequestText(request, idText);
  const int32_t result = CallEngine(request, ENGINE_FIND_BY_ID);
  // A full list is accepted without a warning, and other errors are left to the caller: this
  // search shows no message.
  if (result != 0 && result != kEngineTooManySimilar) return false;
  CopyEngineHits(request, hits);
  return true;
}

bool EngineFindId(EngineRequest& request, int32_t position, uint8_t kind, int32_t id, SpectrumLocator& found) {
  SelectOneLibrary(request, position, kind);
  // With no list attached, the spectrum found is read from the request's own locator fields.
  // Clearing the pointer and capacity keeps a list from an earlier search out of this one.
  request.hits = nullptr;
  request.hitCapacity = 0;
  SetRequestText(request, std::to_string(id));
  if (CallEngine(request, ENGINE_FIND_BY_ID) != 0) return false;
  found = RequestSpectrumLocator(request);
  return true;
}

bool EngineSearchCas(EngineRequest& request, std::string_view casText, bool oneLibrary,
                     std::vector<SpectrumLocator>& hits) {
  AttachedHits buffer(request, kCasHitCapacity);
  SetRequestText(request, casText);
  // No library is selected here, so for `oneLibrary` the caller must have selected it in the
  // request beforehand.
  const int32_t result = CallEngine(request, oneLibrary ? ENGINE_FIND_CAS_ONE_LIBRARY : ENGINE_SEARCH_CAS);
  if (result == kEngineTooManySimilar) {
    ShowMessage(kMsgTooManySimilar);
  } else if (result != 0) {
    ShowMessage(kMsgSearchFailed, result);
    return false;
  }
  CopyEngineHits(request, hits);
  return true;
}

bool EngineSearchRegistryNumber(EngineRequest& request, std::string_view registryText,
                                std::vector<SpectrumLocator>& hits) {
  AttachedHits buffer(request, kIdHitCapacity);
  SetRequestText(request, registryText);
  const int32_t result = CallEngine(request, ENGINE_FIND_BY_REGISTRY_NUMBER);
  // Handled as in EngineSearchId: a full list counts as success and failures stay silent.
  if (result != 0 && result != kEngineTooManySimilar) return false;
  CopyEngineHits(request, hits);
  return true;
}

bool EngineFindFirstCas(EngineRequest& request, int32_t casNumber, SpectrumLocator& found) {
  // One slot is enough for the first match. A CAS number with more matches may then be answered as
  // a full list, which is why that answer is accepted below.
  AttachedHits buffer(request, 1);
  SetRequestText(request, std::to_string(casNumber));
  const int32_t result = CallEngine(request, ENGINE_FIND_CAS_ONE_LIBRARY);
  if (result != 0 && result != kEngineTooManySimilar) return false;
  std::vector<SpectrumLocator> hits;
  CopyEngineHits(request, hits);
  if (hits.empty()) return false;
  found = hits.front();
  return true;
}

// Afterwards names[k] belongs to the k-th hit added by this call. `names` is cleared at the start
// but `hits` is not, so the two line up by index only if `hits` came in empty.
bool EngineSearchRegistryNumberWithNames(EngineRequest& request, std::string_view registryText,
                                         std::vector<SpectrumLocator>& hits, std::vector<std::string>& names) {
  names.clear();
  AttachedHits buffer(request, kCasHitCapacity);
  // The engine fills in where each hit's name begins in `text`. Entries it leaves at -1 give an
  // empty name.
  std::vector<int32_t> offsets(kCasHitCapacity, -1);
  std::vector<char> text(kRegistryNamesBufferSize, '\0');
  request.aux = offsets.data();
  request.textBuffer2 = text.data();
  request.bufferSize = kRegistryNamesBufferSize;
  SetRequestText(request, registryText);
  const int32_t result = CallEngine(request, ENGINE_FIND_BY_REGISTRY_NUMBER);
  // Both pointers lead to local vectors, so they are cleared before the first possible return.
  request.aux = nullptr;
  request.textBuffer2 = nullptr;
  if (result != 0 && result != kEngineTooManySimilar) return false;
  // Offsets count from the first hit of this call: with 3 hits already present, hits[3] uses
  // offsets[0].
  const size_t first = hits.size();
  CopyEngineHits(request, hits);
  for (size_t i = first; i < hits.size(); ++i) {
    const int32_t offset = offsets[i - first];
    std::string name;
    // An offset outside the buffer gives an empty name, and the read is limited to the bytes left
    // after it. The name is still added, so that names and hits stay in step.
    if (offset >= 0 && offset < kRegistryNamesBufferSize) {
      name = TerminatedText(text.data() + offset, kRegistryNamesBufferSize - offset).value_or(std::string());
    }
    ReplaceTabsWithBlanks(name);
    names.push_back(std::move(name));
  }
  return true;
}

// Returns true when the user has cancelled. Without hooks or a window nothing is drawn and the
// answer is false, so the search simply runs on.
bool ShowSequentialSearchProgress(const SequentialSearchProgress& progress) {
  EngineUiHooks* hooks = GetEngineUiHooks();
  if (hooks == nullptr || progress.window == 0) return false;
  const int32_t position = progress.libraryPosition;
  const std::string library =
      position >= 0 && position < static_cast<int32_t>(progress.libraryNames.size()) ? progress.libraryNames[position]
                                                                                     : std::string();
  hooks->SetProgressLine(progress.window, 1, FormatString(kStrProcessingLibrary, library));
  hooks->SetProgressLine(progress.window, 2, FormatString(kStrHitsAcceptedFound, progress.hitsKept, progress.hitsFound));
  hooks->SetProgressLine(progress.window, 3, FormatString(kStrProgress, progress.scanned));
  hooks->SetProgressPosition(progress.window, progress.percent);
  return hooks->IsProgressCancelled(progress.window);
}

// Lists each library in pages of up to kSearchHitCapacity spectra, narrows each page by the
// constraints and keeps hits up to the limit. Past the limit it reads on, so that hitsFound still
// counts every passing spectrum. That counter is not reset here and goes on from the caller's
// value. After an engine error the result is false, but hits of earlier pages stay in `hits`.
bool EngineSearchSequential(EngineRequest& request, SequentialSearchProgress& progress, int32_t expectedSpectra,
                            const EngineConstraintBlock* constraints, const std::vector<int32_t>& positions,
                            const std::vector<uint8_t>& kinds, int32_t hitLimit, std::vector<SpectrumLocator>& hits) {
  // A negative or too large limit becomes the full capacity; 0 is allowed and keeps nothing while
  // still counting.
  if (hitLimit < 0 || hitLimit > kSearchHitCapacity) hitLimit = kSearchHitCapacity;
  // A position without a matching kind, or the reverse, is left out.
  const size_t libraries = std::min(positions.size(), kinds.size());
  int64_t totalRead = 0;
  int32_t kept = 0;
  for (size_t lib = 0; lib < libraries; ++lib) {
    // Reset for each library, so that its listing begins with the starting text "0".
    bool firstPage = true;
    progress.scanned = 0;
    for (;;) {
      AttachedHits buffer(request, kSearchHitCapacity);
      SetRequestText(request, firstPage ? "0" : "");
      SelectOneLibrary(request, positions[lib], kinds[lib]);
      const int32_t result = CallEngine(request, ENGINE_LIST_SEQUENTIAL);
      if (result != 0) {
        ShowMessage(kMsgSearchFailed, result);
        return false;
      }
      firstPage = false;
      // Has to be read before NarrowHits lowers the count: the unfiltered size drives the progress
      // and tells whether another page may follow.
      const int32_t pageCount = CheckedHitCount(request);
      totalRead += pageCount;
      NarrowHits(request, constraints);
      const int32_t passing = CheckedHitCount(request);
      progress.hitsFound += passing;
      if (kept < hitLimit) {
        // CopyEngineHits goes by the request's count, so the count is cut first. With a limit of
        // 500, 400 kept and 300 passing, it becomes 100.
        request.hitCount = std::min(passing, hitLimit - kept);
        CopyEngineHits(request, hits);
        kept += request.hitCount;
      }
      progress.libraryPosition = positions[lib];
      // With 2000 of 5000 expected spectra read this gives 40. The product is formed in 64 bits so
      // that it can't overflow, the result is capped at 100 in case more spectra turn up than
      // expected, and an expected count of 0 gives 0 instead of a division by zero.
      progress.percent =
          expectedSpectra > 0 ? static_cast<int32_t>(std::min<int64_t>(totalRead * 100 / expectedSpectra, 100)) : 0;
      progress.scanned += pageCount;
      progress.hitsKept = kept;
      // Cancelling counts as success: the hits kept so far remain and the other libraries are
      // skipped.
      if (ShowSequentialSearchProgress(progress)) return true;
      // A page that isn't full is the last of its library. If the library ends exactly on a full
      // page, one more request is made and returns an empty page.
      if (pageCount != kSearchHitCapacity) break;
    }
  }
  return true;
}

}  // namespace tolvan
