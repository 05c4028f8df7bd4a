/*
 * Scores a library spectrum against a query and, for a hybrid request whose precursors differ,
 * explains which library peaks matched only after moving. Both spectra are prepared first, and
 * pairings number the prepared peaks. The source arrays filled during preparation lead from those
 * numbers back to the input peaks, whose m/z and intensities the explanations use.
 */
#include "tolvan32/search/tandem_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tolvan32::search {

namespace {

// An m/z with up to four decimals, trailing zeros dropped ("105.0157", "91").
std::string MzText(double mz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", mz);
  // Four decimals are always written, so stripping zeros stops at the point: "100.0000" becomes
  // "100." and then "100".
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

TandemComparison CompareTandem(const TandemSpectrumIn& query, const TandemSpectrumIn& library,
                               const TandemRequest& request, std::span<const int32_t> libraryListIndex) {
  TandemComparison out;
  std::vector<uint32_t> querySource, librarySource;
  const PreparedTandem q = PrepareTandem(query, DefaultTandemPreparation(), &querySource);
  const PreparedTandem l = PrepareTandem(library, DefaultTandemPreparation(), &librarySource);
  TandemScorer scorer(q, request);
  std::vector<TandemPairing> pairings;
  out.score = scorer.Score({l.mz.data(), l.weight.data(), l.mz.size()}, l.precursor, &pairings);
  const double shift = scorer.Shift(l.precursor);
  if (request.kind != TandemKind::kHybrid || shift == 0) return out;

  // Marked from all pairings, shifted or not, before any share is computed: a query peak matched
  // elsewhere must not count as staying.
  std::vector<uint8_t> queryPaired(q.mz.size(), 0);
  for (const TandemPairing& p : pairings) queryPaired[p.query] = 1;
  std::sort(pairings.begin(), pairings.end(),
            [](const TandemPairing& a, const TandemPairing& b) { return a.library < b.library; });
  for (const TandemPairing& p : pairings) {
    if (!p.shifted) continue;
    const uint32_t source = librarySource[p.library];
    // A source beyond the list gets -1 and is skipped like a peak listed as negative.
    const int32_t index = libraryListIndex.empty()
                              ? static_cast<int32_t>(source)
                              : (source < libraryListIndex.size() ? libraryListIndex[source] : -1);
    if (index < 0) continue;
    // What the query still has at the peak's own m/z keeps that part of it in place.
    const double own = l.mz[p.library];
    const double t = request.product.At(own);
    double stays = 0;
    // The binary search needs the prepared query peaks in rising m/z.
    const auto from = std::lower_bound(q.mz.begin(), q.mz.end(), static_cast<float>(own - t));
    for (auto it = from; it != q.mz.end() && *it <= own + t; ++it) {
      const auto k = static_cast<size_t>(it - q.mz.begin());
      if (!queryPaired[k]) stays = std::max(stays, query.peaks[querySource[k]].intensity);
    }
    const double moved = query.peaks[querySource[p.query]].intensity;
    // Intensities 30 moved and 10 staying give 75; 1 against 999 rounds to 0 and is raised to 1.
    const auto percent = static_cast<int32_t>(std::clamp(std::lround(100 * moved / (moved + stays)), 1L, 100L));
    const double libraryMz = library.peaks[source].mz;
    PeakExplanation peak;
    peak.kind = PeakExplanationKind::kMovedPeak;
    peak.value = index;
    peak.text = MzText(libraryMz);
    PeakExplanation share;
    share.kind = PeakExplanationKind::kMovedShare;
    share.value = percent;
    share.text = MzText(libraryMz + shift);
    out.explanations.push_back(std::move(peak));
    out.explanations.push_back(std::move(share));
  }
  return out;
}

}  // namespace tolvan32::search
