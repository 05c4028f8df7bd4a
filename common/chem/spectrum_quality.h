#pragma once
// How well an electron-ionisation spectrum fits a formula and its nominal molecular weight:
// scores 0..100 for the peak count, the low-mass start, the heaviest strong peak, the
// molecular ion's isotope cluster, implausible losses, peaks above the molecular ion and
// extra intense peaks, and their product as an index of at most 777.

#include <array>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chem {

// The record of scores, in this order.
enum QualityField : int {
  kQualityConstant1 = 0,
  kQualityPeakCount = 1,
  kQualityConstant2 = 2,
  kQualityLowMass = 3,
  kQualityHeavyPeak = 4,  // reported only
  kQualityIsotopeFit = 5,
  kQualityLosses = 6,
  kQualityAboveMolecularIon = 7,
  kQualityIntensePeaks = 8,
  kQualityIndex = 9,  // also the result
  kQualityFieldCount = 10,
};
using QualityScores = std::array<int32_t, kQualityFieldCount>;

// `mz` ascending, each above 0; abundances 0..9999 with the base peak 9999. 0 for a weight
// or peak count below 1, an m/z below 1, an abundance outside 0..9999, or a formula without
// atoms or with more than 19 symbols (characters other than letters and digits are skipped).
int32_t SpectrumQuality(std::string_view formula, int32_t molecularWeight, std::span<const int32_t> mz,
                        std::span<const int32_t> abundance, QualityScores& scores);

// The symbols of a formula with their counts (1 when absent or 0), as the scores read it:
// characters other than letters and digits are skipped; nullopt for more than 19 symbols.
struct FormulaAtom {
  std::string symbol;
  int count;
};
std::optional<std::vector<FormulaAtom>> FormulaAtomCounts(std::string_view formula);

}  // namespace chem
