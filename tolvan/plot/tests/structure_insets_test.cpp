// Free space for structure pictures inside a plot, with a stand-in structure whose fit is
// the shorter side of the rectangle.

#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/structure_insets.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/plot/tests/canvas16.h"
#include "tolvan/plot/tests/rects_overlap.h"

namespace tolvan {
namespace {

using canvas::Rect;

class SquareFit : public InsetFit {
 public:
  double FitScale(const Rect& r) const override { return std::min(r.Width(), r.Height()) / 100.0; }
  int FontHeight() const override { return 10; }
};

// A structure that only fits wide rectangles.
class WideFit : public InsetFit {
 public:
  double FitScale(const Rect& r) const override { return std::min(r.Width() / 2, r.Height()) / 100.0; }
  int FontHeight() const override { return 10; }
};

SpectrumPlot SinglePlot(canvas::RecordingCanvas& c, std::vector<PeakAnnotation> peaks) {
  PlotRange range;
  SetPlotRange(range, -1, 0, 510, 0);  // one m/z per pixel: x = 64 + m/z
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, Rect{0, 0, 600, 400}, range, std::move(peaks), kLabelShowMz, 0);
  return plot;
}

TEST(StructureInsets, EmptySpanGivesTheWholeShrunkSpan) {
  canvas::RecordingCanvas c = Canvas16();
  const SpectrumPlot plot = SinglePlot(c, {{"10", "500", ""}});
  const SquareFit fit;
  // Margins: border + character width across, border + line height down.
  EXPECT_EQ(FindLargestFreeRect(plot, 200, 400, 50, 300, fit), (Rect{210, 68, 390, 282}));
  // A span too small for the margins keeps right >= left and bottom >= top.
  const Rect tiny = FindLargestFreeRect(plot, 200, 205, 50, 60, fit);
  EXPECT_GE(tiny.right, tiny.left);
  EXPECT_GE(tiny.bottom, tiny.top);
}

TEST(StructureInsets, TheSpanSplitsAtItsTallestStick) {
  canvas::RecordingCanvas c = Canvas16();
  // A tall stick at m/z 100 (x 164), a short one at 400 (x 464).
  const SpectrumPlot plot = SinglePlot(c, {{"100", "999", ""}, {"400", "100", ""}});
  const Rect r = plot.area->GetInnerRect();
  const SquareFit fit;
  Rect first;
  Rect second;
  FindStructureInsetRects(nullptr, plot, first, fit, second);
  // Right of the tall stick and left of the short one: the full height between them (390 x
  // 273 above the short stick fits worse than 280 x 308 beside it). Beside a stick the
  // rectangle keeps clear of its label: "100" is 24 pixels wide, centred on the stick.
  const int besideLabel = 24 / 2 + 1;
  EXPECT_EQ(first, (Rect{164 + besideLabel, r.top + 18, 464 - besideLabel, r.bottom - 18}));
}

TEST(StructureInsets, EqualCandidatesTakeTheRightOne) {
  canvas::RecordingCanvas c = Canvas16();
  // One stick in the middle of a symmetric span: both halves score the same.
  const SpectrumPlot plot = SinglePlot(c, {{"255", "999", ""}});
  const Rect r = plot.area->GetInnerRect();
  const SquareFit fit;
  const Rect found = FindLargestFreeRect(plot, r.left, r.right, r.top, r.bottom, fit);
  EXPECT_EQ(found.left, plot.labels[0].x + 24 / 2 + 1);  // clear of the label "255"
}

TEST(StructureInsets, PairPlots) {
  canvas::RecordingCanvas c = Canvas16();
  PairPlotInput in;
  in.window = PlotWindow{0, 510, 1};
  SpectrumPlot plot;
  BuildHeadToTailPlot(plot, c, Rect{0, 0, 600, 400}, in, {{"100", "999", ""}}, {{"400", "999", ""}}, {});
  const SquareFit fit;
  Rect first;
  Rect second;
  FindStructureInsetRects(&fit, plot, first, fit, second);
  const int axis = plot.AxisY();
  EXPECT_LE(first.bottom, axis);
  EXPECT_GE(second.top, axis);
  EXPECT_GT(first.left, 164);   // right of the upper tall stick
  EXPECT_LT(second.right, 464);  // left of the lower one

  // Side by side: the second structure takes the better side of the first's inset, or a
  // half of it when that suits both better.
  BuildSideBySidePlot(plot, c, Rect{0, 0, 600, 400}, in, {{"100", "999", ""}}, {{"101", "999", ""}});
  FindStructureInsetRects(&fit, plot, first, fit, second);
  EXPECT_FALSE(first.IsEmpty());
  EXPECT_FALSE(second.IsEmpty());
  EXPECT_TRUE(first.right <= second.left || second.right <= first.left || first.bottom <= second.top);

  BuildDifferencePlot(plot, c, Rect{0, 0, 600, 400}, in, {{100, 999}}, {{100, 10}});
  first = second = Rect{1, 1, 5, 5};
  FindStructureInsetRects(&fit, plot, first, fit, second);
  EXPECT_TRUE(first.IsEmpty());
}

TEST(StructureInsets, SplitForTheSecondStructure) {
  const SquareFit square;
  const WideFit wide;
  Rect first{0, 0, 400, 200};
  Rect second{500, 0, 700, 200};  // fits a square structure as well as any half
  SplitInsetForSecondStructure(square, second, first, square);
  EXPECT_EQ(first, (Rect{0, 0, 400, 200}));
  EXPECT_EQ(second, (Rect{500, 0, 700, 200}));

  second = Rect{};
  SplitInsetForSecondStructure(square, second, first, square);  // halves 200 x 200 beat 400 x 100
  EXPECT_EQ(first, (Rect{0, 0, 200, 200}));
  EXPECT_EQ(second, (Rect{200, 0, 400, 200}));

  first = Rect{0, 0, 400, 400};
  second = Rect{};
  SplitInsetForSecondStructure(wide, second, first, wide);  // wide structures stack
  EXPECT_EQ(first, (Rect{0, 0, 400, 200}));
  EXPECT_EQ(second, (Rect{0, 200, 400, 400}));
  EXPECT_TRUE(IsBetterInset(1, 1, Rect{0, 0, 10, 10}, Rect{0, 0, 20, 5}));
  EXPECT_FALSE(IsBetterInset(1, 1, Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}));
}

