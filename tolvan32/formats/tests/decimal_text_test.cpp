// The decimal reader of the spectrum files gives what std::from_chars gives, to the bit, and
// the fixed-decimals writer what printf gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/formats/decimal_text.h"
#include "common/formats/mass_text.h"
#include "platform/testing/test_support.h"

namespace tolvan32 {
namespace {

// Same value (bit for bit, so -0 and 0 differ), same end, same error as std::from_chars;
// what differs otherwise.
std::string DifferenceFromFromChars(std::string_view text) {
  double fast = -7, reference = -7;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto got = ReadDecimal(first, last, fast);
  const auto want = std::from_chars(first, last, reference);
  const bool same = got.ec == want.ec && got.ptr == want.ptr &&
                    (want.ec != std::errc() || std::bit_cast<uint64_t>(fast) == std::bit_cast<uint64_t>(reference));
  if (same) return {};
  return "\"" + std::string(text) + "\": read " + std::to_string(got.ptr - first) + " bytes as " + std::to_string(fast) +
         ", std::from_chars " + std::to_string(want.ptr - first) + " as " + std::to_string(reference);
}

void ExpectAsFromChars(std::string_view text) { EXPECT_EQ(DifferenceFromFromChars(text), ""); }

TEST(DecimalText, EdgesReadAsFromChars) {
  for (const char* text :
       {"133.0648", "0", "-0", "-0.0", "7", "12.", ".5", "-.5", "5.e3", "1e5", "1.5E-3", "2.5e", "-", ".", "-.", "",
        "abc", "+5", "inf", "-nan", "0x1A", "12abc", "1,5", "0.1", "0.3", "1.7976931348623157e308", "9007199254740993",
        "9007199254740992", "900719925474099.3", "1234567890123456789", "12345678901234567890", "0.0000000000000000000001",
        "0.00000000000000000000001", "00000000000000000000012.5", "999999999999999999.9", "4.9e-324", "1e-400",
        "1e400", "3.14159265358979323846", "21905.3", "96508.4 ", "161.0597\t9"})
    ExpectAsFromChars(text);
}

TEST(DecimalText, RandomDecimalsReadAsFromChars) {
  std::mt19937_64 random(62);
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text.clear();
    if (random() % 8 == 0) text += '-';
    const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 14);
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
    if (fraction > 0 || random() % 4 == 0) text += '.';
    for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
    const std::string difference = DifferenceFromFromChars(text);
    if (!difference.empty()) FAIL() << difference;
  }
}

// Every number of a real file's peak lines.
TEST(DecimalText, EveryPeakNumberOfMassbankEiReadsAsFromChars) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  std::ifstream in(file);
  std::string line;
  int64_t numbers = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::string_view rest = line;
    while (!rest.empty()) {
      const size_t end = std::min(rest.find_first_of(" \t;"), rest.size());
      if (end > 0) {
        const std::string difference = DifferenceFromFromChars(rest.substr(0, end));
        if (!difference.empty()) FAIL() << difference;
        ++numbers;
      }
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  EXPECT_GT(numbers, 100000);
}

// Numbers written with a fixed count of decimals (m/z values, the tandem tree's precursors)
// come out as printf's "%.*f" writes them: halves of the binary value, negatives, values too
// long for the short form, numbers that are not numbers.
TEST(DecimalText, FixedDecimalsWriteAsPrintf) {
  const auto viaPrintf = [](double v, int decimals) {
    std::vector<char> buf(512);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
    return std::string(buf.data());
  };
  for (const double v : {0.0, -0.0, 0.125, 0.375, 2.5, -2.5, 133.0648, 179.07034999999999, 1e-7, -1e-7, 999.99995,
                         123456789.123456789, 1e22, 1e30, -1.7976931348623157e308, 4.9e-324,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    for (const int decimals : {0, 1, 2, 4, 10, 11})
      EXPECT_EQ(FixedText(v, decimals), viaPrintf(v, decimals).substr(0, 63)) << v << " with " << decimals;
  }
  std::mt19937_64 random(0x5EED);
  std::uniform_real_distribution<double> mz(0.5, 5000.0);
  for (int i = 0; i < 20000; ++i) {
    const double v = mz(random);
    const int decimals = static_cast<int>(random() % 11);
    const std::string want = viaPrintf(v, decimals);
    if (FixedText(v, decimals) != want) FAIL() << v << " with " << decimals << " decimals: " << FixedText(v, decimals);
  }
}

}  // namespace
}  // namespace tolvan32
