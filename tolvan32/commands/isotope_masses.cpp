#include "tolvan32/commands/isotope_masses.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/chem/element_tables.h"
#include "common/chem/isotope_pattern.h"

namespace tolvan32 {
namespace {

// Mass-number bins the pattern may keep: enough for a thousand atoms of the widest element.
constexpr size_t kPatternBins = 512;

// The formula of the elements the tables know, as flat text ("C6H5Cl"); elements they do
// not know add no isotopes and are left out.
std::string KnownElementsFormula(std::span<const ElementAtoms> elements) {
  std::string text;
  for (const ElementAtoms& ea : elements) {
    const char first = static_cast<char>(ea.element & 0xFF);
    const char second = static_cast<char>(ea.element >> 8);
    std::string symbol(1, first);
    if (second != ' ' && second != '\0') symbol += second;
    if (ea.atoms == 0 || chem::FindElement(symbol) < 0) continue;
    text += symbol + std::to_string(ea.atoms);
  }
  return text;
}

}  // namespace

std::vector<double> MostAbundantIsotopeMasses(double monoisotopic, std::span<const ElementAtoms> elements, int k) {
  if (elements.empty() || k <= 0) return {};
  const std::string formula = KnownElementsFormula(elements);
  if (formula.empty()) return {};

  std::vector<double> abundance(kPatternBins), mass(kPatternBins);
  std::vector<int32_t> peakIndex(kPatternBins);
  chem::IsotopePatternResult pattern;
  const int listed = chem::ComputeIsotopePattern(chem::BuiltInElementTables(), formula, abundance, mass, {},
                                                 peakIndex, -1.0, 1e-7, pattern);
  // Counts beyond the tables' limit: the monoisotopic mass is all that can be said.
  if (listed <= 0) return {};

  // Each bin at its abundance-weighted mass, placed relative to the monoisotopic mass the
  // library keeps.
  std::vector<std::pair<double, double>> peaks;  // abundance, mass
  for (int i = 0; i < listed; ++i) {
    const size_t bin = static_cast<size_t>(peakIndex[static_cast<size_t>(i)]);
    peaks.emplace_back(abundance[bin], monoisotopic + (mass[bin] - pattern.exactMass));
  }
  std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (peaks.size() > static_cast<size_t>(k)) peaks.resize(static_cast<size_t>(k));
  std::vector<double> masses;
  masses.reserve(peaks.size());
  for (const auto& p : peaks) masses.push_back(p.second);
  return masses;
}

double NearestIsotopeMass(double monoisotopic, std::span<const ElementAtoms> elements, int k, double target) {
  double best = monoisotopic;
  for (const double m : MostAbundantIsotopeMasses(monoisotopic, elements, k)) {
    if (std::abs(m - target) < std::abs(best - target)) best = m;
  }
  return best;
}

}  // namespace tolvan32
