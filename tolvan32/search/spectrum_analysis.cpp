#include "tolvan32/search/spectrum_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tolvan32::search {
namespace {

constexpr double kChlorine37 = 0.3199;  // 37Cl per 35Cl
constexpr double kBromine81 = 0.9728;   // 81Br per 79Br
constexpr double kSignificant = 0.01;   // of the base peak
constexpr int kMaxHalogens = 6;
constexpr int kMaxBromine = 4;
constexpr int32_t kLowestBaseBelowTop = 14;
constexpr double kHalogenPenalty = 0.02;
constexpr double kFitTemperature = 0.04;  // how fast a worse fit loses weight
constexpr int32_t kMaxAnalysedMz = 5000;

// Abundances relative to the base peak, by nominal m/z.
class RelativePeaks {
 public:
  RelativePeaks(std::span<const int32_t> mz, std::span<const int32_t> abundance) {
    const size_t n = std::min(mz.size(), abundance.size());
    int32_t base = 0, top = 0;
    for (size_t i = 0; i < n; ++i) {
      if (mz[i] <= 0 || mz[i] > kMaxAnalysedMz || abundance[i] <= 0) continue;
      base = std::max(base, abundance[i]);
      top = std::max(top, mz[i]);
    }
    if (base == 0) return;
    rel_.assign(static_cast<size_t>(top) + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
      if (mz[i] <= 0 || mz[i] > kMaxAnalysedMz || abundance[i] <= 0) continue;
      rel_[static_cast<size_t>(mz[i])] += static_cast<double>(abundance[i]) / base;
    }
  }
  bool empty() const { return rel_.empty(); }
  double at(int32_t m) const { return m >= 0 && static_cast<size_t>(m) < rel_.size() ? rel_[static_cast<size_t>(m)] : 0; }
  // The highest m/z with a significant peak.
  int32_t top() const {
    for (int32_t m = static_cast<int32_t>(rel_.size()) - 1; m > 0; --m)
      if (rel_[static_cast<size_t>(m)] >= kSignificant) return m;
    return 0;
  }

 private:
  std::vector<double> rel_;
};

// Carbon atoms a molecule of that mass has about (the rest of the mass in CH2 units).
double CarbonsOf(int32_t mass, int chlorine, int bromine) {
  return std::max(0.0, (mass - 35.0 * chlorine - 79.0 * bromine) / 14.0);
}

// Expected intensities at M, M+2, ... relative to M for the halogens, with the carbon
// isotopes' share of each +2 step; one entry beyond the halogens' reach.
std::vector<double> Pattern(int chlorine, int bromine, int32_t mass) {
  std::vector<double> p{1.0};
  auto times = [&p](double heavy) {
    std::vector<double> q(p.size() + 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i) {
      q[i] += p[i];
      q[i + 1] += p[i] * heavy;
    }
    p = std::move(q);
  };
  for (int i = 0; i < chlorine; ++i) times(kChlorine37);
  for (int i = 0; i < bromine; ++i) times(kBromine81);
  const double carbon = 0.0107 * CarbonsOf(mass, chlorine, bromine);
  times(carbon * carbon / 2 + 0.004);  // two 13C, or one 18O / 34S
  return p;
}

struct Fit {
  int32_t base = 0;
  int chlorine = 0;
  int bromine = 0;
  double cost = 1e9;
  double scale = 0;
  std::vector<double> pattern;
};

// How well the cluster at `base` fits the pattern; false when a significant peak above the
// base is left unexplained.
bool FitAt(const RelativePeaks& peaks, int32_t top, int32_t base, int chlorine, int bromine, Fit* out) {
  const std::vector<double> p = Pattern(chlorine, bromine, base);
  const int reach = static_cast<int>(p.size()) - 1;  // last even step the pattern covers
  const double c13 = 0.0107 * CarbonsOf(base, chlorine, bromine);
  for (int32_t m = base + 1; m <= top; ++m) {
    const double a = peaks.at(m);
    if (a < kSignificant) continue;
    const int32_t offset = m - base;
    const int k = offset / 2;
    if (k > reach) return false;
    if (offset % 2 == 1 && a > peaks.at(m - 1) * (1.5 * c13 + 0.05) + kSignificant) return false;
  }
  // Least-squares scale of the pattern on the even peaks, the peak two below the base
  // expected empty (a base that is itself a heavy isotope leaves its light partner there).
  double op = 0, pp = 0;
  for (int k = 0; k <= reach; ++k) {
    op += peaks.at(base + 2 * k) * p[static_cast<size_t>(k)];
    pp += p[static_cast<size_t>(k)] * p[static_cast<size_t>(k)];
  }
  const double scale = op / pp;
  double diff = peaks.at(base - 2), total = peaks.at(base - 2);
  for (int k = 0; k <= reach; ++k) {
    const double observed = peaks.at(base + 2 * k), expected = scale * p[static_cast<size_t>(k)];
    diff += std::abs(observed - expected);
    total += std::max(observed, expected);
  }
  if (total <= 0) return false;
  *out = {base, chlorine, bromine, diff / total + kHalogenPenalty * (chlorine + bromine), scale, p};
  return true;
}

}  // namespace

