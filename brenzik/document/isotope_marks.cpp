/*
 * Computes the isotope pattern of a fragment's formula, finds the pattern bin whose mass number
 * lies nearest the fragment's m/z, and scales the whole pattern so that this bin equals the
 * observed peak. Bins that end up above the smallest mark are returned in the order the pattern
 * lists them.
 */
#include "brenzik/document/isotope_marks.h"

#include <cmath>

#include "common/chem/element_tables.h"
#include "common/chem/exact_mass.h"
#include "common/chem/isotope_pattern.h"

namespace brenzik {
namespace {

constexpr int kMarkBins = 500;
constexpr double kSmallestMark = 0.1;

}  // namespace

std::vector<PeakPoint> FragmentIsotopeMarks(const chem::ElementTables& tables, std::string_view formula,
                                            double fragmentMz, double peakAbundance, bool nominal) {
  std::vector<PeakPoint> marks;
  // The comparison is negated so that a NaN abundance is refused too; a plain <= 0 would let it
  // through.
  if (!(peakAbundance > 0) || formula.empty()) return marks;
  std::vector<double> abundance(kMarkBins), mass(kMarkBins);
  std::vector<int32_t> listed(kMarkBins);
  chem::IsotopePatternResult r;
  const int n = chem::ComputeIsotopePattern(tables, formula, abundance, mass, {}, listed, -1, 1e-6, r);
  if (n <= 0) return marks;
  const int firstMassNumber = r.nominalMass + r.offset + r.shift;
  // The bin of the fragment's own peak: the one nearest its m/z.
  int own = -1;
  for (int i = 0; i < n; ++i) {
    const int k = listed[static_cast<size_t>(i)];
    // Bin k stands for mass number firstMassNumber + k. The strict comparison keeps the bin listed
    // first on a tie.
    if (own < 0 || std::abs(firstMassNumber + k - fragmentMz) < std::abs(firstMassNumber + own - fragmentMz)) own = k;
  }
  const double ownAbundance = abundance[static_cast<size_t>(own)];
  if (!(ownAbundance > 0)) return marks;
  // With an observed peak of 200 over an own bin of 50 the scale is 4, so a bin of 0.02 gives 0.08
  // and is dropped below.
  const double scale = peakAbundance / ownAbundance;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(listed[static_cast<size_t>(i)]);
    const double expected = abundance[k] * scale;
    if (!(expected > kSmallestMark)) continue;
    const double mz = nominal ? firstMassNumber + static_cast<double>(k) : mass[k] - chem::kElectronMass;
    marks.push_back({mz, expected});
  }
  return marks;
}

}  // namespace brenzik
