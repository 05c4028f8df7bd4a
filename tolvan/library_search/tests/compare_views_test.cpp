// The caption strip of the compare displays, and the "Head to Tail" display of a hybrid
// comparison on the real engine: a MassBank tandem
// spectrum under an analogue of it whose precursor and every other fragment carry a CH2
// more. The comparison names the moved fragments, and the display draws each one grey at
// its own m/z with an "Inserted Peaks" stick under the analogue's fragment it moved to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "common/canvas/recording_canvas.h"
#include "common/packed_mass.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/plot/split_peaks.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;

constexpr double kShift = 14.01565;

// Whether two fragments lie a CH2 apart: the analogue's moved fragment would then stand
// where the spectrum has one of its own, and the pairing may keep that one in place.
bool HasHomologousPeaks(const Spectrum& s) {
  for (const PeakAnnotation& a : s.Annotations) {
    for (const PeakAnnotation& b : s.Annotations) {
      if (std::abs(std::stod(b.mz) - std::stod(a.mz) - kShift) < 0.05) return true;
    }
  }
  return false;
}

// The first tandem spectrum of the file with a precursor, at least 8 annotated peaks and no
// homologous ones, so that every fragment the analogue moves pairs moved.
std::optional<Spectrum> FirstRichTandem(const std::filesystem::path& gz) {
  testing_support::TempDir dir;
  const auto msp = dir / "msms.msp";
  if (!testing_support::GunzipFile(gz, msp)) return std::nullopt;
  std::optional<Spectrum> chosen;
  ForEachImportedSpectrum(msp, 200, [&](int64_t, const SpectrumRef& s) {
    if (!chosen && IsPrecursorMzSet(s->PrecursorMz) && s->Annotations.size() >= 8 && !HasHomologousPeaks(*s)) {
      chosen = *s;
    }
  });
  return chosen;
}

Spectrum ShiftedAnalogue(const Spectrum& s) {
  Spectrum analogue = s;
  analogue.Name = s.Name + " + CH2";
  analogue.PrecursorMz = PackMass(UnpackMass(s.PrecursorMz) + kShift);
  for (size_t i = 1; i < analogue.Annotations.size(); i += 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::stod(analogue.Annotations[i].mz) + kShift);
    analogue.Annotations[i].mz = text;
  }
  return analogue;
}

class HeadToTailOfAHybridComparison : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    request_ = MakeEngineRequest();
    SetRequestText(*request_, "8192");
    ASSERT_EQ(CallEngine(*request_, ENGINE_OPEN), 0);
  }
  void TearDown() override {
    ClearEngineRequest(*request_);
    CallEngine(*request_, ENGINE_CLOSE);
  }
  EngineRequestPtr request_;
};

