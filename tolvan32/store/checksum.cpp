/*
 * Computes a 64-bit hash over data given whole or in pieces. Update feeds full 32-byte stripes to
 * four lanes and keeps the remainder pending; Digest merges the lanes, mixes in the remainder and
 * scrambles the result. The constants and rounds are those of XXH64, but the tail has no 4-byte
 * step, so digests differ from standard XXH64 when the size modulo 8 is 4 or more.
 */
#include "tolvan32/store/checksum.h"

#include <algorithm>
#include <cstring>

namespace tolvan32 {
namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ULL;

// Needs r in 1..63, since a shift by 64 is undefined.
inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint64_t Round(uint64_t acc, uint64_t lane) { return Rotl(acc + lane * kP2, 31) * kP1; }
inline uint64_t Merge(uint64_t acc, uint64_t v) { return (acc ^ Round(0, v)) * kP1 + kP4; }

// Four independent lanes over 32-byte stripes keep the multiplier pipeline busy, so large
// index files are checked at memory speed.
const unsigned char* Stripes(uint64_t* v, const unsigned char* p, size_t stripes) {
  for (size_t i = 0; i < stripes; ++i, p += 32) {
    v[0] = Round(v[0], Load64(p));
    v[1] = Round(v[1], Load64(p + 8));
    v[2] = Round(v[2], Load64(p + 16));
    v[3] = Round(v[3], Load64(p + 24));
  }
  return p;
}

}  // namespace

Hasher64::Hasher64(uint64_t seed) : seed_(seed), lanes_{seed + kP1 + kP2, seed + kP2, seed, seed - kP1} {}

void Hasher64::Update(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  total_ += size;
  // A partial stripe must be completed before new data is hashed directly, or the result would
  // depend on how the pieces were cut. Pieces of 20 and 50 bytes: 12 complete the first stripe, 32
  // form the second and 6 stay pending.
  if (pendingSize_ > 0) {
    const size_t take = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    size -= take;
    if (pendingSize_ < sizeof pending_) return;
    Stripes(lanes_, pending_, 1);
    pendingSize_ = 0;
  }
  p = Stripes(lanes_, p, size / 32);
  pendingSize_ = size % 32;
  if (pendingSize_ > 0) std::memcpy(pending_, p, pendingSize_);
}

// Changes no state, so more data may be added after a digest is taken.
uint64_t Hasher64::Digest() const {
  uint64_t h;
  // Below 32 bytes no stripe has reached the lanes, so the hash starts from the seed instead.
  if (total_ >= 32) {
    const uint64_t* v = lanes_;
    h = Rotl(v[0], 1) + Rotl(v[1], 7) + Rotl(v[2], 12) + Rotl(v[3], 18);
    for (int i = 0; i < 4; ++i) h = Merge(h, v[i]);
  } else {
    h = seed_ + kP5;
  }
  h += total_;
  const unsigned char* p = pending_;
  const unsigned char* end = pending_ + pendingSize_;
  // At most 31 bytes are pending: 13 of them go in as one 8-byte word and five single bytes.
  while (p + 8 <= end) {
    h ^= Round(0, Load64(p));
    h = Rotl(h, 27) * kP1 + kP4;
    p += 8;
  }
  while (p < end) {
    h ^= static_cast<uint64_t>(*p) * kP5;
    h = Rotl(h, 11) * kP1;
    ++p;
  }
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

uint64_t Hash64(const void* data, size_t size, uint64_t seed) {
  Hasher64 hasher(seed);
  hasher.Update(data, size);
  return hasher.Digest();
}

}  // namespace tolvan32
