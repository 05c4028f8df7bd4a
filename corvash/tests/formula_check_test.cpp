// CheckMZ: the constraint texts, the ring-plus-double-bond rule, and agreement with a plain
// enumeration of every composition on random constraint sets.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "corvash/corvash.h"

namespace {

int Check(int mass, const char16_t* text) { return CheckMZ(mass, text); }

TEST(CheckMZ, ConstraintTextsAndTheValenceRule) {
  const struct {
    int mass;
    const char16_t* text;
    int expected;
  } cases[] = {
      {78, u"C H", 1},            // C6H6
      {78, u"C0-5H0-40", 0},      // C5H18 and lighter carbons need impossible hydrogens
      {16, u"C H", 1},            // CH4
      {17, u"C H", 1},            // CH5 is still allowed
      {18, u"C H", 0},            // CH6 is not
      {28, u"C H N O", 1},
      {14, u"N", 1},              // a bare symbol at the end ranges over 0..1
      {28, u"N", 0},
      {0, u"C H", 0},
      {-5, u"C H", 0},
      {312, u"C300", 0},          // a count above 254
      {28, u"c h xx", 0},         // list form with an unknown symbol
      {78, u"c h", 1},            // list form
      {78, u"C H He", 1},         // the noble gas is ignored
      {4, u"He", 0},              // and alone leaves no element
      {16, u"C0-1H0-4", 1},
      {17, u"C0-1H0-4", 0},       // CH5 needs a fifth hydrogen
      {31, u"C H N O", 1},        // CH5N (methylamine)
      {32, u"C0-1H0-4O0-1", 1},   // CH4O
      {44, u"C H N O", 1},
      {94, u"C6 H0-10 O0-2", 1},  // phenol C6H6O
      {2000, u"C0-2H0-2", 0},
      {152, u"C0-1Cl0-4", 1},     // CCl4: a two-letter symbol with counts
      {152, u"CCl4", 1},          // a plain formula, normalised first
      {44, u"co2", 1},            // typed in lower case: C and O, not cobalt
      {30, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mass));
    EXPECT_EQ(Check(c.mass, c.text), c.expected);
  }
  EXPECT_EQ(CheckMZ(78, nullptr), 0);
}

// Every composition within the ranges, with the rule written out again: twice the ring-plus-
// double-bond value minus 2 is the sum of count x (valence - 2), a lone N or P counting
// valence 3, and must be at least -3.
struct Range {
  const char* symbol;
  int nominal, u, s;
  int min, max;
};

bool BruteForce(int mass, const std::vector<Range>& ranges) {
  std::vector<int> counts(ranges.size());
  std::function<bool(size_t, int)> walk = [&](size_t k, int remaining) {
    if (k == ranges.size()) {
      if (remaining != 0) return false;
      long value = 0;
      int hetero = 0, lone = -1;
      for (size_t i = 0; i < ranges.size(); ++i) {
        value += static_cast<long>(counts[i]) * ranges[i].u;
        const std::string sym = ranges[i].symbol;
        if ((sym == "N" || sym == "O" || sym == "P" || sym == "S") && counts[i] > 0) {
          hetero += counts[i];
          lone = static_cast<int>(i);
        }
      }
      if (hetero == 1 && std::string(ranges[static_cast<size_t>(lone)].symbol) != "S") value += ranges[static_cast<size_t>(lone)].s;
      return value >= -3;
    }
    for (int c = ranges[k].min; c <= ranges[k].max && c * ranges[k].nominal <= remaining; ++c) {
      counts[k] = c;
      if (walk(k + 1, remaining - c * ranges[k].nominal)) return true;
    }
    return false;
  };
  return walk(0, mass);
}

TEST(CheckMZ, AgreesWithEveryCompositionOnRandomRanges) {
  const Range elements[] = {{"C", 12, 2, 0, 0, 0}, {"H", 1, -1, 0, 0, 0}, {"N", 14, 3, -2, 0, 0}, {"O", 16, 0, 0, 0, 0},
                            {"S", 32, 4, -4, 0, 0}, {"Cl", 35, -1, 0, 0, 0}, {"P", 31, 3, -2, 0, 0}, {"F", 19, -1, 0, 0, 0}};
  std::mt19937 random(20261214);
  int found = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<Range> ranges;
    std::u16string text;
    for (const Range& e : elements) {
      if (random() % 2 == 0) continue;
      Range r = e;
      r.min = static_cast<int>(random() % 3);
      r.max = r.min + static_cast<int>(random() % 12);
      ranges.push_back(r);
      for (char ch : std::string(e.symbol) + std::to_string(r.min) + "-" + std::to_string(r.max)) text.push_back(static_cast<char16_t>(ch));
    }
    if (ranges.empty()) continue;
    const int mass = 10 + static_cast<int>(random() % 250);
    const bool expected = BruteForce(mass, ranges);
    found += expected ? 1 : 0;
    std::string narrow(text.begin(), text.end());
    EXPECT_EQ(CheckMZ(mass, text.c_str()), expected ? 1 : 0) << mass << " " << narrow;
  }
  EXPECT_GT(found, 40);  // both answers are exercised
  EXPECT_LT(found, 360);
}

}  // namespace