TEST_F(HeadToTailOfAHybridComparison, DrawsTheMovedPeaksInTheirColours) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  const std::optional<Spectrum> found = FirstRichTandem(gz);
  ASSERT_TRUE(found.has_value());
  const SpectrumRef library = NewSpectrumCopy(*found);
  const SpectrumRef analogue = NewSpectrumCopy(ShiftedAnalogue(*found));

  SearchOptions options;
  options.searchType = kAlgorithmMsMsHybrid;
  options.productTolerance = 0.01;
  RiSearchOptions ri;
  LibrarySearchSetup setup;
  setup.options = &options;
  setup.ri = &ri;
  int32_t match = 0, reverseMatch = 0;
  std::vector<PeakExplanation> explanations;
  CompareSpectra(setup, analogue, library, match, reverseMatch, explanations);
  EXPECT_GT(match, 600);
  const std::vector<SplitPeakEntry> splits = SplitPeaksOfExplanations(explanations, GetPeakTexts(library));
  std::set<int> moved;
  for (const SplitPeakEntry& e : splits) {
    moved.insert(e.index);
    EXPECT_EQ(e.percentage, 100);
    EXPECT_NEAR(std::stod(e.mzText), std::stod(library->Annotations[static_cast<size_t>(e.index)].mz) + kShift, 1e-3);
  }
  std::set<int> odd;
  for (int i = 1; i < static_cast<int>(library->Annotations.size()); i += 2) odd.insert(i);
  EXPECT_EQ(moved, odd);

  CCompareResultView view(CompareDisplay::HeadToTail);
  CCompareResultViewProp prop;
  view.ApplyViewProp(prop);
  const CompareStyle style = CompareStyleOf(prop, true);
  ASSERT_NE(style.splitPart, style.splitPeak);
  PlotRange libraryRange, analogueRange;
  ComputePairPlotRanges(libraryRange, analogueRange, PlotRangeSettings{}, analogue, library, -1, -1);
  view.SetSpectra(analogue, library, analogueRange, libraryRange);
  view.SetSplits(splits);
  RecordingCanvas c;
  view.Draw(c, canvas::Rect{0, 0, 1200, 600}, true);
  // Sticks are the vertical lines above the caption strip (whose sunken edges are lines too).
  canvas::Rect caption, plot;
  ASSERT_TRUE(CompareDisplayView::LayoutDisplay(c, canvas::Rect{0, 0, 1200, 600}, caption, plot));
  const auto sticks = [&](canvas::Color colour) {
    std::vector<RecordedOp> out;
    for (const RecordedOp& op : c.OpsOf(RecordedOp::kLine)) {
      if (op.pen.color == colour && op.points.size() == 2 && op.points[0].x == op.points[1].x &&
          std::max(op.points[0].y, op.points[1].y) < caption.top) {
        out.push_back(op);
      }
    }
    return out;
  };
  const std::vector<RecordedOp> inserted = sticks(style.splitPart), removed = sticks(style.splitPeak),
                                upper = sticks(style.first);
  EXPECT_EQ(inserted.size(), splits.size());
  EXPECT_EQ(removed.size(), splits.size());
  for (const RecordedOp& stick : inserted) {
    // Hanging below the axis, under the analogue's fragment the peak moved to.
    EXPECT_GT(std::max(stick.points[0].y, stick.points[1].y), std::min(stick.points[0].y, stick.points[1].y));
    EXPECT_TRUE(std::any_of(upper.begin(), upper.end(), [&](const RecordedOp& u) {
      return std::abs(u.points[0].x - stick.points[0].x) <= 1 && u.points[0].y < stick.points[0].y;
    })) << "inserted stick at x " << stick.points[0].x;
  }

  // Another second spectrum leaves no moved peak of the one before.
  view.SetSpectra(analogue, analogue, analogueRange, analogueRange);
  EXPECT_TRUE(view.Splits().empty());
  c.Clear();
  view.Draw(c, canvas::Rect{0, 0, 1200, 600}, true);
  EXPECT_TRUE(sticks(style.splitPart).empty());
  EXPECT_TRUE(sticks(style.splitPeak).empty());

  // Other algorithms explain no peaks.
  options.searchType = kAlgorithmMsMs;
  CompareSpectra(setup, analogue, library, match, reverseMatch, explanations);
  EXPECT_TRUE(explanations.empty());
}

// The caption strip's three boxes (the first spectrum's name, the display's title, the
// second's name) share the width: a name too long for its box is cut with "...", never drawn
// over the title beside it.
TEST(CompareDisplayCaption, ALongNameIsCutToItsBox) {
  GuiTestApp();
  Spectrum first;
  first.Name = "N-(2-{[4-(dimethylamino)phenyl]methylidene}hydrazinecarbonyl)-3,4,5-trimethoxybenzamide";
  first.Peaks = {{50, 999}, {77, 400}};
  Spectrum second = first;
  second.Name = "BENZENE";
  CCompareResultView view(CompareDisplay::HeadToTail);
  view.ApplyViewProp(CCompareResultViewProp{});
  PlotRange range;
  InitPlotRange(range);
  view.SetSpectra(NewSpectrumCopy(first), NewSpectrumCopy(second), range, range);
  RecordingCanvas c;
  const canvas::Rect area{0, 0, 600, 300};
  view.Draw(c, area, true);
  const std::vector<std::string> texts = c.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), first.Name), texts.end()) << "the whole long name is drawn";
  const auto cut = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
    return t.size() > 3 && t.ends_with("...") && first.Name.starts_with(t.substr(0, t.size() - 3));
  });
  ASSERT_NE(cut, texts.end()) << "the name is cut with \"...\"";
  EXPECT_LE(c.TextExtent(*cut).width, area.Width() / 3) << "it fits a third of the strip";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "BENZENE"), texts.end()) << "a short name stays whole";
  EXPECT_NE(std::find(texts.begin(), texts.end(), view.Title()), texts.end());
}

}  // namespace
}  // namespace tolvan
