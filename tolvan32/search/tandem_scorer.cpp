#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "tolvan32/search/tandem_pairing.h"
#include "tolvan32/search/tandem_scratch.h"

namespace tolvan32::search {

namespace {

// Share of the precursor closeness in the score of a search with a precursor window.
constexpr double kPrecursorShare = 0.1;

int32_t MatchOf(double score) { return static_cast<int32_t>(std::lround(std::clamp(score, 0.0, 1.0) * kMatchScale)); }

}  // namespace

double TandemSimilarity(const PreparedTandem& a, const TandemIndex::Peaks& b, const Tolerance& product) {
  TandemPairScratch& scratch = ThreadPairScratch();
  FindWindows(a.mz.data(), a.mz.size(), product, scratch.windowLow, scratch.windowHigh);
  return PairedCosine(scratch, {scratch.windowLow.data(), scratch.windowHigh.data()}, a.weight.data(), a.mz.size(), b.mz,
                      b.weight, b.size, nullptr);
}

TandemScorer::TandemScorer(const PreparedTandem& query, const TandemRequest& request)
    : query_(query),
      scratch_(&ThreadPairScratch()),
      kind_(request.kind),
      product_(request.product),
      window_(request.precursor.value > 0 ? request.precursor.At(query.precursor) : 0),
      inWindow_(request.precursor.value > 0) {
  // Losses from the precursor, ascending: the keys of the neutral-loss pairing and of the
  // fragment index's moved pairs of the hybrid search.
  if (kind_ != TandemKind::kIdentity && query_.precursor > 0) {
    for (size_t i = query_.mz.size(); i-- > 0;) {
      queryLoss_.push_back(static_cast<float>(query_.precursor - query_.mz[i]));
      queryLossWeight_.push_back(query_.weight[i]);
    }
  }
  if (kind_ == TandemKind::kNeutralLoss) {
    FindWindows(queryLoss_.data(), queryLoss_.size(), LossTolerance(), windowLow_, windowHigh_);
  } else {
    FindWindows(query_.mz.data(), query_.mz.size(), product_, windowLow_, windowHigh_);
  }
}

Tolerance TandemScorer::LossTolerance() const {
  return {product_.ppm ? product_.At(query_.precursor) : product_.value, false};
}

double TandemScorer::Shift(double libraryPrecursor) const {
  if (kind_ != TandemKind::kHybrid || !(query_.precursor > 0) || !(libraryPrecursor > 0)) return 0;
  const auto shift = static_cast<float>(query_.precursor - libraryPrecursor);
  return std::abs(shift) > product_.At(query_.precursor) ? shift : 0;
}

TandemPairScore TandemScorer::Score(const TandemIndex::Peaks& p, double libraryPrecursor,
                                    std::vector<TandemPairing>* pairings, double bar) {
  TandemPairScore out;
  if (pairings) pairings->clear();
  out.distance = query_.precursor > 0 && libraryPrecursor > 0 ? std::abs(libraryPrecursor - query_.precursor) : 0;
  double sim = 0;
  if (!query_.mz.empty()) {
    if (kind_ == TandemKind::kNeutralLoss) {
      if (libraryPrecursor <= 0) return out;
      libraryLoss_.clear();
      libraryLossWeight_.clear();
      for (size_t i = p.size; i-- > 0;) {
        libraryLoss_.push_back(static_cast<float>(libraryPrecursor - p.mz[i]));
        libraryLossWeight_.push_back(p.weight[i]);
      }
      sim = PairedCosine(*scratch_, {windowLow_.data(), windowHigh_.data()}, queryLossWeight_.data(), queryLoss_.size(),
                         libraryLoss_.data(), libraryLossWeight_.data(), libraryLoss_.size(), &out.common);
    } else {
      // Hybrid: a library peak pairs with a query peak at its own m/z or moved by the
      // difference of the precursors (the modification sits on that fragment), each peak
      // in one pair at most.
      const float shifts[2] = {0.0f, static_cast<float>(Shift(libraryPrecursor))};
      const size_t nShifts = shifts[1] != 0.0f ? 2 : 1;
      sim = PairedCosine(*scratch_, {windowLow_.data(), windowHigh_.data()}, query_.weight.data(), query_.mz.size(), p.mz,
                         p.weight, p.size, &out.common, std::span<const float>(shifts, nShifts), pairings,
                         inWindow_ ? 0.0 : bar);
      if (sim < 0) return out;  // cannot reach the bar: not listed
    }
  }
  if (inWindow_ && window_ > 0) {
    // Every candidate of the window stays, with a match of at least 1 so that the client
    // keeps it: one without a paired peak (or a query whose peaks all went) ranks by its
    // precursor alone, under every candidate that pairs peaks as well as it. A spectrum
    // compared from outside the window gets no closeness.
    const double closeness = std::max(0.0, 1 - out.distance / (window_ * 1.000001));
    out.score = (1 - kPrecursorShare) * sim + kPrecursorShare * closeness;
    out.match = std::max(1, MatchOf(out.score));
    out.listed = true;
  } else {
    out.score = sim;
    out.match = MatchOf(sim);
    out.listed = sim > 0;  // an open search lists only spectra that share peaks
  }
  return out;
}

}  // namespace tolvan32::search
