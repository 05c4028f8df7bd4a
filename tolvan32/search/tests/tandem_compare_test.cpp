// The one-to-one comparison of tandem spectra: its score is the hit's score under every
// tandem kind, and the hybrid kind names the library peaks that moved, with the share that
// moved and where to.

#include <gtest/gtest.h>

#include <vector>

#include "tolvan32/search/tandem_compare.h"

namespace tolvan32::search {
namespace {

// A library spectrum of precursor 186 and an analogue of precursor 200 (a CH2 more, as a
// whole unit here): the analogue keeps 60, carries 80 and 100 over to 94 and 114, and keeps
// a trace at 100 (too weak to pair before the moved fragment does), which holds a little of
// that peak in place. The library's peaks are given
// out of m/z order, so that their places differ from their order.
const TandemSpectrumIn kLibrary{186.0, 1, {{120, 30}, {60, 100}, {100, 100}, {80, 50}}};
const TandemSpectrumIn kAnalogue{200.0, 1, {{60, 100}, {94, 80}, {100, 2}, {114, 100}}};

TandemRequest RequestOf(TandemKind kind, double window) {
  TandemRequest r;
  r.kind = kind;
  r.precursor = {window, false};
  r.product = {0.01, false};
  return r;
}

TEST(CompareTandem, ScoresThePairAsTheSearchScoresTheHit) {
  const std::vector<TandemSpectrumIn> spectra = {kLibrary, {300.0, 1, {{60, 10}, {250, 100}}}};
  const auto index = TandemIndex::Build(spectra.size(), [&](size_t r, TandemSpectrumIn& in) { in = spectra[r]; });
  const TandemIndex* const one[] = {index.get()};
  struct Case {
    const char* name;
    TandemRequest request;
  };
  const Case cases[] = {
      {"open hybrid", RequestOf(TandemKind::kHybrid, 0)},
      {"hybrid in a precursor window", RequestOf(TandemKind::kHybrid, 20)},
      {"open identity", RequestOf(TandemKind::kIdentity, 0)},
      {"neutral loss", RequestOf(TandemKind::kNeutralLoss, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchOutcome out = SearchTandem(one, kAnalogue, c.request);
    ASSERT_EQ(out.status, SearchStatus::kOk);
    const auto hit = std::find_if(out.hits.begin(), out.hits.end(), [](const SearchHit& h) { return h.spectrum == 0; });
    ASSERT_NE(hit, out.hits.end());
    const TandemComparison compared = CompareTandem(kAnalogue, kLibrary, c.request);
    EXPECT_TRUE(compared.score.listed);
    EXPECT_EQ(compared.score.match, hit->match);
    EXPECT_FLOAT_EQ(static_cast<float>(compared.score.score), hit->dot);
    EXPECT_EQ(compared.score.common, hit->commonPeaks);
    if (c.request.kind != TandemKind::kHybrid) {
      EXPECT_TRUE(compared.explanations.empty());
    }
  }
  // The moved pairs count: the identity search of the same pair scores less.
  EXPECT_GT(CompareTandem(kAnalogue, kLibrary, RequestOf(TandemKind::kHybrid, 0)).score.match,
            CompareTandem(kAnalogue, kLibrary, RequestOf(TandemKind::kIdentity, 0)).score.match + 100);
}

TEST(CompareTandem, HybridNamesTheMovedPeaksWithTheirShares) {
  const TandemComparison c = CompareTandem(kAnalogue, kLibrary, RequestOf(TandemKind::kHybrid, 0));
  // By m/z of the library peak: 80 (its place 3) moved whole to 94; 100 (place 2) moved to
  // 114 but for the trace the analogue keeps at 100 (2 against 100: 98 %).
  struct Entry {
    PeakExplanationKind kind;
    int32_t value;
    const char* text;
  };
  const Entry expected[] = {
      {PeakExplanationKind::kMovedPeak, 3, "80"},  {PeakExplanationKind::kMovedShare, 100, "94"},
      {PeakExplanationKind::kMovedPeak, 2, "100"}, {PeakExplanationKind::kMovedShare, 98, "114"},
  };
  ASSERT_EQ(c.explanations.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.explanations[i].kind, expected[i].kind);
    EXPECT_EQ(c.explanations[i].value, expected[i].value);
    EXPECT_EQ(c.explanations[i].text, expected[i].text);
  }
  // Peaks named by the caller's list: a peak the list has no place for is left out.
  const int32_t places[] = {10, 11, -1, 13};
  const TandemComparison named = CompareTandem(kAnalogue, kLibrary, RequestOf(TandemKind::kHybrid, 0), places);
  ASSERT_EQ(named.explanations.size(), 2u);
  EXPECT_EQ(named.explanations[0].value, 13);
  EXPECT_EQ(named.explanations[1].text, "94");
  // Equal precursors move nothing.
  TandemSpectrumIn same = kLibrary;
  same.precursor = kAnalogue.precursor;
  EXPECT_TRUE(CompareTandem(kAnalogue, same, RequestOf(TandemKind::kHybrid, 0)).explanations.empty());
}

}  // namespace
}  // namespace tolvan32::search
