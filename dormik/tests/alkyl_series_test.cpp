// How an alkyl ion's intensity spreads over the smaller members of its series, checked
// against the spread written as one recursive call per path through the series.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dormik/predicted.h"

namespace {

using dormik::Pattern;

const double kPassOnIon[6] = {0.1, 0.2, 0.4, 0.9, 0.93, 0.95};
const double kPassOnMember[6] = {0.1, 0.2, 0.4, 0.9, 0.96, 0.98};

double SeriesMemberWeight(int q) { return q == 2 ? 0.1 : q == 3 ? 0.25 : 1.0; }

// The reference: every member calls itself for every smaller member it passes to, so the
// calls grow about 1.45-fold a carbon; usable up to about 30 carbons.
void SpreadByEveryPath(int n, int e, bool first, double x, Pattern& pattern) {
  const int m = 14 * n + e;
  const double* table = first ? kPassOnIon : kPassOnMember;
  const double p = n >= 3 ? table[std::min(n, 8) - 3] : 0.0;
  if (n <= 2) {
    pattern[m] += x;
  } else if (n == 3) {
    pattern[m] += x * (1 - p);
    pattern[m - 14] += x * p;
  } else if (n == 4) {
    pattern[m] += x * (1 - p);
    pattern[m - 28] += x * p;
  } else {
    double sum = 0;
    for (int q = 2; q <= n - 3; ++q) sum += SeriesMemberWeight(q);
    pattern[m] += x * (1 - p);
    for (int q = 2; q <= n - 3; ++q) SpreadByEveryPath(q, e, false, x * p * SeriesMemberWeight(q) / sum, pattern);
  }
}

TEST(AlkylSeries, SpreadsAsTheRecursionOverEveryPath) {
  for (int n = 0; n <= 30; ++n) {
    for (int e : {1, -1}) {
      for (bool first : {true, false}) {
        // Both add onto what the pattern already holds, here at the two-carbon member.
        Pattern expected = {{28 + e, 0.25}, {2000, 3.0}};
        Pattern actual = expected;
        SpreadByEveryPath(n, e, first, 0.7, expected);
        dormik::DistributeAlkylSeries(n, e, first, 0.7, actual);
        ASSERT_EQ(actual.size(), expected.size()) << "n=" << n << " e=" << e << " first=" << first;
        for (const auto& [mz, v] : expected) {
          ASSERT_EQ(actual.count(mz), 1u) << "m/z " << mz << " n=" << n;
          EXPECT_NEAR(actual.at(mz), v, 1e-12 * v) << "m/z " << mz << " n=" << n << " e=" << e << " first=" << first;
        }
      }
    }
  }
}

TEST(AlkylSeries, LongChainsKeepTheWholeIntensityOverTheirMembers) {
  // Up to the longest chain a structure record holds (254 points).
  for (int n : {31, 60, 100, 254}) {
    Pattern pattern;
    dormik::DistributeAlkylSeries(n, 1, true, 2.0, pattern);
    std::set<int> members = {14 * n + 1};
    for (int q = 2; q <= n - 3; ++q) members.insert(14 * q + 1);
    double total = 0;
    std::set<int> seen;
    for (const auto& [mz, v] : pattern) {
      EXPECT_GT(v, 0) << mz;
      total += v;
      seen.insert(mz);
    }
    EXPECT_EQ(seen, members) << n;
    EXPECT_NEAR(total, 2.0, 1e-12) << n;
    EXPECT_NEAR(pattern[14 * n + 1], 2.0 * (1 - 0.95), 1e-12) << "the ion keeps its own share";
  }
}

}  // namespace
