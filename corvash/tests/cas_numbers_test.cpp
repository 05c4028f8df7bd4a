#include "corvash/corvash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/testing/test_support.h"

namespace {

// digits, "-", two digits, "-", one digit
bool HasCasForm(const std::string& text) {
  const size_t first = text.find('-');
  if (first == 0 || first == std::string::npos || text.size() != first + 5) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == first || i == first + 3;
    if (hyphen != (text[i] == '-') || (!hyphen && !std::isdigit(static_cast<unsigned char>(text[i])))) return false;
  }
  return true;
}

TEST(CasNumbers, TextOfNumber) {
  const struct {
    int32_t cas;
    const char* text;
  } cases[] = {
      {7732185, "7732-18-5"}, {50000, "50-00-0"}, {58, "0-05-8"}, {0, "0-00-0"},
      {INT32_MAX, "2147483-64-7"}, {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(corvash::CasToText(c.cas), c.text) << c.cas;
}

TEST(CasNumbers, TextIntoCallerBuffer) {
  char16_t buffer[kCorvashCasTextSize];
  EXPECT_EQ(Cas2Str(7732185, buffer, kCorvashCasTextSize), 9);
  EXPECT_EQ(std::u16string(buffer), u"7732-18-5");
  // Too small a buffer gets an empty text, never a cut or overrun one.
  char16_t small[9] = {u'x', u'x'};
  EXPECT_EQ(Cas2Str(7732185, small, 9), 0);
  EXPECT_EQ(small[0], u'\0');
  EXPECT_EQ(Cas2Str(7732185, nullptr, 16), 0);
}

TEST(CasNumbers, ParseText) {
  const struct {
    const char16_t* text;
    int32_t cas;
  } cases[] = {
      {u" 7732-18-5 ", 7732185}, {u"", 0},          {u"  ", 0},            {u"-7", -1},
      {u"77a2", -1},             {u"7-7-3-2", 7732}, {u"7732185", 7732185}, {u"\t64-17-5\r\n", 64175},
      {u"7732 18 5", -1},        {u"2147483647", INT32_MAX},
      // Long digit runs used to wrap around; they are not CAS numbers.
      {u"2147483648", -1},       {u"99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str2Cas(c.text), c.cas) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  EXPECT_EQ(Str2Cas(nullptr), 0);
  EXPECT_EQ(corvash::TextToCas("50-00-0"), 50000);
  EXPECT_EQ(corvash::TextToCas("50\xC2\xA0" "00-0"), -1);  // non-ASCII never parses
  EXPECT_EQ(corvash::TextToCas(std::string_view("50\0" "1", 4)), -1);
}

TEST(CasNumbers, CheckDigit) {
  EXPECT_EQ(bIsCasCorrect(7732185), 1);
  EXPECT_EQ(bIsCasCorrect(7732186), 0);
  EXPECT_EQ(bIsCasCorrect(0), 1);
  EXPECT_EQ(bIsCasCorrect(64175), 1);    // ethanol
  EXPECT_EQ(bIsCasCorrect(50000), 1);    // formaldehyde
  EXPECT_EQ(bIsCasCorrect(-7732185), 0);
}

// Every CAS number of the public EI library that fits 32 bits reads back to its own text
// and passes the check digit, except one record whose number is misprinted in the source;
// the newer ten-digit numbers are refused, not wrapped.
TEST(CasNumbers, PublicLibraryNumbers) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::ifstream in(msp);
  std::string line;
  int checked = 0, tooLong = 0;
  std::set<std::string> failing;
  while (std::getline(in, line)) {
    if (line.rfind("CAS#: ", 0) != 0) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream numbers(line.substr(6));
    std::string text;
    while (numbers >> text) {
      if (!HasCasForm(text)) continue;  // e.g. an EC number in the CAS field
      const int32_t cas = corvash::TextToCas(text);
      std::string digits = text;
      std::erase(digits, '-');
      if (std::stoll(digits) > INT32_MAX) {  // newer ten-digit numbers do not fit 32 bits
        EXPECT_EQ(cas, -1) << text;
        ++tooLong;
        continue;
      }
      ASSERT_GT(cas, 0) << text;
      EXPECT_EQ(corvash::CasToText(cas), text);
      ++checked;
      if (!corvash::IsCasCorrect(cas)) failing.insert(text);
    }
  }
  EXPECT_GT(checked, 2000);
  EXPECT_GT(tooLong, 0);
  EXPECT_EQ(failing, std::set<std::string>{"54879-59-5"});
}

TEST(OtherDatabases, Names) {
  EXPECT_EQ(corvash::OtherDatabasesText(0x9), "Fine, EPA");
  EXPECT_EQ(corvash::OtherDatabasesText(0x200), "None");
  EXPECT_EQ(corvash::OtherDatabasesText(0), "None");
  EXPECT_EQ(corvash::OtherDatabasesText(0x1FF), "Fine, TSCA, RTECS, EPA, USP, HODOC, NIH, EINECS, IRDB");
  EXPECT_EQ(corvash::OtherDatabasesText(static_cast<int32_t>(0xFFFFFE00u | 0x100)), "IRDB");
}

}  // namespace
