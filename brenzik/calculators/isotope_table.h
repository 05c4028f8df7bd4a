#pragma once
// The Isotope Calculator's table: the isotope pattern of a formula as rows of mass, relative
// abundance (percent of the most abundant entry) and abundance scaled to the user's "Max".
// The pattern comes from the formula engine; this file turns it into rows, cell texts, the
// molecular-weight status line and the table's tab-separated copy.

#include <string>
#include <string_view>
#include <vector>

#include "brenzik/chem/formula_engine.h"

namespace brenzik {

inline constexpr double kAbundanceThreshold = 1e-8;
inline constexpr char kIsotopeHeaderText[] = "Mass\tAbundance\t*Max\t";
inline constexpr char kCannotInterpretStatus[] = "Can't Interpret Chem. Formula. MW: Nominal = 0; Exact = 0; Ave = 0";

// The table's state after a computation.
struct IsotopeTable {
  std::vector<int> rows;      // pattern index of each row; -1 for the three rows of a failure
  int caretRow = 0;
  int lastPatternIndex = 0;   // 0 on failure
  int patternCount = 0;       // lastPatternIndex + 1, 0 on failure
  int firstMz = 0;            // nominal m/z of pattern entry 0
  double maxValue = 100;
  std::string formula;        // as normalised
  std::string status;         // molecular weights, or the failure text
  std::string error;          // message box text of a refused coefficient, else empty
};

// Computes the pattern of `formulaText` with `engine` and fills `table`. Returns the last
// pattern index (0 on failure).
int ComputeIsotopeTable(FormulaEngine& engine, IsotopeTable& table, std::string_view formulaText,
                        std::string_view maxText);

// Row of pattern entry `patternIndex`, or -1.
int FindIsotopeRow(const IsotopeTable& table, int patternIndex);
// Relative abundance of the entry when inside the pattern and above the threshold, else 0.
double GetRowAbundanceAboveThreshold(const FormulaEngine& engine, const IsotopeTable& table, int patternIndex);
// Cell text of `row` in column 0 (mass), 1 (abundance %) or 2 (abundance x Max); empty for a
// row without a pattern entry.
std::string FormatIsotopeCell(const FormulaEngine& engine, const IsotopeTable& table, int row, int column);

struct MolecularWeights {
  double nominal = 0, exact = 0, average = 0;
};
MolecularWeights GetMolecularWeights(const FormulaEngine& engine);
std::string FormatMolecularWeights(const MolecularWeights& mw);

// The table as the clipboard gets it (CR LF line ends).
std::string IsotopeTableText(const FormulaEngine& engine, const IsotopeTable& table, std::string_view formulaText,
                             std::string_view maxText);

// Max value that makes the entry at `row` read 100 in the third column ("%.2f"), or empty
// when its abundance is not above the threshold.
std::string MaxTextForReferenceRow(const FormulaEngine& engine, const IsotopeTable& table, int row);

// The first 49 characters of a text read as a number (0 when not a number).
double LeadingNumber(std::string_view text);

}  // namespace brenzik
