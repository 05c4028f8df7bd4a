// The isotope peaks expected for a fragment ion, scaled to the spectrum's peak at its m/z.
#include <gtest/gtest.h>

#include "brenzik/document/isotope_marks.h"
#include "common/chem/element_tables.h"

namespace brenzik {
namespace {

TEST(IsotopeMarks, ThePatternIsScaledToThePeakAtTheFragmentsMz) {
  const chem::ElementTables& tables = chem::BuiltInElementTables();
  // 2-hexanone's molecular ion, C6H12O, at 142 (of 999): M+1 carries 6.7 %, M+2 0.4 %.
  std::vector<PeakPoint> marks = FragmentIsotopeMarks(tables, "C6H12O", 100, 142, true);
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks[0], (PeakPoint{100, 142}));
  EXPECT_EQ(marks[1].mz, 101);
  EXPECT_NEAR(marks[1].abundance, 142 * 0.0667, 0.3);
  EXPECT_EQ(marks[2].mz, 102);
  EXPECT_NEAR(marks[2].abundance, 142 * 0.0040, 0.1);
  for (const PeakPoint& p : marks) EXPECT_GT(p.abundance, 0.1) << p.mz;

  // Exact m/z are the ion's: one electron less than the formula's mass.
  marks = FragmentIsotopeMarks(tables, "C6H12O", 100.0883, 142, false);
  ASSERT_FALSE(marks.empty());
  EXPECT_NEAR(marks[0].mz, 100.088815 - 0.000549, 2e-5);

  // An isotope fragment at M+1 anchors the pattern there: the monoisotopic peak is 15 times taller.
  marks = FragmentIsotopeMarks(tables, "C6H12O", 101, 12, true);
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[1], (PeakPoint{101, 12}));
  EXPECT_NEAR(marks[0].abundance, 12 / 0.0667, 6);

  // Chlorine's pattern: M+2 is a third of M.
  marks = FragmentIsotopeMarks(tables, "C6H5Cl", 112, 999, true);
  ASSERT_GE(marks.size(), 3u);
  EXPECT_NEAR(marks[2].abundance / marks[0].abundance, 0.32, 0.02);

  // Small peaks leave only the part above 0.1; nothing for what cannot be read.
  EXPECT_EQ(FragmentIsotopeMarks(tables, "C6H12O", 100, 1, true).size(), 1u);
  EXPECT_TRUE(FragmentIsotopeMarks(tables, "Xq3", 100, 142, true).empty());
  EXPECT_TRUE(FragmentIsotopeMarks(tables, "", 100, 142, true).empty());
  EXPECT_TRUE(FragmentIsotopeMarks(tables, "C6H12O", 100, 0, true).empty());
}

}  // namespace
}  // namespace brenzik
