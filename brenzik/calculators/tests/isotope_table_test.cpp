// The isotope table: rows, caret, cell texts and status from the formula engine's pattern,
// the failure paths, and the copied text.

#include <gtest/gtest.h>

#include <cmath>

#include "brenzik/calculators/isotope_table.h"
#include "common/chem/element_tables.h"
#include "common/chem/isotope_pattern.h"

namespace {

using namespace brenzik;

// Each case lists the pattern indices that should survive as rows. Indices count mass steps from
// firstMz, so Br2 with 158 and rows 0, 2, 4 stands for masses 158, 160 and 162, and its caret
// index 2 is the entry at 160.
TEST(IsotopeTable, RowsAndCaretFollowThePattern) {
  struct Case {
    const char* formula;
    int firstMz;
    std::vector<int> firstRows;  // pattern indices of the first rows
    int caretPatternIndex;
  };
  const Case cases[] = {
      {"C6H6", 78, {0, 1, 2}, 0},
      {"Br2", 158, {0, 2, 4}, 2},  // no entries at M+1 and M+3
      {"C6H5Cl", 112, {0, 1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    FormulaEngine engine;
    IsotopeTable table;
    const int last = ComputeIsotopeTable(engine, table, c.formula, "100");
    // The result is the index of the last pattern entry, checked below against patternCount - 1. A
    // zero would mean failure, so the test stops before it reads any row.
    ASSERT_GT(last, 0) << c.formula;
    EXPECT_EQ(table.firstMz, c.firstMz) << c.formula;
    ASSERT_GE(table.rows.size(), c.firstRows.size()) << c.formula;
    for (size_t i = 0; i < c.firstRows.size(); ++i) EXPECT_EQ(table.rows[i], c.firstRows[i]) << c.formula << " row " << i;
    // caretRow is a row number, not a pattern index, so it goes through rows first: for Br2, row 1
    // holds pattern index 2.
    EXPECT_EQ(table.rows[static_cast<size_t>(table.caretRow)], c.caretPatternIndex) << c.formula;
    EXPECT_EQ(table.patternCount, last + 1);
    // FindIsotopeRow must undo rows: looking up the pattern index stored in row r has to give r
    // back.
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) EXPECT_EQ(FindIsotopeRow(table, table.rows[static_cast<size_t>(r)]), r);
  }
  FormulaEngine engine;
  IsotopeTable table;
  ComputeIsotopeTable(engine, table, "Br2", "100");
  // Pattern indices that were left out of the rows have no row to return, so the lookup gives -1.
  EXPECT_EQ(FindIsotopeRow(table, 1), -1);
  EXPECT_EQ(FindIsotopeRow(table, 3), -1);
}

// The cells show the engine's own numbers, which are the shared pattern code's.
TEST(IsotopeTable, CellsAreTheChemistryCoresNumbers) {
  FormulaEngine engine;
  IsotopeTable table;
  ASSERT_GT(ComputeIsotopeTable(engine, table, "C6H5Cl", "50"), 0);
  std::vector<double> a(kPatternBins), m(kPatternBins);
  std::vector<int32_t> peaks(kPatternBins);
  chem::IsotopePatternResult result;
  const int listed =
      chem::ComputeIsotopePattern(chem::InterpreterElementTables(), "C6H5Cl", a, m, {}, peaks, 100, 1e-8, result);
  // The loop below reads peaks 0 to 3, so at least four must be listed.
  ASSERT_GT(listed, 3);
  for (int r = 0; r < 4; ++r) {
    const size_t i = static_cast<size_t>(peaks[static_cast<size_t>(r)]);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", m[i]);
    EXPECT_EQ(FormatIsotopeCell(engine, table, r, 0), buffer);
    std::snprintf(buffer, sizeof buffer, "%.5f", a[i] * 100);
    EXPECT_EQ(FormatIsotopeCell(engine, table, r, 1), buffer);
    // Column 2 scales the abundance by the Max text, here "50", while column 1 is a percentage
    // whatever Max says.
    std::snprintf(buffer, sizeof buffer, "%.2f", a[i] * 50);
    EXPECT_EQ(FormatIsotopeCell(engine, table, r, 2), buffer);
  }
  // Literal values pin the result as well, since the comparisons above would still pass if both
  // sides drifted together.
  EXPECT_EQ(FormatIsotopeCell(engine, table, 0, 0), "112.0080");
  EXPECT_EQ(table.status, "MW: Nominal = 112; Exact = 112.00798; Ave = 112.56");
  // A column past the last or a row past the end gives an empty text.
  EXPECT_EQ(FormatIsotopeCell(engine, table, 0, 3), "");
  EXPECT_EQ(FormatIsotopeCell(engine, table, 999, 0), "");
}

TEST(IsotopeTable, BadFormulasGiveThreeEmptyRowsAndAClearStatus) {
  struct Case {
    const char* formula;
    const char* error;
  };
  // All five fail with the same status; only a count above 996 or a negative count also fills in
  // the error text.
  const Case cases[] = {{"C6H5Xq", ""}, {"", ""}, {"C1000H2", "Too heavy compound. One of the coefficients exceeded 996"},
                        {"C6H-8", "One of the coefficients is negative"}, {"((C", ""}};
  for (const Case& c : cases) {
    FormulaEngine engine;
    IsotopeTable table;
    EXPECT_EQ(ComputeIsotopeTable(engine, table, c.formula, "100"), 0) << c.formula;
    // A row of -1 has no pattern entry behind it, which is why its cells read as empty.
    EXPECT_EQ(table.rows, (std::vector<int>{-1, -1, -1})) << c.formula;
    EXPECT_EQ(table.status, kCannotInterpretStatus) << c.formula;
    EXPECT_EQ(table.error, c.error) << c.formula;
    EXPECT_EQ(FormatIsotopeCell(engine, table, 0, 0), "");
    EXPECT_EQ(IsotopeTableText(engine, table, c.formula, "100").find("NominalMW"), std::string::npos);
  }
}

TEST(IsotopeTable, MaxAndCopiedText) {
  FormulaEngine engine;
  IsotopeTable table;
  ASSERT_GT(ComputeIsotopeTable(engine, table, "Cl2", "-3"), 0);
  EXPECT_EQ(table.maxValue, 100);  // a Max not above 0 becomes 100
  // Cl2: M+2 is about 0.64 of M, so 100 / 0.64 makes it read 100.
  const std::string max = MaxTextForReferenceRow(engine, table, 1);
  // Row 1 is M+2, because Cl2 has no M+1 entry; the expected text is therefore near 156.
  EXPECT_NEAR(std::stod(max), 100 / engine.abundance[static_cast<size_t>(table.rows[1])], 0.01);
  const std::string text = IsotopeTableText(engine, table, "Cl2", "100");
  // rfind with position 0 can only match at the very start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("Formula\tCl2\r\nMax\t100\r\nSource\tDefault Isotope Table\r\nNominalMW\t70\r\nExactMW\t69.93771\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\r\n\r\nMass\tAbundance\t*Max\r\n69.9377\t100.00000\t100.00\r\n"), std::string::npos) << text;
}

}  // namespace
