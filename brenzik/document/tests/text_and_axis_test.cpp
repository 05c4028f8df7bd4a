// Number texts, CAS texts, the history list, the axis scale and the line reading of files.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "brenzik/document/axis_scale.h"
#include "brenzik/document/text_utilities.h"

namespace brenzik {
namespace {

TEST(RoundNumberText, RoundsWithCarry) {
  // With 0 decimals "12.5" is cut to "12.", carried to "13." and loses its point. "0.95" to 1 is
  // cut to "0.9", whose 9 turns to 0 and carries into the integer part, giving "1.0".
  const struct {
    const char* text;
    int decimals;
    bool strict;
    std::optional<std::string> expected;
  } cases[] = {
      {"9.996", 2, false, "10.00"}, {"12.5", 0, false, "13"},   {"12.4", 0, false, "12"},
      {"1.2345", 3, false, "1.235"}, {"1.25", 3, false, "1.25"}, {"125", 1, false, "125"},
      {"0.95", 1, false, "1.0"},    {"1,5", 1, true, std::nullopt}, {"1.5", -1, true, std::nullopt},
      {"1.2.3", 1, true, std::nullopt}, {"7", 0, true, "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundNumberText(c.text, c.decimals, c.strict), c.expected) << c.text;
}

TEST(TextUtilities, TrailingZeros) {
  EXPECT_EQ(TrimTrailingZeros("12.500"), "12.5");
  EXPECT_EQ(TrimTrailingZeros("12.000"), "12");
  EXPECT_EQ(TrimTrailingZeros("12.50 "), "12.5");
  // Without a point the final zero is part of the whole number and must stay.
  EXPECT_EQ(TrimTrailingZeros("120"), "120");
  EXPECT_EQ(TrimTrailingZeros("12."), "12");
}

TEST(TextUtilities, CasHistoryAndBlanks) {
  // The last digit and the two before it are split off: 71432 gives 71, 43 and 2.
  EXPECT_EQ(FormatCasNumber(71432), "71-43-2");
  EXPECT_EQ(FormatCasNumber(108907), "108-90-7");
  EXPECT_EQ(FormatCasNumber(50000), "50-00-0");
  EXPECT_EQ(FormatCasNumber(0), "N/A");
  EXPECT_EQ(FormatCasNumber(-5), "N/A");

  std::vector<std::string> history;
  // C0 to C19 fill the list exactly, newest first, so the next new item pushes out C0.
  for (int i = 0; i < 20; ++i) PushHistoryItem(history, "C" + std::to_string(i));
  EXPECT_EQ(PushHistoryItem(history, "C6H6"), 20u);
  EXPECT_EQ(history.front(), "C6H6");
  EXPECT_EQ(history.back(), "C1");  // the oldest, C0, dropped
  const std::string alternate = "C1";
  // C5 and the alternate C1 are both removed before C5 goes to the front: 20 - 2 + 1 = 19.
  EXPECT_EQ(PushHistoryItem(history, "C5", &alternate), 19u);
  EXPECT_EQ(history.front(), "C5");
  EXPECT_EQ(std::count(history.begin(), history.end(), "C5"), 1);

  EXPECT_TRUE(IsBlankText(" \t-.;"));
  EXPECT_FALSE(IsBlankText(" a "));
  EXPECT_EQ(TrimText("  C6H6 \n"), "C6H6");
}

TEST(AxisScale, NiceNumbersAndScales) {
  // With true the number is rounded to a near 1, 2, 5 or 10 times a power of ten, changing from 1
  // to 2 at 1.5 and from 2 to 5 at 3; with false it goes up to the next one.
  EXPECT_EQ(AxisScale::NiceNumber(1.5, true), 2);
  EXPECT_EQ(AxisScale::NiceNumber(1.49, true), 1);
  EXPECT_EQ(AxisScale::NiceNumber(2, false), 2);
  EXPECT_EQ(AxisScale::NiceNumber(2.01, false), 5);
  EXPECT_NEAR(AxisScale::NiceNumber(0.031, true), 0.05, 1e-15);
  EXPECT_NEAR(AxisScale::NiceNumber(0.029, true), 0.02, 1e-15);

  AxisScale a;
  // The range 246 goes up to 500, and 500 / 9 = 55.6 rounds to a step of 50. The ticks then run
  // from the multiple of 50 below 41 to the one above 287.
  a.Compute(41, 287, 10);
  EXPECT_EQ(a.niceRange, 500);
  EXPECT_EQ(a.tickStep, 50);
  EXPECT_EQ(a.firstTick, 0);
  EXPECT_EQ(a.lastTick, 300);
  EXPECT_EQ(a.labelDecimals, 0);
  EXPECT_FALSE(a.Densify(0));  // a whole-number step and factor 0 add nothing
  EXPECT_EQ(a.tickCount, 10);

  // The range 0.85 goes up to 1, and 1 / 4 = 0.25 rounds to 0.2, which needs one decimal in the
  // labels.
  a.Compute(0.12, 0.97, 5);
  EXPECT_NEAR(a.niceRange, 1, 1e-12);
  EXPECT_NEAR(a.tickStep, 0.2, 1e-12);
  EXPECT_NEAR(a.firstTick, 0, 1e-12);
  EXPECT_NEAR(a.lastTick, 1, 1e-12);
  EXPECT_EQ(a.labelDecimals, 1);
  EXPECT_FALSE(a.Densify(1));  // 4 / 5 = 0

  // The range 0.4 goes up to 0.5, and 0.5 / 2 = 0.25 rounds to 0.2; both ends already lie on
  // multiples of the step.
  a.Compute(100, 100.4, 3);
  EXPECT_NEAR(a.niceRange, 0.5, 1e-12);
  EXPECT_NEAR(a.tickStep, 0.2, 1e-12);
  EXPECT_NEAR(a.firstTick, 100, 1e-9);
  EXPECT_NEAR(a.lastTick, 100.4, 1e-9);
  EXPECT_EQ(a.labelDecimals, 1);

  a.Compute(0, 120, 7);  // range 200, step 50 (200 / 6 = 33 rounds to 50): n = 2
  ASSERT_EQ(a.tickStep, 50);
  EXPECT_TRUE(a.Densify(2));  // 2 x 0.5 x 2 = 2 more ticks
  EXPECT_EQ(a.tickCount, 9);
}

TEST(AxisScale, DegenerateRangesAreWidened) {
  AxisScale a;
  // A range of zero must still give a positive step and ticks that enclose the value.
  a.Compute(77, 77, 5);
  EXPECT_GT(a.tickStep, 0);
  EXPECT_LE(a.firstTick, 77);
  EXPECT_GE(a.lastTick, 77);
  // Reversed limits with a single tick, where dividing the range by the ticks less one would
  // divide by zero.
  a.Compute(10, 5, 1);
  EXPECT_GT(a.tickStep, 0);
  EXPECT_TRUE(std::isfinite(a.firstTick) && std::isfinite(a.lastTick));
}

TEST(ArchiveLines, ReadWriteAndTheByte0xFF) {
  // CR LF is read as one "\n"; a last line without an end comes back bare, and only the next read
  // reports the end.
  std::istringstream in(std::string("ab\r\ncd"));
  EXPECT_EQ(ArchiveReadLine(in, 100), "ab\n");
  EXPECT_EQ(ArchiveReadLine(in, 100), "cd");
  EXPECT_EQ(ArchiveReadLine(in, 100), std::nullopt);

  std::istringstream shortLines(std::string("abcd\n"));
  // As with fgets, the limit counts a terminator: 3 allows two characters, and the line end is
  // left for a read of its own.
  EXPECT_EQ(ArchiveReadLine(shortLines, 3), "ab");
  EXPECT_EQ(ArchiveReadLine(shortLines, 3), "cd");
  EXPECT_EQ(ArchiveReadLine(shortLines, 3), "\n");
  EXPECT_EQ(ArchiveReadLine(shortLines, 0), std::nullopt);

  // A Windows-1252 y with diaeresis is a byte like any other, not the end of the file.
  std::istringstream accented(std::string("Ta\xFFn\nx"));
  EXPECT_EQ(ArchiveGetChar(accented), 'T');
  EXPECT_EQ(ArchiveReadLine(accented, 100), "a\xFFn\n");
  std::istringstream ff(std::string("\xFF"));
  // The byte comes back as 255, so it stays distinct from the -1 that marks the end.
  EXPECT_EQ(ArchiveGetChar(ff), 0xFF);
  EXPECT_EQ(ArchiveGetChar(ff), -1);

  std::ostringstream out;
  // The count is of bytes written, with the added CR: a, CR, LF, b.
  EXPECT_EQ(ArchiveWriteText("a\nb", out), 4u);
  EXPECT_EQ(out.str(), "a\r\nb");
}

}  // namespace
}  // namespace brenzik
