#include "dormik/predicted.h"

#include <algorithm>
#include <cmath>

namespace dormik {

namespace {

// Share of its intensity a series ion passes on, by min(carbons, 8) - 3: for the ion
// itself, and for the smaller members it passes intensity to.
constexpr double kPassOnFirst[6] = {0.1, 0.2, 0.4, 0.9, 0.93, 0.95};
constexpr double kPassOnSecond[6] = {0.1, 0.2, 0.4, 0.9, 0.96, 0.98};

double MemberWeight(int q) { return q == 2 ? 0.1 : q == 3 ? 0.25 : 1.0; }

}  // namespace

bool IsPlainHydrocarbon(const MoleculeGraph& mol) {
  const AtomList all = mol.AtomRefs();
  if (HasHeteroAtom(all)) return false;
  const int e = CountAtomsOfElement(all, kHydrogen) - 2 * CountAtomsOfElement(all, kCarbon);
  return e == 0 || e == 2;
}

void DistributeAlkylSeries(int n, int e, bool first, double x, Pattern& pattern) {
  const int m = 14 * n + e;
  const int k = std::min(n, 8);
  const double p = k >= 3 ? (first ? kPassOnFirst : kPassOnSecond)[k - 3] : 0.0;
  if (n <= 2) {
    // A member of one or two carbons keeps its whole intensity.
    pattern[m] += x;
  } else if (n == 3) {
    pattern[m] += x * (1 - p);
    pattern[m - 14] += x * p;
  } else if (n == 4) {
    pattern[m] += x * (1 - p);
    pattern[m - 28] += x * p;
  } else {
    double sum = 0;
    for (int q = 2; q <= n - 3; ++q) sum += MemberWeight(q);
    pattern[m] += x * (1 - p);
    for (int q = 2; q <= n - 3; ++q) DistributeAlkylSeries(q, e, false, x * p * MemberWeight(q) / sum, pattern);
  }
}

void AddIonPattern(const AtomList& atoms, int offset, Pattern& pattern) {
  pattern.clear();
  const int n = CountAtomsOfElement(atoms, kCarbon);
  const int e = CountAtomsOfElement(atoms, kHydrogen) - 2 * n;
  if (HasHeteroAtom(atoms) || (e != 1 && e != -1)) {
    pattern[SumNominalMass(atoms) + offset] = 1.0;
    return;
  }
  DistributeAlkylSeries(n, e, true, 1.0, pattern);
}

void NormalizeTo1000(Pattern& pattern) {
  double largest = 0;
  for (const auto& [mz, v] : pattern) largest = std::max(largest, v);
  if (largest <= 0) return;
  for (auto& [mz, v] : pattern) v *= 1000.0 / largest;
}

void ComputePredictedSpectrum(MoleculeGraph& mol, Pattern& total) {
  total.clear();
  PredictedIonList ions;
  GenerateFragments(Emitter{mol, nullptr, &ions});
  Pattern ion;
  for (const PredictedIon& item : ions) {
    AddIonPattern(item.atoms, item.massOffset, ion);
    const double factor = std::exp(item.score / 10.0);
    for (const auto& [mz, v] : ion) total[mz] += v * factor;
  }
  NormalizeTo1000(total);
}

}  // namespace dormik
