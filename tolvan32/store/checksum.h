#pragma once
// A fast 64-bit hash for the integrity checks of library files and records. Not
// cryptographic: it detects truncation, overwritten bytes and stale copies.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvan32 {

uint64_t Hash64(const void* data, size_t size, uint64_t seed = 0);

inline uint64_t Hash64(std::string_view bytes, uint64_t seed = 0) {
  return Hash64(bytes.data(), bytes.size(), seed);
}

}  // namespace tolvan32
