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

// An isotope counts when it has at least this share of its element's most abundant one:
// 13C, 34S, 37Cl and 81Br do; 2H, 15N and 18O are too rare to explain a peak of their own.
constexpr double kExplainingIsotopeShare = 0.01;

// The mass numbers an atom of `symbol` brings into a peak: its isotopes of at least the
// share above (D, which the tables hold as an element of its own, is 2).
std::vector<int32_t> AtomMassNumbers(const std::string& symbol) {
  const chem::ElementTables& tables = chem::BuiltInElementTables();
  const int element = chem::FindElement(symbol);
  if (element < 0) return {};
  const chem::ElementRecord& e = tables.at[static_cast<size_t>(element)];
  const chem::IsotopeRecord& iso = tables.isotope[static_cast<size_t>(element)];
  std::vector<int32_t> masses;
  for (int k = 0; k < chem::kIsotopeCoefficients; ++k)
    if (iso.coef[k] >= kExplainingIsotopeShare) masses.push_back(e.wt + iso.off + k);
  if (masses.empty() && e.wt > 0) masses.push_back(e.wt);
  return masses;
}

// The nominal masses of every sub-formula, up to `limit`, each atom taken with any of its
// common isotopes: the 81Br peak of a bromide is as much the formula's as the 79Br one.
std::vector<bool> SubFormulaMasses(const std::vector<chem::FormulaAtom>& atoms, int32_t limit) {
  std::vector<bool> reachable(static_cast<size_t>(limit) + 1, false);
  reachable[0] = true;
  for (const chem::FormulaAtom& atom : atoms) {
    const std::vector<int32_t> masses = AtomMassNumbers(atom.symbol);
    if (masses.empty()) continue;
    // Each atom of the element is absent or adds one of its masses.
    for (int n = 0; n < atom.count && n < limit; ++n) {
      std::vector<bool> next = reachable;
      for (int32_t m = 0; m <= limit; ++m) {
        if (!reachable[static_cast<size_t>(m)]) continue;
        for (const int32_t add : masses)
          if (add > 0 && m + add <= limit) next[static_cast<size_t>(m + add)] = true;
      }
      if (next == reachable) break;  // nothing new: further atoms add nothing either
      reachable.swap(next);
    }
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
