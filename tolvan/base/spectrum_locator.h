#pragma once
// Where a spectrum lives: 8 bytes in memory. Engine hits and records carry the first six.

#include <cstdint>

#include "common/engine_interface.h"

namespace tolvan {

// Library indexes of spectra held only in memory, by where they came from.
inline constexpr int8_t kLocatorEdited = -1;      // made or edited in the program
inline constexpr int8_t kLocatorImported = -2;    // imported from a file
inline constexpr int8_t kLocatorHistory = -3;     // read back from a structure history

struct SpectrumLocator {
  int32_t id = 0;
  uint8_t extra = 0;      // set by the engine in its answers and hits; only carried here
  int8_t library = 0;     // position in the library list and the engine's registration
  uint8_t padding[2] = {0, 0};

  bool InMemory() const { return library < 0; }
  // The six bytes the engine knows; the padding is not part of a locator's identity.
  friend bool operator==(const SpectrumLocator& a, const SpectrumLocator& b) {
    return a.id == b.id && a.extra == b.extra && a.library == b.library;
  }
};
static_assert(sizeof(SpectrumLocator) == 8);

inline SpectrumLocator LocatorFromHit(const EngineHit& hit) {
  SpectrumLocator locator;
  locator.id = hit.id;
  locator.extra = hit.extra;
  locator.library = hit.library;
  return locator;
}

}  // namespace tolvan
