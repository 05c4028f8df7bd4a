#include "tolvan32/search/home_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tolvan32::search {
namespace {

using Unit = HomeRanges::Unit;

std::vector<Unit> TakeAll(HomeRanges& ranges, size_t home) {
  HomeRanges::Taker taker(ranges, home);
  std::vector<Unit> taken;
  for (Unit unit; taker.Next(unit);) taken.push_back(unit);
  return taken;
}

// One taker alone: its own range from the front, then each next home's from the back, and
// nothing after that, also from a taker that is done.
TEST(HomeRanges, ATakerAloneTakesItsOwnRangeFromTheFrontThenTheOthersFromTheBack) {
  const size_t sizes[] = {2, 0, 3};
  HomeRanges ranges;
  ranges.Reset(sizes, 3);
  HomeRanges::Taker taker(ranges, 2);
  std::vector<std::pair<size_t, size_t>> taken;
  for (Unit unit; taker.Next(unit);) taken.emplace_back(unit.home, unit.index);
  const std::vector<std::pair<size_t, size_t>> expected = {{2, 0}, {2, 1}, {2, 2}, {0, 1}, {0, 0}};
  EXPECT_EQ(taken, expected);
  Unit unit;
  EXPECT_FALSE(taker.Next(unit));
  EXPECT_TRUE(TakeAll(ranges, 0).empty());
  // Reset fills the ranges again; a home past the count wraps round.
  ranges.Reset(sizes, 3);
  EXPECT_EQ(TakeAll(ranges, 4).size(), 5u);
}

// Takers running at once, some sharing a home and some homes without one (as when members
// float between processors, or one never comes): every unit of every range is taken exactly
// once, each taker meets its own range's units in rising order and the others' in falling
// order. Rounds of the same ranges are reset in between, as each search does.
TEST(HomeRanges, TakersAtOnceTakeEveryUnitOnce) {
  struct Case {
    std::vector<size_t> sizes;
    std::vector<size_t> takerHomes;
  };
  const std::vector<Case> cases = {
      {{500, 500, 500, 500}, {0, 1, 2, 3}},
      {{7, 0, 1000, 3, 64}, {0, 0, 4}},  // two on one home; homes 1-3 have none
      {{1, 1, 1, 1, 1, 1, 1, 1}, {7, 6, 5, 4, 3, 2, 1, 0, 9}},
      {{3000}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.sizes.size()) + " homes, " + std::to_string(c.takerHomes.size()) + " takers";
    HomeRanges ranges;
    for (int round = 0; round < 20; ++round) {
      ranges.Reset(c.sizes.data(), c.sizes.size());
      std::vector<std::vector<Unit>> taken(c.takerHomes.size());
      std::atomic<size_t> ready{0};
      std::vector<std::thread> takers;
      for (size_t t = 0; t < c.takerHomes.size(); ++t) {
        takers.emplace_back([&, t] {
          ready.fetch_add(1);
          while (ready.load() < c.takerHomes.size()) {
          }
          taken[t] = TakeAll(ranges, c.takerHomes[t]);
        });
      }
      for (std::thread& t : takers) t.join();
      std::vector<std::vector<int>> times(c.sizes.size());
      for (size_t r = 0; r < c.sizes.size(); ++r) times[r].assign(c.sizes[r], 0);
      for (size_t t = 0; t < taken.size(); ++t) {
        const size_t own = c.takerHomes[t] % c.sizes.size();
        std::vector<long> last(c.sizes.size(), -1);
        for (const Unit& unit : taken[t]) {
          ASSERT_LT(unit.home, c.sizes.size()) << where;
          ASSERT_LT(unit.index, c.sizes[unit.home]) << where;
          ++times[unit.home][unit.index];
          const auto index = static_cast<long>(unit.index);
          if (last[unit.home] >= 0) {
            EXPECT_EQ(index > last[unit.home], unit.home == own) << where << ", home " << unit.home;
          }
          last[unit.home] = index;
        }
      }
      for (size_t r = 0; r < c.sizes.size(); ++r) {
        for (size_t i = 0; i < c.sizes[r]; ++i) ASSERT_EQ(times[r][i], 1) << where << ", unit " << i << " of home " << r;
      }
    }
  }
}

}  // namespace
}  // namespace tolvan32::search
