#pragma once
// Small pieces every engine command wrapper uses: texts in and out of the request, the
// one-library selection, hit buffers attached for one command, and reading what the engine
// wrote into caller buffers without trusting its counts and offsets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

inline constexpr size_t kRequestTextMax = sizeof(EngineRequest::text) - 1;  // 511 bytes
inline constexpr size_t kEnginePathMax = 259;                               // sourcePath, targetPath

// Hit capacities of the searches.
inline constexpr int32_t kSearchHitCapacity = 6000;    // MW, exact mass, precursor, formula, sequential, Any Peaks, spectrum
inline constexpr int32_t kIdHitCapacity = 1000;        // identifier numbers, plain registry numbers
inline constexpr int32_t kCasHitCapacity = 5000;       // CAS numbers, registry numbers with names
inline constexpr int32_t kRegistryNamesBufferSize = 650000;

// `text` = the UTF-8 text in Windows-1252 (characters it lacks become '?'), cut to 511 bytes.
void SetRequestText(EngineRequest& request, std::string_view utf8);
// `text` = bytes already in the engine's code page; false (and `text` untouched) when they do
// not fit in 511 bytes.
bool SetRequestTextBytes(EngineRequest& request, std::string_view bytes);
// The request's `text` as UTF-8, never read past its field.
std::string RequestText(const EngineRequest& request);

// A path in the engine's code page; nullopt when it holds a character that code page lacks or
// is longer than `maxBytes`: a cut or altered path could name another file.
std::optional<std::string> EnginePath(std::string_view utf8, size_t maxBytes);

// A NUL-terminated text inside buf[0..size) as UTF-8; nullopt when no terminator comes before
// the end (the text would run past the buffer).
std::optional<std::string> TerminatedText(const char* buf, size_t size);
// The text of a fixed slot: up to the first NUL or the slot's end.
std::string SlotText(const char* slot, size_t slotSize);

// Selects the one library at `position` with kind byte `kind`.
void SelectOneLibrary(EngineRequest& request, int32_t position, uint8_t kind);

// `hitCount` as far as the hit array reaches: 0 when negative or when no array is attached,
// at most `hitCapacity`.
int32_t CheckedHitCount(const EngineRequest& request);

// Appends the hits the engine wrote (CheckedHitCount of them) in engine order.
void CopyEngineHits(const EngineRequest& request, std::vector<SpectrumLocator>& hits);

// A zeroed hit array attached to the request (`hits`, `hitCapacity`, `maxHits`) for the
// lifetime of this object; detached again when it ends, so no request keeps a freed pointer.
class AttachedHits {
 public:
  AttachedHits(EngineRequest& request, int32_t capacity);
  ~AttachedHits();
  AttachedHits(const AttachedHits&) = delete;
  AttachedHits& operator=(const AttachedHits&) = delete;

 private:
  EngineRequest& request_;
  std::vector<EngineHit> hits_;
};

// The locator of the spectrum fields (666..671) and back.
SpectrumLocator RequestSpectrumLocator(const EngineRequest& request);
void SetRequestSpectrumLocator(EngineRequest& request, const SpectrumLocator& locator);
StructureLocator RequestStructureLocator(const EngineRequest& request);
void SetRequestStructureLocator(EngineRequest& request, const StructureLocator& locator);

}  // namespace tolvan
