/*
 * Runs the formula engine on a formula and keeps the result as rows of pattern indices, from which
 * cells, status line and clipboard text are formatted on demand. ComputeIsotopeTable has to run
 * first, since the other functions read its rows and counts. The table holds indices and not
 * masses or abundances, so the same engine must still hold that run's pattern when a cell is read.
 * A lastPatternIndex of 0 marks a failed computation, and the row search and the clipboard text
 * stop on it.
 */
#include "brenzik/calculators/isotope_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brenzik/calculators/formula_field.h"
#include "common/chem/element_tables.h"
#include "common/chem/formula_normaliser.h"

namespace brenzik {
namespace {

// The format must take exactly one double; a result over 63 characters is cut.
std::string Printf(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Only statuses -1 and -2 set the message box text; other failures show in the status line alone.
// The three -1 rows give empty cells.
void Fail(FormulaEngine& engine, IsotopeTable& table) {
  if (engine.status == -1) table.error = "Too heavy compound. One of the coefficients exceeded 996";
  if (engine.status == -2) table.error = "One of the coefficients is negative";
  table.rows.assign(3, -1);
  table.caretRow = 0;
  table.lastPatternIndex = 0;
  table.patternCount = 0;
  table.status = kCannotInterpretStatus;
}

}  // namespace

// The copy gives strtod the terminating zero that a string_view may lack. Trailing text is
// ignored, so "12abc" reads as 12.
double LeadingNumber(std::string_view text) {
  const std::string head(text.substr(0, 49));
  return std::strtod(head.c_str(), nullptr);
}

int ComputeIsotopeTable(FormulaEngine& engine, IsotopeTable& table, std::string_view formulaText,
                        std::string_view maxText) {
  table = IsotopeTable{};
  table.maxValue = LeadingNumber(maxText);
  // Written as a negation so that a NaN falls back to 100 too, like zero, negative or unreadable
  // text.
  if (!(table.maxValue > 0)) table.maxValue = 100;
  std::string formula(formulaText.substr(0, 49));
  const double mass =
      chem::NormalizeFormulaText(formula, kFormulaFieldOptions, chem::InterpreterElementTables().massList);
  // Cleared before the first failure exit, because Fail reads it and would otherwise report the
  // refused coefficient of an earlier run.
  engine.status = 0;
  table.formula = formula;
  if (mass < 0 || formula.empty()) {
    Fail(engine, table);
    return 0;
  }
  engine.formulaText = formula;
  engine.patternKind = 2;
  engine.thresholdBase = 100;
  if (engine.RunForIsotopeTable(kRequestPattern) != kRequestPattern || engine.status < 0 || engine.nominalMass <= 0) {
    Fail(engine, table);
    return 0;
  }
  table.firstMz = static_cast<int>(engine.nominalMass) + engine.offset + engine.shift + engine.meanDefectRounded;

  // Rows: the listed bins, cut after the last one that is still above the threshold.
  const int listed = engine.peakCount;
  int lastRow = 0, p = 1;
  // Searches from the end, so weak bins between stronger ones keep their rows. With bins 0 to 4 at
  // 1, 0.3, 1e-9, 1e-6 and 1e-10 it stops at bin 3: four rows, the 1e-9 one included. Row 0 is not
  // tested; if no later bin qualifies, p stays 1, as 0 would mean failure.
  for (int r = listed - 1; r >= 1; --r) {
    const int index = engine.peakIndex[static_cast<size_t>(r)];
    if (engine.abundance[static_cast<size_t>(index)] >= kAbundanceThreshold) {
      p = index;
      lastRow = r;
      break;
    }
  }
  const int rowCount = listed > 0 ? lastRow + 1 : 0;
  table.lastPatternIndex = p;
  table.patternCount = p + 1;
  for (int r = 0; r < rowCount; ++r) table.rows.push_back(engine.peakIndex[static_cast<size_t>(r)]);
  double best = -1;
  for (int r = 0; r < rowCount; ++r) {
    const double a = engine.abundance[static_cast<size_t>(table.rows[static_cast<size_t>(r)])];
    // Strictly greater, so the first of equally abundant rows gets the caret.
    if (a > best) {
      best = a;
      table.caretRow = r;
    }
  }
  table.status = FormatMolecularWeights(GetMolecularWeights(engine));
  return p;
}

// Binary search for the first row not below the index, which needs rows in ascending order.
int FindIsotopeRow(const IsotopeTable& table, int patternIndex) {
  if (table.lastPatternIndex <= 0) return -1;
  size_t lo = 0, hi = table.rows.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (table.rows[mid] < patternIndex) lo = mid + 1;
    else hi = mid;
  }
  return lo < table.rows.size() && table.rows[lo] == patternIndex ? static_cast<int>(lo) : -1;
}

double GetRowAbundanceAboveThreshold(const FormulaEngine& engine, const IsotopeTable& table, int patternIndex) {
  if (patternIndex < 0 || patternIndex >= table.patternCount || patternIndex >= kPatternBins) return 0;
  const double a = engine.abundance[static_cast<size_t>(patternIndex)];
  return a > kAbundanceThreshold ? a : 0;
}

std::string FormatIsotopeCell(const FormulaEngine& engine, const IsotopeTable& table, int row, int column) {
  if (row < 0 || row >= static_cast<int>(table.rows.size())) return {};
  const int i = table.rows[static_cast<size_t>(row)];
  if (i < 0 || i >= kPatternBins) return {};
  const double a = engine.abundance[static_cast<size_t>(i)];
  switch (column) {
    case 0:
      return Printf("%.4f", engine.patternMass[static_cast<size_t>(i)]);
    case 1:
      // Abundances are fractions of 1: 0.64 reads 64.00000 here and, with a Max of 50, 32.00 in
      // the next column.
      return Printf("%.5f", a * 100);
    case 2:
      return Printf("%.2f", a * table.maxValue);
    default:
      return {};
  }
}

MolecularWeights GetMolecularWeights(const FormulaEngine& engine) {
  return {engine.nominalMass, engine.exactMass, engine.averageMass};
}

std::string FormatMolecularWeights(const MolecularWeights& mw) {
  char buffer[100];
  std::snprintf(buffer, sizeof buffer, "MW: Nominal = %.0f; Exact = %.5f; Ave = %.2f", mw.nominal, mw.exact, mw.average);
  return buffer;
}

std::string IsotopeTableText(const FormulaEngine& engine, const IsotopeTable& table, std::string_view formulaText,
                             std::string_view maxText) {
  std::string text = "Formula\t" + std::string(formulaText) + "\r\nMax\t" + std::string(maxText) + "\r\n";
  text += "Source\t" + engine.tableName + "\r\n";
  // After a failure the copy ends with the Formula, Max and Source lines.
  if (table.lastPatternIndex <= 0) return text;
  const MolecularWeights mw = GetMolecularWeights(engine);
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "NominalMW\t%.0f\r\nExactMW\t%.5f\r\nAverageMW\t%.2f\r\n\r\nMass\tAbundance\t*Max\r\n",
                mw.nominal, mw.exact, mw.average);
  text += buffer;
  for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
    if (table.rows[static_cast<size_t>(r)] < 0) continue;
    text += FormatIsotopeCell(engine, table, r, 0) + "\t" + FormatIsotopeCell(engine, table, r, 1) + "\t" +
            FormatIsotopeCell(engine, table, r, 2) + "\r\n";
  }
  return text;
}

std::string MaxTextForReferenceRow(const FormulaEngine& engine, const IsotopeTable& table, int row) {
  if (row < 0 || row >= static_cast<int>(table.rows.size())) return {};
  const double a = GetRowAbundanceAboveThreshold(engine, table, table.rows[static_cast<size_t>(row)]);
  if (a <= engine.precision) return {};
  // Inverts the third column: an abundance of 0.64 gives 156.25, and 0.64 x 156.25 is 100.
  return Printf("%.2f", 100 / a);
}

}  // namespace brenzik
