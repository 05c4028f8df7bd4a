#include "dormik/predicted.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dormik {

namespace {

// Share of its intensity a series ion passes on, by min(carbons, 8) - 3: for the ion
// itself, and for the smaller members it passes intensity to.
constexpr double kPassOnFirst[6] = {0.1, 0.2, 0.4, 0.9, 0.93, 0.95};
constexpr double kPassOnSecond[6] = {0.1, 0.2, 0.4, 0.9, 0.96, 0.98};

double MemberWeight(int q) { return q == 2 ? 0.1 : q == 3 ? 0.25 : 1.0; }

// The share a member of three or more carbons passes on.
double PassOnShare(int carbons, bool firstTable) {
  const double* table = firstTable ? kPassOnFirst : kPassOnSecond;
  return table[std::min(carbons, 8) - 3];
}

}  // namespace

bool IsPlainHydrocarbon(const MoleculeGraph& mol) {
  const AtomList all = mol.AtomRefs();
  if (HasHeteroAtom(all)) return false;
  const int e = CountAtomsOfElement(all, kHydrogen) - 2 * CountAtomsOfElement(all, kCarbon);
  return e == 0 || e == 2;
}

void DistributeAlkylSeries(int n, int e, bool first, double x, Pattern& pattern) {
  const auto mass = [e](int carbons) { return 14 * carbons + e; };
  if (n <= 2) {
    // A member of one or two carbons keeps its whole intensity.
    pattern[mass(n)] += x;
    return;
  }
  // Intensity only moves to smaller members, so one pass from the ion down to the
  // two-carbon member settles what reaches each member, instead of one call per path
  // through the series (which grows exponentially with the chain). A member g of five or
  // more carbons gives each member q of 2 to g - 3 carbons w(q) x passed(g) / weightSum(g);
  // handedDown sums passed(g) / weightSum(g) over the members that give to the current one.
  const size_t slots = static_cast<size_t>(n) + 1;  // indexed by carbon count
  std::vector<double> weightSum(slots, 0.0), reaching(slots, 0.0), passed(slots, 0.0);
  for (int g = 5; g <= n; ++g) weightSum[g] = weightSum[g - 1] + MemberWeight(g - 3);
  reaching[n] = x;
  double handedDown = 0;
  for (int j = n; j >= 2; --j) {
    if (j + 3 <= n) handedDown += passed[j + 3] / weightSum[j + 3];
    if (j < n) reaching[j] += MemberWeight(j) * handedDown;
    // Only the ion, the members it passes to (2 to n - 3 carbons) and the two-carbon
    // member that every series ends in get a peak.
    if (j != n && j != 2 && j > n - 3) continue;
    const double p = j == 2 ? 0.0 : PassOnShare(j, first && j == n);
    pattern[mass(j)] += reaching[j] * (1 - p);
    // The three- and four-carbon members pass theirs straight to the two-carbon member.
    if (j == 3 || j == 4)
      reaching[2] += reaching[j] * p;
    else
      passed[j] = reaching[j] * p;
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
