#pragma once
// The 8-byte spectrum locator as the library list and the Spec List use it: spectrum id,
// the byte the engine hands back with a hit, the library index (record index in the main
// library list, negative for spectra held only in memory) and two spare bytes.
// Interim home until the engine client's spectrum headers are in; same fields and names.

#include <cstdint>

inline constexpr int8_t kLocatorEdited = -1;    // made or edited in the program
inline constexpr int8_t kLocatorImported = -2;  // imported from a file
inline constexpr int8_t kLocatorHistory = -3;   // read back from a history

struct SpectrumLocator {
  int32_t id = 0;
  uint8_t extra = 0;   // set by the engine in its answers and hits; only carried here
  int8_t library = 0;  // position in the library list and the engine's registration
  uint8_t padding[2] = {0, 0};

  bool InMemory() const { return library < 0; }
};
static_assert(sizeof(SpectrumLocator) == 8);
