#pragma once
// The isotopic masses of a compound for the exact-mass search that matches "among the k
// most abundant isotopes": the isotope pattern of the formula's elements, peaks grouped by
// their nominal shift from the monoisotopic mass (each at its abundance-weighted mass), from
// the shared element and isotope tables. Elements the tables do not know add no isotopes.

#include <algorithm>
#include <span>
#include <vector>

#include "tolvan32/index/compound_facts.h"

namespace tolvan32 {

inline constexpr int kMaxIsotopePeaks = 16;
// How far above the monoisotopic mass the `k` most abundant isotope peaks may lie (six
// bromine atoms put the tallest peak 6 u up; each further peak adds at most 2 u).
constexpr double IsotopeSearchReach(int k) { return k <= 0 ? 0.0 : std::min(40.0, 4.0 + 3.0 * k); }

// The masses of the compound's `k` most abundant isotope peaks, most abundant first (equal
// abundances in mass order), placed relative to the monoisotopic mass `monoisotopic` as the
// library keeps it. Empty when the elements are unknown or beyond the tables' counts.
std::vector<double> MostAbundantIsotopeMasses(double monoisotopic, std::span<const ElementAtoms> elements, int k);

// Of the `k` most abundant isotope peaks of the compound (elements, monoisotopic mass
// `monoisotopic` as the library keeps it), the mass nearest `target`. The monoisotopic mass
// itself when the elements are unknown.
double NearestIsotopeMass(double monoisotopic, std::span<const ElementAtoms> elements, int k, double target);

}  // namespace tolvan32