HalogenEstimate EstimateMolecularIon(std::span<const int32_t> mz, std::span<const int32_t> abundance) {
  HalogenEstimate out;
  const RelativePeaks peaks(mz, abundance);
  if (peaks.empty()) return out;
  const int32_t top = peaks.top();
  if (top <= 0) return out;
  std::vector<Fit> fits;
  for (int32_t base = top; base >= std::max(1, top - kLowestBaseBelowTop); --base) {
    if (peaks.at(base) < kSignificant / 2) continue;
    for (int cl = 0; cl <= kMaxHalogens; ++cl) {
      for (int br = 0; br <= kMaxBromine && cl + br <= kMaxHalogens; ++br) {
        Fit f;
        if (FitAt(peaks, top, base, cl, br, &f)) fits.push_back(std::move(f));
      }
    }
  }
  if (fits.empty()) {  // nothing explains the top: the highest peak stands alone
    out.molecularIon = top;
    return out;
  }
  const auto best = std::min_element(fits.begin(), fits.end(), [](const Fit& a, const Fit& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.base > b.base;
  });
  out.molecularIon = best->base;
  out.chlorine = best->chlorine;
  out.bromine = best->bromine;
  // Weights of the patterns fitted at that base: how sure the choice is.
  double all = 0, chosen = 0, withCl = 0, withBr = 0;
  for (const Fit& f : fits) {
    if (f.base != best->base) continue;
    const double w = std::exp(-(f.cost - best->cost) / kFitTemperature);
    all += w;
    if (&f == &*best) chosen = w;
    if (f.chlorine > 0) withCl += w;
    if (f.bromine > 0) withBr += w;
  }
  out.probability = static_cast<int>(std::lround(100 * chosen / all));
  out.chlorinePresent = static_cast<int>(std::lround(100 * withCl / all));
  out.brominePresent = static_cast<int>(std::lround(100 * withBr / all));
  const double m = std::max(peaks.at(best->base), 1e-9);
  for (size_t k = 1; k < best->pattern.size() && out.lines.size() < 8; ++k) {
    char line[70];
    std::snprintf(line, sizeof line, "m/z %d (M+%zu): %.0f%% of M observed, %.0f%% expected",
                  best->base + static_cast<int32_t>(2 * k), 2 * k, 100 * peaks.at(best->base + static_cast<int32_t>(2 * k)) / m,
                  100 * best->pattern[k] * best->scale / m);
    out.lines.emplace_back(line);
  }
  return out;
}

std::vector<MwCandidate> EstimateMwFromHits(std::span<const int32_t> mz, std::span<const int32_t> abundance,
                                            std::span<const HitEvidence> hits) {
  const HalogenEstimate own = EstimateMolecularIon(mz, abundance);
  const RelativePeaks peaks(mz, abundance);
  // Peaks of the query a molecule of that weight cannot give (beyond its isotope cluster).
  const int32_t reach = 2 * (own.chlorine + own.bromine) + 3;
  auto impossible = [&](int32_t mw) {
    for (int32_t m = mw + reach; m <= peaks.top(); ++m)
      if (peaks.at(m) >= 3 * kSignificant) return true;
    return false;
  };
  std::map<int32_t, double> votes;
  if (own.molecularIon > 0) votes[own.molecularIon] += 0.2;
  for (const HitEvidence& h : hits) {
    if (h.mw <= 0) continue;
    double w = std::pow(std::clamp(h.match, 0, 999) / 999.0, 3);
    if (impossible(h.mw)) w *= 0.1;
    votes[h.mw] += w;
    // The query's molecular ion sits where the hit's does relative to its MW.
    if (own.molecularIon > 0 && h.molecularIon > 0 && h.molecularIon != h.mw) {
      const int32_t shifted = own.molecularIon + (h.mw - h.molecularIon);
      if (shifted > 0 && !impossible(shifted)) votes[shifted] += 0.7 * w;
    }
  }
  double total = 0;
  for (const auto& [mw, v] : votes) total += v;
  std::vector<MwCandidate> out;
  for (const auto& [mw, v] : votes) out.push_back({mw, static_cast<int32_t>(std::max<long>(1, std::lround(100 * v / total)))});
  std::stable_sort(out.begin(), out.end(), [&](const MwCandidate& a, const MwCandidate& b) {
    return votes[a.mw] > votes[b.mw];
  });
  if (out.size() > 5) out.resize(5);
  return out;
}

}  // namespace tolvan32::search
