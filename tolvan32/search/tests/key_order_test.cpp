#include "tolvan32/search/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  for (uint32_t s = 0; s < 5001; ++s) ties.keys.push_back(candidate(0x3f000000u + static_cast<uint32_t>(random() % 5), s));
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
// order, and those set aside are the smallest; cut back to the smallest `keep` first (from
// the same layout), all the more so, and no key past the cut is left.
TEST(KeyOrder, OrdersAsFarAsAskedAfterTheKeysSetAside) {
  std::vector<uint64_t> apart;
  for (const KeySet& set : KeySets()) {
    const std::vector<uint64_t> sorted = Sorted(set.keys);
    const size_t n = set.keys.size();
    for (const size_t keep : {n, n + 3, (n + 1) / 2, size_t{1}}) {
      const size_t kept = std::min(keep, n);
      for (const size_t aside : {size_t{0}, kept / 4, kept}) {
        std::vector<uint64_t> keys = set.keys;
        LazyOrder order(keys, apart, aside, keep);
        ASSERT_EQ(&order.keys(), &keys);
        ASSERT_EQ(keys.size(), kept) << set.name << ", kept " << keep;
        keys.shrink_to_fit();  // ordering past the cut would now reach past the keys' memory
        for (const size_t reach : {aside + 1, aside + 37, kept}) {
          order.Reach(reach);
          const auto end = static_cast<std::ptrdiff_t>(std::min(reach, kept));
          const auto from = static_cast<std::ptrdiff_t>(aside);
          ASSERT_TRUE(std::equal(keys.begin() + from, keys.begin() + end, sorted.begin() + from))
              << set.name << ", kept " << keep << ", set aside " << aside << ", reached " << reach;
        }
        EXPECT_EQ(Sorted(std::vector<uint64_t>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(aside))),
                  std::vector<uint64_t>(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(aside)))
            << set.name << ", kept " << keep;
      }
    }
  }
}

// Sorted by their top bits, the candidates' keys and the pairing's (a product's bits inverted
// above two peak numbers, products close together, tied, over a few binades and far apart)
// come in std::sort's order, on the bucket path with and without merged buckets and on both
// ways out to std::sort (few keys, keys spread too far).
TEST(KeyOrder, SortsByTopBitsAsAFullSortDoes) {
  std::mt19937_64 random(0x70616972);
  std::vector<KeySet> sets = KeySets();
  const auto pair = [](float product, uint32_t a, uint32_t b) {
    uint32_t bits;
    std::memcpy(&bits, &product, sizeof bits);
    return uint64_t{~bits} << 32 | uint64_t{a} << 16 | b;
  };
  KeySet close{"products close together", {}};
  for (uint32_t i = 0; i < 150; ++i) close.keys.push_back(pair(0.01f + 1e-5f * static_cast<float>(random() % 64), i % 40, i / 3));
  sets.push_back(close);
  KeySet apartFar{"products far apart", {}};
  for (uint32_t i = 0; i < 120; ++i) apartFar.keys.push_back(pair(std::ldexp(1.0f, -static_cast<int>(random() % 100)), i, i));
  sets.push_back(apartFar);
  KeySet tied{"tied products", {}};
  for (uint32_t i = 0; i < 200; ++i) tied.keys.push_back(pair(0.25f, static_cast<uint32_t>(random() % 50), i));
  sets.push_back(tied);
  // Products over a few binades, as a settle's are: the top bits then span 2 to 16 times as
  // many values as there are keys, and neighbouring values share a bucket. Some pairs twice.
  for (const size_t count : {size_t{32}, size_t{33}, size_t{95}, size_t{300}}) {
    for (const int binades : {1, 2, 3, 6, 12}) {
      KeySet spreadOver{std::to_string(count) + " products over " + std::to_string(binades) + " binades", {}};
      for (uint32_t i = 0; spreadOver.keys.size() < count; ++i) {
        const float mantissa = 1.0f + static_cast<float>(random() % 4096) / 4096.0f;
        const uint64_t key = pair(std::ldexp(mantissa, -2 - static_cast<int>(random() % binades)), static_cast<uint32_t>(random() % 60), i);
        spreadOver.keys.push_back(key);
        if (i % 7 == 0 && spreadOver.keys.size() < count) spreadOver.keys.push_back(key);
      }
      sets.push_back(spreadOver);
    }
  }
  std::vector<uint64_t> apart;
  std::vector<uint32_t> counts;
  for (KeySet& set : sets) {
    std::shuffle(set.keys.begin(), set.keys.end(), random);
    std::vector<uint64_t> keys = set.keys;
    SortByTopBits(keys, apart, counts);
    EXPECT_EQ(keys, Sorted(set.keys)) << set.name;
  }
}

}  // namespace
}  // namespace tolvan32::search