// What a plot draws that a structure must not cover: each stick, and each shown label's text
// (above the stick's end, below it for a stick that hangs from the axis).
std::vector<Rect> Obstacles(const SpectrumPlot& plot) {
  std::vector<Rect> drawn;
  const int axis = plot.AxisY();
  for (const PlotLabel& label : plot.labels) {
    const bool hangs = label.y > axis;
    drawn.push_back(hangs ? Rect{label.x, axis, label.x + 1, label.y} : Rect{label.x, label.y, label.x + 1, axis});
    if (!label.visible) continue;
    const int left = label.x - label.textSize.width / 2;
    const int top = hangs ? label.y : label.y - label.textSize.height;
    drawn.push_back(Rect{left, top, left + label.textSize.width, top + label.textSize.height});
  }
  return drawn;
}

void ExpectInsetCoversNothing(const SpectrumPlot& plot, const Rect& inset, const std::string& what) {
  if (inset.IsEmpty()) return;
  for (const Rect& drawn : Obstacles(plot)) {
    ASSERT_FALSE(RectsOverlap(inset, drawn))
        << what << ": inset " << inset.left << "," << inset.top << " - " << inset.right << "," << inset.bottom
        << " covers " << drawn.left << "," << drawn.top << " - " << drawn.right << "," << drawn.bottom;
  }
}

// Real spectra at the sizes of a plot pane in a small and a large window: neither a stick
// nor a label's text lies under the structure, also where a label is wider than the margin
// beside its stick.
TEST(StructureInsets, NeverCoverAStickOrALabelOfARealSpectrum) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const std::vector<Spectrum> spectra = ReadMspForTests(ei).spectra;
  canvas::RecordingCanvas c = Canvas16();
  const SquareFit fit;
  const Rect sizes[] = {{0, 0, 420, 210}, {0, 0, 560, 300}, {0, 0, 1000, 500}};
  for (size_t i = 0; i + 1 < spectra.size() && i < 3000; i += 15) {
    SpectrumRef spectrum;
    spectrum.Mutable() = spectra[i];
    SpectrumRef other;
    other.Mutable() = spectra[i + 1];
    for (const Rect& size : sizes) {
      const std::string what = spectra[i].Name + " in " + std::to_string(size.Width()) + "x" +
                               std::to_string(size.Height());
      PlotRange range;
      ComputePlotRange(spectrum, range, 0);
      SpectrumPlot plot;
      BuildSpectrumPlot(plot, "", nullptr, c, size, range, GetPeakTexts(spectrum), kLabelShowMz, 0);
      Rect first, second;
      FindStructureInsetRects(nullptr, plot, first, fit, second);
      ExpectInsetCoversNothing(plot, first, what);

      PairPlotInput in;
      const auto [low, high] = GetSpectrumMzRange(spectrum);
      const auto [otherLow, otherHigh] = GetSpectrumMzRange(other);
      in.window.mzLow = std::min(low, otherLow);
      in.window.mzHigh = std::max(high, otherHigh);
      BuildHeadToTailPlot(plot, c, size, in, GetPeakTexts(spectrum), GetPeakTexts(other), {});
      FindStructureInsetRects(&fit, plot, first, fit, second);
      ExpectInsetCoversNothing(plot, first, what + ", head to tail, upper");
      ExpectInsetCoversNothing(plot, second, what + ", head to tail, lower");
    }
  }
}

}  // namespace
}  // namespace tolvan
