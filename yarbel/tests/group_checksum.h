#pragma once
// The FNV-1a checksum of a group table's names (each followed by a newline), as the scripts
// that extract the tables report it.

#include <cstdint>
#include <vector>

#include "yarbel/uvector.h"

namespace yarbel_test {

inline uint32_t NamesChecksum(const char* const* names, int count) {
  uint32_t h = 0x811C9DC5;
  for (int r = 0; r < count; ++r) {
    for (const char* c = names[r]; *c; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 0x01000193u;
    h = (h ^ '\n') * 0x01000193u;
  }
  return h;
}

inline uint32_t GroupNamesChecksum(const yarbel::StandardGroup* table, int rows) {
  std::vector<const char*> names;
  for (int r = 0; r < rows; ++r) names.push_back(table[r].name);
  return NamesChecksum(names.data(), rows);
}

}  // namespace yarbel_test
