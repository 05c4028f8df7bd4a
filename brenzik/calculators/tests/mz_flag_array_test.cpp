// The growable m/z flag array: growth at both ends, ranges, searches and moves.

#include <gtest/gtest.h>

#include "brenzik/chem/mz_flag_array.h"

namespace {

using brenzik::kNoMzIndex;
using brenzik::MzFlagArray;

// The first write places the buffer at its own index: -3 with length 10 covers -3 to 6. Reaching
// 20 then needs 24 words, which becomes 30, without moving the first index.
TEST(MzFlagArray, GrowsAtBothEndsInWholeStepsKeepingWords) {
  MzFlagArray a;
  EXPECT_EQ(a.GetFlags(5), 0);
  EXPECT_EQ(a.FindNext(-100, 0xFFFF), kNoMzIndex);
  EXPECT_EQ(a.SetFlags(-3, 7), 0);
  EXPECT_EQ(a.FirstIndex(), -3);
  EXPECT_EQ(a.Length(), 10);
  a.SetFlags(20, 1);
  EXPECT_EQ(a.FirstIndex(), -3);
  EXPECT_EQ(a.Length(), 30);  // 24 needed, whole steps of 10
  EXPECT_EQ(a.GetFlags(-3), 7);
  EXPECT_EQ(a.GetFlags(20), 1);
  a.SetFlags(-15, 2);
  // -15 lies 12 below -3, so the front grows by two steps of 10, from -3 to -23.
  EXPECT_EQ(a.FirstIndex(), -23);
  EXPECT_EQ(a.GetFlags(-3), 7);
  // The written bounds follow the indices that were set, not the ends of the buffer.
  EXPECT_EQ(a.LowestWritten(), -15);
  EXPECT_EQ(a.HighestWritten(), 20);
  EXPECT_EQ(a.FindNext(-100, 7), -15);
  // The search starts above -15 and wants bit 4; the 7 at -3 is the first word that has it.
  EXPECT_EQ(a.FindNext(-14, 4), -3);
  EXPECT_EQ(a.FindNext(21, 0xFFFF), kNoMzIndex);
}

TEST(MzFlagArray, RangesAndOffset) {
  MzFlagArray a;
  a.SetRange(4, 4, 0x10);
  EXPECT_EQ(a.GetFlags(4), 0x10);
  a.SetRange(9, 6, 0x1);  // first above last: only the two end words
  EXPECT_EQ(a.GetFlags(9), 0x1);
  EXPECT_EQ(a.GetFlags(6), 0x1);
  EXPECT_EQ(a.GetFlags(7), 0);
  a.SetRange(2, 5, 0x2);
  // Only bit 0x2 is tested, since index 4 was given 0x10 earlier.
  for (int p = 2; p <= 5; ++p) EXPECT_TRUE(a.GetFlags(p) & 0x2) << p;
  // The range may begin far below the first word. Clearing stops at 3, so 5 keeps its 0x2.
  a.AndRange(-50, 3, static_cast<uint16_t>(~0x2));
  EXPECT_EQ(a.GetFlags(3), 0);
  EXPECT_EQ(a.GetFlags(5), 0x2);
  a.SetFlags(10, 0x40);
  a.Offset(2);
  EXPECT_EQ(a.GetFlags(12), 0x40);
  // Index 10 now shows what stood at 8, which was never set.
  EXPECT_EQ(a.GetFlags(10), 0);
}

TEST(MzFlagArray, DifferencesIgnoreZeroPaddingAndFindRealChanges) {
  MzFlagArray a(1), b(10);
  // The two arrays are filled in opposite orders and built with different arguments, yet must
  // compare as equal.
  a.SetFlags(100, 5);
  a.SetFlags(101, 6);
  b.SetFlags(101, 6);
  b.SetFlags(100, 5);
  b.SetFlags(90, 0);  // extra zero words at another end of the buffer
  EXPECT_EQ(MzFlagArray::FindFirstDifference(a, b, -1000), kNoMzIndex);
  b.SetFlags(150, 1);
  EXPECT_EQ(MzFlagArray::FindFirstDifference(a, b, -1000), 150);
  EXPECT_EQ(MzFlagArray::FindFirstPresenceDifference(a, b, 0), 150);
  a.SetFlags(100, 9);
  EXPECT_EQ(MzFlagArray::FindFirstDifference(a, b, 0), 100);
  EXPECT_EQ(MzFlagArray::FindFirstPresenceDifference(a, b, 0), 150);  // both non-zero at 100
}

TEST(MzFlagArray, MoveOffsetAndMergeCarrySelectionsAlong) {
  MzFlagArray flags;
  flags.SetFlags(50, 0x1 | 0x2 | 0x80);
  flags.SetFlags(52, 0x10 | 0x100);
  MzFlagArray moved;
  // The mask splits each word: at 50, 0x83 gives 0x03 to moved and keeps 0x80; at 52, 0x110 gives
  // 0x10 and keeps 0x100.
  MoveFlags(moved, flags, 0x7F);
  EXPECT_EQ(flags.GetFlags(50), 0x80);   // switched-off peaks stay
  EXPECT_EQ(flags.GetFlags(52), 0x100);
  moved.Offset(2);
  MergeFlags(flags, moved);
  // Merging has to combine bits rather than overwrite, or the 0x100 left at 52 would be lost when
  // 0x03 arrives from 50.
  EXPECT_EQ(flags.GetFlags(52), 0x1 | 0x2 | 0x100);
  EXPECT_EQ(flags.GetFlags(54), 0x10);
  MzFlagArray copy;
  copy.Assign(flags);
  EXPECT_EQ(MzFlagArray::FindFirstDifference(copy, flags, -1000), kNoMzIndex);
  copy.SetFlags(54, 0);
  EXPECT_EQ(flags.GetFlags(54), 0x10);  // a deep copy
}

}  // namespace
