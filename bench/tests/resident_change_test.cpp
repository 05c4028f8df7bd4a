// The resident-set figures the engine benchmarks print: a set that shrank between two
// readings gives a negative change, not a wrapped-around unsigned one.
#include <gtest/gtest.h>

#include "bench/bench_support.h"

namespace bench {
namespace {

TEST(ResidentChange, IsSignedInMegabytes) {
  struct Case {
    size_t earlier, later;
    double mb;
  } const cases[] = {
      {1'000'000'000, 1'250'000'000, 250},
      {1'250'000'000, 1'000'000'000, -250},  // pages of mapped index files given back
      {85'000'000, 85'000'000, 0},
      {0, 3'000'000, 3},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ResidentChangeMb(c.earlier, c.later), c.mb) << c.earlier << " -> " << c.later;
}

TEST(ResidentChange, SinceAReadingAboveTheCurrentSetIsNegative) {
  const size_t now = ResidentBytes();
  ASSERT_GT(now, 0u) << "no VmRSS in /proc/self/status";
  EXPECT_LT(ResidentMbSince(now + 100'000'000), -50);
  EXPECT_GT(ResidentMbSince(0), 0);
}

}  // namespace
}  // namespace bench
