// Exact masses and isotope peaks of the listed ions, and the isotope companions found in
// the caller's spectrum.

#include <algorithm>
#include <cmath>

#include "common/chem/element_tables.h"
#include "common/chem/exact_mass.h"
#include "common/chem/isotope_pattern.h"
#include "common/packed_mass.h"
#include "dormik/fragments.h"

namespace dormik {

namespace {

constexpr double kIsotopeAbundanceFactor = 1.5;
constexpr int kPatternBins = 100;

}  // namespace

int ComputeIonIsotopePeaks(const std::string& formula, double threshold, uint32_t& packed, int chargeSign, bool spreads,
                           std::vector<IsotopePeakEntry>& rows) {
  rows.clear();
  double abundance[kPatternBins], mass[kPatternBins], spread[kPatternBins];
  int32_t listed[kPatternBins];
  std::fill(std::begin(spread), std::end(spread), 0.0);
  chem::IsotopePatternResult result;
  const int n = chem::ComputeIsotopePattern(chem::BuiltInElementTables(), formula, abundance, mass,
                                            spreads ? std::span<double>(spread) : std::span<double>(), listed, -1, 100,
                                            result);
  const int s = result.offset + result.shift;
  if (n <= 0 || s > 0) return 0;
  double mono = result.exactMass;
  if (chargeSign == -1) mono += chem::kElectronMass;
  if (chargeSign == 1) mono -= chem::kElectronMass;
  const double u = result.exactMassSd;
  packed = PackMass(RoundToResolution(mono, u));
  const int i0 = -s;
  if (i0 >= kPatternBins) return 0;
  for (int j = 0; j < n && j < kPatternBins; ++j) {
    const int k = listed[j];
    if (k < 0 || k >= kPatternBins) break;
    if (k == i0 || abundance[i0] * threshold > abundance[k]) continue;
    const double step = std::sqrt(u * u + spread[k] * spread[k]);
    rows.push_back({static_cast<int16_t>(k - i0), PackMass(RoundToResolution(mass[k] - chem::kElectronMass, step)),
                    abundance[k] / abundance[i0]});
  }
  return static_cast<int>(rows.size());
}

void FragmentationEngine::BuildIsotopeCache(double threshold, int chargeSign, bool spreads) {
  std::unordered_map<std::string, uint32_t> withoutRows;
  std::vector<IsotopePeakEntry> rows;
  for (FragmentIon& f : fragments) {
    if (FindIsotopePattern(f.formula) != nullptr) continue;
    if (const auto it = withoutRows.find(f.formula); it != withoutRows.end()) {
      if (it->second != 0) f.packedMass = it->second;
      continue;
    }
    uint32_t packed = f.packedMass;
    if (ComputeIonIsotopePeaks(f.formula, threshold, packed, chargeSign, spreads, rows) > 0) {
      f.packedMass = packed;
      cacheIndex_[f.formula] = cache.size();
      cache.push_back({f.nominalMass, packed, f.formula, rows});
    } else {
      if (packed != f.packedMass) f.packedMass = packed;
      withoutRows[f.formula] = packed;
    }
  }
}

const IsotopePatternEntry* FragmentationEngine::FindIsotopePattern(const std::string& formula) const {
  const auto it = cacheIndex_.find(formula);
  return it == cacheIndex_.end() ? nullptr : &cache[it->second];
}

double MatchWindow(const PeakBlockView& block, double mz) {
  double w = std::max(block.absolute, block.ppm * 1e-6 * mz);
  if (w >= 0.4999) w = 0.4999;
  if (w == 0) w = 1e-6;
  return w;
}

int FindNearestPeak(const PeakBlockView& block, double mz) {
  if (block.peaks == nullptr || block.count <= 0) return -1;
  const DormikPeakPoint* begin = block.peaks;
  const DormikPeakPoint* end = block.peaks + block.count;
  const DormikPeakPoint* at = std::lower_bound(begin, end, mz, [](const DormikPeakPoint& p, double x) { return p.mz < x; });
  if (block.decimals == 0 && mz == std::floor(mz)) {
    for (const DormikPeakPoint* p = at; p != end && p->mz == mz; ++p) return static_cast<int>(p - begin);
    return -1;
  }
  const DormikPeakPoint* upper = at;
  while (upper != end && upper->abundance <= 0) ++upper;
  const DormikPeakPoint* lower = at;
  const DormikPeakPoint* found = nullptr;
  while (lower != begin) {
    --lower;
    if (lower->abundance > 0) {
      found = lower;
      break;
    }
  }
  const double window = MatchWindow(block, mz);
  const DormikPeakPoint* best = nullptr;
  if (found != nullptr) best = found;
  if (upper != end && (best == nullptr || upper->mz - mz < mz - best->mz)) best = upper;
  if (best == nullptr || std::fabs(best->mz - mz) > window) return -1;
  return static_cast<int>(best - begin);
}

double PeakAbundanceAt(double mz, const PeakBlockView& block) {
  if (block.count <= 0 || block.peaks == nullptr) return 0;
  int i = FindNearestPeak(block, mz);
  if (i < 0) i = FindNearestPeak(block, std::trunc(mz));
  return i < 0 ? 0 : block.peaks[i].abundance;
}

void FragmentationEngine::MatchIsotopePeaks(const PeakBlockView& block) {
  const size_t listed = fragments.size();
  for (size_t i = 0; i < listed; ++i) {
    const IsotopePatternEntry* entry = FindIsotopePattern(fragments[i].formula);
    if (entry == nullptr) continue;
    if (fragments[i].packedMass == 0) fragments[i].packedMass = entry->packedMass;
    const int a = static_cast<int>(PeakAbundanceAt(fragments[i].nominalMass, block));
    for (const IsotopePeakEntry& row : entry->rows) {
      if (row.offset == 0) continue;
      const int b = static_cast<int>(PeakAbundanceAt(fragments[i].nominalMass + row.offset, block));
      const double expected = a * row.ratio;
      if (expected == 0 || b == 0) continue;
      if (b < expected * kIsotopeAbundanceFactor) {
        FragmentIon companion = fragments[i];
        companion.nominalMass += row.offset;
        companion.isotopeOffset = row.offset;
        companion.isotopePercent = static_cast<int>(row.ratio * 100 + 0.5);
        companion.packedMass = row.packedMass;
        Append(std::move(companion));
      }
      fragments[i].isotopePercent = 100;
    }
  }
}

}  // namespace dormik
