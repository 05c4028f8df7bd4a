#pragma once
// A fast 64-bit hash for the integrity checks of library files and records. Not
// cryptographic: it detects truncation, overwritten bytes and stale copies.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvan32 {

uint64_t Hash64(const void* data, size_t size, uint64_t seed = 0);

// The same hash over data that arrives in pieces: Digest() equals Hash64 of the pieces
// laid end to end.
class Hasher64 {
 public:
  explicit Hasher64(uint64_t seed = 0);
  void Update(const void* data, size_t size);
  uint64_t Digest() const;

 private:
  uint64_t seed_;
  uint64_t lanes_[4];
  uint64_t total_ = 0;
  unsigned char pending_[32];  // the start of a stripe not yet complete
  size_t pendingSize_ = 0;
};

inline uint64_t Hash64(std::string_view bytes, uint64_t seed = 0) {
  return Hash64(bytes.data(), bytes.size(), seed);
}

}  // namespace tolvan32
