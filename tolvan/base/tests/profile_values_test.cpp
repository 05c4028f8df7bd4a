/*
 * Checks how lists, column orders, flags and numbers are read from and written to an ini file, and
 * how the number text underneath is parsed and formatted. The fixture tests write a small
 * tolvan.ini into a temporary folder, or let the writers create it, then read it back through
 * platform::Profile. Expected results cover missing keys, text without digits, values out of range
 * and overflow as well as plain input. The NumberText tests need no file and call the parser and
 * formatter directly.
 */
#include "tolvan/base/profile_values.h"

#include <clocale>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"
#include "tolvan/base/number_text.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

class ProfileValues : public ::testing::Test {
 protected:
  // The text goes in raw after "Key=", so an empty text gives a key that is present with an empty
  // value, which is a different case from a missing key.
  platform::Profile WithList(const std::string& text) {
    WriteTextFile(dir_ / "tolvan.ini", "[Lists]\r\nKey=" + text + "\r\n");
    return platform::Profile(dir_ / "tolvan.ini");
  }
  // The test framework builds a new fixture for each test, so no ini file carries over from one
  // test to the next.
  TempDir dir_;
};

TEST_F(ProfileValues, IntListReadsCountThenValues) {
  struct Case {
    const char* text;
    int capacity;
    int count;
    std::vector<int32_t> values;
  };
  const Case cases[] = {
      {"30 1 2 3", 27, 27, {1, 2, 3}},     // count limited to the capacity, missing numbers 0
      {"3 3 7 9", 5, 3, {3, 7, 9, 0, 0}},
      {"2 -4 +5 6", 4, 2, {-4, 5, 0, 0}},  // text after the counted numbers is ignored
      {"3 5 x 7", 3, 3, {5, 0, 0}},        // a position without digits does not advance
      {"-3 1 2", 4, 0, {0, 0, 0, 0}},      // a negative count reads nothing and counts 0
      {"", 4, 0, {0, 0, 0, 0}},
      {"abc", 4, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled with 77 so that a slot the reader leaves alone shows up. For "3 3 7 9" with capacity
    // 5, slots 3 and 4 must change from 77 to 0.
    std::vector<int32_t> values(static_cast<size_t>(c.capacity), 77);
    // The result is the limited count, not the number of values found: "30 1 2 3" with capacity 27
    // gives 27 although only three numbers follow.
    EXPECT_EQ(ReadProfileIntList(WithList(c.text), "Lists", "Key", values), c.count);
    std::vector<int32_t> expected = c.values;
    // Pads the one shortened expectation, {1, 2, 3}, to its 27 slots; the other cases already list
    // every slot.
    expected.resize(values.size(), 0);
    EXPECT_EQ(values, expected);
  }
}

TEST_F(ProfileValues, IntListMissingKeyGivesZeros) {
  platform::Profile profile(dir_ / "none.ini");
  std::vector<int32_t> values(5, 9);
  EXPECT_EQ(ReadProfileIntList(profile, "Lists", "Key", values), 0);
  EXPECT_EQ(values, std::vector<int32_t>(5, 0));
}

TEST_F(ProfileValues, IntListIsWrittenAsCountAndBlankSeparatedValues) {
  platform::Profile profile(dir_ / "tolvan.ini");
  const std::vector<int32_t> values = {3, 7, 9};
  ASSERT_TRUE(WriteProfileIntList(profile, "Lists", "Key", values));
  EXPECT_EQ(profile.GetString("Lists", "Key", ""), "3 3 7 9");
  EXPECT_EQ(FormatProfileIntList(std::vector<int32_t>{}), "0");
}

TEST_F(ProfileValues, ColumnOrderAcceptsOnlyAPermutationOfTheColumns) {
  std::vector<int32_t> reversed;
  for (int v = 28; v >= 1; --v) reversed.push_back(v);
  auto text = [](std::vector<int32_t> v) { return FormatProfileIntList(v); };
  std::vector<int32_t> repeated = reversed;
  // Index 5 held 23 and index 6 holds 22, so 22 now occurs twice and 23 is missing while the
  // length stays 28. Only a check for duplicates can refuse it.
  repeated[5] = repeated[6];
  std::vector<int32_t> outside = reversed;
  outside[0] = 99;
  std::vector<int32_t> zero = reversed;
  // Replaces the 1 at the end with a value just below the lowest column number.
  zero[27] = 0;
  const std::vector<int32_t> shortList(reversed.begin(), reversed.end() - 1);
  const std::vector<int32_t> defaults(kDefaultColumnOrder.begin(), kDefaultColumnOrder.end());

  struct Case {
    std::string text;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {text(reversed), reversed},
      {text(shortList), defaults},
      {text(repeated), defaults},
      {text(outside), defaults},  // 99 is no column
      {text(zero), defaults},
      {"", defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with the wrong length, so the reader must resize the vector itself. It returns 28 for
    // the default order too, so the result does not tell whether the text was accepted.
    std::vector<int32_t> order = {1, 2};
    EXPECT_EQ(ReadColumnOrder(WithList(c.text), "Lists", "Key", order), 28);
    EXPECT_EQ(order, c.expected);
  }
}

TEST_F(ProfileValues, ColumnOrderRoundTrips) {
  platform::Profile profile(dir_ / "tolvan.ini");
  std::vector<int32_t> order(kDefaultColumnOrder.begin(), kDefaultColumnOrder.end());
  // The order must differ from the default one: a refused text reads back as the default and would
  // otherwise pass for a successful round trip.
  std::swap(order[0], order[27]);
  ASSERT_TRUE(WriteColumnOrder(profile, "Library Search", "Hits Column Order", order));
  std::vector<int32_t> back;
  ReadColumnOrder(profile, "Library Search", "Hits Column Order", back);
  EXPECT_EQ(back, order);
}

TEST_F(ProfileValues, FlagsAndCheckedIntegers) {
  WriteTextFile(dir_ / "tolvan.ini", "[S]\r\nFlag=5\r\nZero=0\r\nBig=5000\r\nLow=-1\r\nEdge=2000\r\n");
  platform::Profile profile(dir_ / "tolvan.ini");
  EXPECT_TRUE(ReadProfileFlag(profile, "S", "Flag", false));
  EXPECT_FALSE(ReadProfileFlag(profile, "S", "Zero", true));
  EXPECT_TRUE(ReadProfileFlag(profile, "S", "Missing", true));
  // Outside the range gives the fallback, never the nearer bound.
  EXPECT_EQ(ReadProfileIntChecked(profile, "S", "Big", 7, 0, 2000, 7), 7);
  // The 7 before the range is the value for a missing key, the last argument the one for a value
  // outside it. Here they differ, so -1 must give 11, and the missing key below must give 7.
  EXPECT_EQ(ReadProfileIntChecked(profile, "S", "Low", 7, 0, 2000, 11), 11);
  EXPECT_EQ(ReadProfileIntChecked(profile, "S", "Edge", 7, 0, 2000, 7), 2000);
  EXPECT_EQ(ReadProfileIntChecked(profile, "S", "Missing", 7, 0, 2000, 11), 7);
}

// The used length includes leading blanks: two blanks and "1.5e3" make 7. An exponent without
// digits is left unread, so "1e" uses 1 character, and "0x10" stops after the 0 because
// hexadecimal is not accepted.
TEST(NumberText, LeadingRealTakesTheLongestDecimalNumber) {
  struct Case {
    const char* text;
    double value;
    size_t used;
  };
  const Case cases[] = {
      {"  1.5e3xyz", 1500.0, 7}, {"-.5", -0.5, 3},  {"+2", 2.0, 2},   {"7.", 7.0, 2},
      {"1e", 1.0, 1},            {"2E-2 9", 0.02, 4}, {"0x10", 0.0, 1}, {"abc", 0.0, 0},
      {"inf", 0.0, 0},           {"nan", 0.0, 0},     {".", 0.0, 0},    {"", 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value that no case expects, so a parser that leaves it unset when it finds no number
    // fails.
    size_t used = 99;
    EXPECT_DOUBLE_EQ(ParseLeadingReal(c.text, &used), c.value);
    EXPECT_EQ(used, c.used);
  }
  EXPECT_EQ(ParseLeadingReal("1e999"), HUGE_VAL);
}

TEST(NumberText, RealsAreFormattedAsPercentG) {
  EXPECT_EQ(FormatReal(0.5), "0.5");
  EXPECT_EQ(FormatReal(1.0 / 3.0), "0.333333");
  EXPECT_EQ(FormatReal(100000.0), "100000");
  EXPECT_EQ(FormatReal(1e6), "1e+06");
  EXPECT_EQ(FormatReal(1e10), "1e+10");
  EXPECT_EQ(FormatReal(0.0), "0");
  EXPECT_EQ(FormatReal(-2.5e-7), "-2.5e-07");
}

// German number format has a decimal comma, which locale-dependent C functions would write and
// expect. The locale belongs to the whole process, so it is set back at the end for the tests that
// follow.
TEST(NumberText, RealsIgnoreTheProcessLocale) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(FormatReal(0.25), "0.25");
  EXPECT_DOUBLE_EQ(ParseLeadingReal("0.25"), 0.25);
  std::setlocale(LC_NUMERIC, "C");
}

TEST_F(ProfileValues, RealsAndPairs) {
  WriteTextFile(dir_ / "tolvan.ini", "[S]\r\nText=abc\r\nOne=2.5\r\nTwo=1 -2e1\r\nHuge=1e999\r\n");
  platform::Profile profile(dir_ / "tolvan.ini");
  EXPECT_DOUBLE_EQ(ReadProfileReal(profile, "S", "Missing", 0.75), 0.75);
  EXPECT_DOUBLE_EQ(ReadProfileReal(profile, "S", "Text", 0.75), 0.0);  // present without a number
  EXPECT_DOUBLE_EQ(ReadProfileRealChecked(profile, "S", "One", 0, 0, 1, 0.5), 0.5);
  // 1e999 overflows to infinity, which is above the upper bound and so gives the fallback.
  EXPECT_DOUBLE_EQ(ReadProfileRealChecked(profile, "S", "Huge", 0, 0, 1e10, 0), 0.0);
  EXPECT_EQ(ReadProfileRealPair(profile, "S", "One", {1, 0}), std::make_pair(2.5, 0.0));
  EXPECT_EQ(ReadProfileRealPair(profile, "S", "Two", {1, 0}), std::make_pair(1.0, -20.0));
  EXPECT_EQ(ReadProfileRealPair(profile, "S", "Missing", {1, 0}), std::make_pair(1.0, 0.0));

  ASSERT_TRUE(WriteProfileRealPair(profile, "S", "Pair", {0.125, 3e-9}));
  EXPECT_EQ(profile.GetString("S", "Pair", ""), "0.125 3e-09");
  EXPECT_EQ(ReadProfileRealPair(profile, "S", "Pair", {1, 0}), std::make_pair(0.125, 3e-9));
}

}  // namespace

}  // namespace tolvan
