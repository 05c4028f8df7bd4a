#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "common/chem/element_tables.h"
#include "common/chem/spectrum_quality.h"
#include "quorvel/quorvel.h"

namespace {

struct UnitPeak {
  int32_t mz;
  double abundance;
  double firstMz;  // the m/z the caller gave for it
};

// Nominal m/z values, equal ones merged keeping the larger abundance.
std::vector<UnitPeak> UnitPeaks(const QualityRequest& r) {
  std::vector<UnitPeak> peaks;
  for (int32_t i = 0; i < r.peakCount; ++i) {
    const double mz = r.mzValues[i], a = r.abundances[i] / 10;
    if (!(mz >= 0.5 && mz < 1e6) || !(a > 0)) continue;
    const auto nominal = static_cast<int32_t>(std::lround(mz));
    if (!peaks.empty() && peaks.back().mz == nominal)
      peaks.back().abundance = std::max(peaks.back().abundance, a);
    else
      peaks.push_back({nominal, a, mz});
  }
  return peaks;
}

// The nominal masses of every sub-formula, up to `limit`.
std::vector<bool> SubFormulaMasses(const std::vector<chem::FormulaAtom>& atoms, int32_t limit) {
  std::vector<bool> reachable(static_cast<size_t>(limit) + 1, false);
  reachable[0] = true;
  const chem::ElementTables& tables = chem::BuiltInElementTables();
  for (const chem::FormulaAtom& atom : atoms) {
    const int element = atom.symbol == "D" ? -2 : chem::FindElement(atom.symbol);
    const int mass = element == -2 ? 2 : element < 0 ? 0 : tables.at[static_cast<size_t>(element)].wt;
    if (mass <= 0) continue;
    // Bounded: each element from none to its count, so walk the masses downwards per atom.
    for (int n = 0; n < atom.count && n < limit; ++n)
      for (int32_t m = limit; m >= mass; --m)
        if (reachable[static_cast<size_t>(m - mass)]) reachable[static_cast<size_t>(m)] = true;
  }
  return reachable;
}

}  // namespace

void GetQual(QualityRequest* request, QualityResult* result) {
  try {
    if (request == nullptr || result == nullptr || request->formula == nullptr || request->peakCount <= 0 ||
        request->mzValues == nullptr || request->abundances == nullptr)
      return;
    QualityRequest& r = *request;
    r.unexplainedCount = 0;
    const std::vector<UnitPeak> peaks = UnitPeaks(r);
    if (peaks.empty()) return;
    double base = 0;
    for (const UnitPeak& p : peaks) base = std::max(base, p.abundance);
    std::vector<int32_t> mz, abundance;
    for (const UnitPeak& p : peaks) {
      mz.push_back(p.mz);
      abundance.push_back(static_cast<int32_t>(std::clamp(std::lround(p.abundance / base * 9999), 0L, 9999L)));
    }
    const auto weight = static_cast<int32_t>(std::lround(std::clamp(r.molecularWeight, 0.0, 1e6)));
    chem::QualityScores scores{};
    chem::SpectrumQuality(r.formula, weight, mz, abundance, scores);
    std::copy(scores.begin(), scores.end(), result->values);

    const auto atoms = chem::FormulaAtomCounts(r.formula);
    if (!atoms || r.unexplainedMz == nullptr) return;
    const int32_t limit = std::max(weight, peaks.back().mz);
    const std::vector<bool> reachable = SubFormulaMasses(*atoms, limit);
    for (const UnitPeak& p : peaks)
      if (!reachable[static_cast<size_t>(p.mz)] && r.unexplainedCount < r.peakCount)
        r.unexplainedMz[r.unexplainedCount++] = p.firstMz;
  } catch (...) {
    if (request != nullptr) request->unexplainedCount = 0;
  }
}
