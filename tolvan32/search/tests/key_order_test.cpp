#include "tolvan32/search/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tolvan32::search {
namespace {

// Key sets as the open tandem search makes them (a sum's bits above a position) and the
// shapes that strain the buckets: ties that fill one bucket, one key far from the others
// (every other key in the first bucket), equal keys, and a few keys.
struct KeySet {
  std::string name;
  std::vector<uint64_t> keys;
};

std::vector<KeySet> KeySets() {
  std::mt19937_64 random(0x6b657973);
  const auto candidate = [](uint32_t sumBits, uint32_t position) { return uint64_t{~sumBits} << 32 | position; };
  std::vector<KeySet> sets;
  KeySet spread{"sums spread", {}};
  for (uint32_t s = 0; s < 5000; ++s) spread.keys.push_back(candidate(0x3e800000u + static_cast<uint32_t>(random() % 0x800000u), s * 7));
  sets.push_back(spread);
  KeySet ties{"sums tied in five values", {}};
  for (uint32_t s = 0; s < 5000; ++s) ties.keys.push_back(candidate(0x3f000000u + static_cast<uint32_t>(random() % 5), s));
  sets.push_back(ties);
  KeySet outlier{"one key far from the others", spread.keys};
  outlier.keys[1234] = 0;
  sets.push_back(outlier);
  KeySet equal{"equal keys among others", {}};
  for (uint32_t s = 0; s < 3000; ++s) equal.keys.push_back(s % 3 == 0 ? candidate(0x3f000000u, 9) : candidate(0x3e000000u + s, s));
  sets.push_back(equal);
  sets.push_back({"three keys", {candidate(0x3f000000u, 2), candidate(0x3f000000u, 1), candidate(0x3f100000u, 0)}});
  sets.push_back({"one key", {candidate(0x3f000000u, 5)}});
  for (KeySet& set : sets) std::shuffle(set.keys.begin(), set.keys.end(), random);
  return sets;
}

std::vector<uint64_t> Sorted(std::vector<uint64_t> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The smallest `keep` of the keys are kept, whatever the shape, with the largest of them last
// when others are dropped.
TEST(KeyOrder, KeepsTheSmallestKeysWithTheLargestOfThemLast) {
  std::vector<uint64_t> apart;
  for (const KeySet& set : KeySets()) {
    const std::vector<uint64_t> sorted = Sorted(set.keys);
    const size_t n = set.keys.size();
    for (const size_t keep : {size_t{1}, n / 3, n - 1, n, n + 5}) {
      if (keep == 0) continue;
      std::vector<uint64_t> keys = set.keys;
      KeepSmallest(keys, keep, apart);
      const size_t kept = std::min(keep, n);
      ASSERT_EQ(keys.size(), kept) << set.name << ", " << keep;
      if (keep < n) {
        EXPECT_EQ(keys.back(), sorted[kept - 1]) << set.name << ", " << keep;
      }
      EXPECT_EQ(Sorted(keys), std::vector<uint64_t>(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(kept)))
          << set.name << ", " << keep;
    }
  }
}

// Ordered as far as asked, in steps, the keys after those set aside come in the full sort's
// order, and those set aside are the smallest.
TEST(KeyOrder, OrdersAsFarAsAskedAfterTheKeysSetAside) {
  std::vector<uint64_t> apart;
  for (const KeySet& set : KeySets()) {
    const std::vector<uint64_t> sorted = Sorted(set.keys);
    const size_t n = set.keys.size();
    for (const size_t aside : {size_t{0}, n / 4, n}) {
      std::vector<uint64_t> keys = set.keys;
      LazyOrder order(keys, apart, aside);
      ASSERT_EQ(&order.keys(), &keys);
      for (const size_t reach : {aside + 1, aside + 37, n}) {
        order.Reach(reach);
        const auto end = static_cast<std::ptrdiff_t>(std::min(reach, n));
        const auto from = static_cast<std::ptrdiff_t>(aside);
        ASSERT_TRUE(std::equal(keys.begin() + from, keys.begin() + end, sorted.begin() + from))
            << set.name << ", set aside " << aside << ", reached " << reach;
      }
      EXPECT_EQ(Sorted(std::vector<uint64_t>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(aside))),
                std::vector<uint64_t>(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(aside)))
          << set.name;
    }
  }
}

}  // namespace
}  // namespace tolvan32::search
