/*
 * Checks FormatPrintfArgs, which fills printf-style texts while comparing each conversion with the
 * type of its argument. One table holds calls that fit and must report no problem; the other holds
 * calls that do not fit, where the text still comes out and ok() turns false. Surplus arguments
 * are tested apart, as they leave no mark in the text.
 */
#include "tolvan/base/printf_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tolvan {

namespace {

TEST(PrintfFormat, ConversionsWithMatchingArguments) {
  struct Case {
    FormattedText got;
    const char* want;
  };
  // 2.25 lies exactly between two results and rounds to the even digit, 2.2. A string precision
  // counts characters, not bytes: %.2s keeps three bytes of the accented text. A %c value such as
  // 0xE9 comes out as two UTF-8 bytes. Each * takes an argument ahead of the value it applies to.
  const Case cases[] = {
      {FormatPrintfArgs("search failed with error code: %d. ", -5), "search failed with error code: -5. "},
      {FormatPrintfArgs("valid ID range for library %s is  %d - %d.", "mainref", 1, 9000), "valid ID range for library mainref is  1 - 9000."},
      {FormatPrintfArgs("%5d|%-5d|%05d|%+d", 42, 42, 42, 42), "   42|42   |00042|+42"},
      {FormatPrintfArgs("%ld %lld %I64d %hd", 1L, 2LL, int64_t{3}, short{4}), "1 2 3 4"},
      {FormatPrintfArgs("%u %x %X %o", -1, 255, 255u, 8), "4294967295 ff FF 10"},
      {FormatPrintfArgs("%3d%% of base peak", 50), " 50% of base peak"},
      {FormatPrintfArgs("Subtraction  x%.1f", 2.25), "Subtraction  x2.2"},
      {FormatPrintfArgs("%g %e %.2f", 0.5, 1500.0, 3), "0.5 1.500000e+03 3.00"},  // an integer for a real is widened
      {FormatPrintfArgs("[%6s][%-6s][%.2s]", "ab", "ab", "\xC3\xA9t\xC3\xA9"), "[    ab][ab    ][\xC3\xA9t]"},
      {FormatPrintfArgs("%c%c", 'N', 0xE9), "N\xC3\xA9"},
      {FormatPrintfArgs("%*d|%-*d|%.*f", 4, 7, 3, 7, 1, 2.0), "   7|7  |2.0"},
      {FormatPrintfArgs("%s", std::string("read only working folder")), "read only working folder"},
      {FormatPrintfArgs("no placeholders\n"), "no placeholders\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.want);
    EXPECT_TRUE(c.got.ok()) << testing::PrintToString(c.got.problems);
  }
}

// A wrong argument list is caught: the text shows a marker and the problem is reported,
// and nothing is read that was not passed.
TEST(PrintfFormat, MismatchesGiveMarkersAndProblems) {
  struct Case {
    FormattedText got;
    std::string want;
  };
  // An unknown conversion and a lone % stay in the text as they are. The capped width gives 1024
  // characters, 1023 blanks and the digit, and counts as a problem although the number is printed.
  const Case cases[] = {
      {FormatPrintfArgs("m/z must be within the range %d - %d.", 1), "m/z must be within the range 1 - [%d: no argument]."},
      {FormatPrintfArgs("cannot read history file: %s."), "cannot read history file: [%s: no argument]."},
      {FormatPrintfArgs("invalid element: %s.", 7), "invalid element: [%s: signed integer given]."},
      {FormatPrintfArgs("error code: %d", "x"), "error code: [%d: text given]"},
      {FormatPrintfArgs("error code: %d", 2.5), "error code: [%d: real given]"},
      {FormatPrintfArgs("%x", "ff"), "[%x: text given]"},
      {FormatPrintfArgs("%f", "1.0"), "[%f: text given]"},
      {FormatPrintfArgs("%c", "N"), "[%c: text given]"},
      {FormatPrintfArgs("%*d", "4", 7), "[%*d: bad argument]"},
      {FormatPrintfArgs("%n", 1), "[%n: not supported]"},
      {FormatPrintfArgs("%y and %", 1), "%y and %"},
      {FormatPrintfArgs("%99999d", 1), std::string(1023, ' ') + "1"},  // width capped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.want);
    EXPECT_FALSE(c.got.ok());
  }
  const FormattedText extra = FormatPrintfArgs("%d spectra", 3, 4);
  EXPECT_EQ(extra.text, "3 spectra");
  // Stops the test here if the list is empty, since the next lines index its first entry.
  ASSERT_EQ(extra.problems.size(), 1u);
  EXPECT_NE(extra.problems[0].find("more than the text uses"), std::string::npos);
  EXPECT_NE(extra.problems[0].find("%d spectra"), std::string::npos);  // names the text
}

}  // namespace

}  // namespace tolvan
