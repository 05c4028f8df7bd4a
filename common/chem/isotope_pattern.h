#pragma once
// Flat element formulas (C6H5Cl: symbols with counts, no parentheses, no spaces) turned into
// masses and isotope patterns. The nominal pattern gives abundances per mass number; the
// exact pattern also gives the mean exact mass (and its spread) of each mass-number bin,
// computed by repeated squaring in a moving window of at most 1024 bins, rescaled so that
// products of up to 996 atoms of any element stay finite. Every function reads the element
// tables it is given and keeps no state between calls.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/chem/element_tables.h"

namespace chem {

// One parsed element of a formula.
struct FormulaItem {
  char symbol[2];   // second letter may be NUL
  char nul;
  uint8_t element;  // element index
  int32_t count;
};

inline constexpr int kFormulaItemCapacity = 20;  // distinct elements in one formula
inline constexpr int32_t kMaxFormulaCount = 996;

// Status written by the parse.
inline constexpr int32_t kFormulaStatusOk = 0;
inline constexpr int32_t kFormulaCountTooHigh = -1;  // a count (or a sum of counts) above 996
inline constexpr int32_t kFormulaCountNegative = -2;

// Parses `text` into `items` (at most `capacity` distinct elements; items needs room for
// capacity + 1, the last being the terminator with symbol[0] NUL). Returns the number of
// distinct elements, or 0 when the text is empty, holds anything but symbols with signed
// counts, names an unknown symbol, has an explicit count of 0, or more than `capacity`
// elements. Counts above 996 set status -1, negative counts -2; both still parse.
int ParseFormulaElements(std::string_view text, std::span<FormulaItem> items, int capacity, int32_t& status);

struct FormulaMassResult {
  double exactMass = 0;
  double exactMassSd = 0;  // from the uncertainties of the exact masses
  double nominalSd = 0;    // spread of the mass number
  int32_t nominalMass = 0;
};

// Parses `text` and sums its masses over the elements with a positive count. Returns the
// number of atoms, or 0 when the parse fails.
int FormulaMasses(const ElementTables& tables, std::string_view text, std::span<FormulaItem> items, int capacity,
                  int32_t& status, FormulaMassResult* masses);

// Abundance per mass number, relative to the tallest (1.0); bin k stands for mass number
// nominal + offset + k. Returns 1, or -1 when the text does not parse, has a negative count,
// or `abundance` is empty. Counts above 996 are computed (status -1 tells the caller).
int NominalIsotopePattern(const ElementTables& tables, std::string_view text, std::span<double> abundance,
                          int32_t& offset, int32_t& status);

struct IsotopePatternResult {
  int32_t offset = 0;       // sum of the elements' lightest-isotope offsets times counts
  int32_t shift = 0;        // low bins dropped by the window and the threshold
  int32_t nominalMass = 0;
  double meanDefect = 0;    // mean mass defect over the whole pattern
  double exactMass = 0;     // monoisotopic
  double exactMassSd = 0;
  double averageMass = 0;
  double nominalSd = 0;
  int32_t status = 0;
};

// The exact pattern. Bin k of the outputs stands for mass number
// nominalMass + offset + shift + k; `abundance` is relative to the tallest bin, `mass` the
// mean exact mass of the bin, `massSd` (optional, may be empty) its spread. `peakIndex`
// lists the bins above the threshold: 0.5 / (100 * thresholdBase) when thresholdBase >= 0,
// else thresholdPercent / 100, never above 5e-8. The output capacity is abundance.size();
// mass, peakIndex and a non-empty massSd must be at least as long.
// Returns the number of listed bins; the atom count when abundance is empty; -1 when the
// text does not parse or a count is above 996 or negative.
int ComputeIsotopePattern(const ElementTables& tables, std::string_view text, std::span<double> abundance,
                          std::span<double> mass, std::span<double> massSd, std::span<int32_t> peakIndex,
                          double thresholdBase, double thresholdPercent, IsotopePatternResult& result);

// Index of the largest value among index 0 and the indexes centre-4 .. centre+4 (centre
// rounded) inside the first `length` entries; the first index wins ties.
int ArgMaxNear(std::span<const double> values, double centre, int length);

}  // namespace chem
