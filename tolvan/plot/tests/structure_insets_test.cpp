// Free space for structure pictures inside a plot, with a stand-in structure whose fit is
// the shorter side of the rectangle.

#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"
#include "tolvan/plot/structure_insets.h"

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

canvas::RecordingCanvas Canvas16() {
  canvas::RecordingCanvas c;
  canvas::FontSpec font;
  font.pixelHeight = 16;
  c.SetFont(font);
  return c;
}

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
  // 273 above the short stick fits worse than 280 x 308 beside it).
  EXPECT_EQ(first, (Rect{164 + 10, r.top + 18, 464 - 10, r.bottom - 18}));
}

TEST(StructureInsets, EqualCandidatesTakeTheRightOne) {
  canvas::RecordingCanvas c = Canvas16();
  // One stick in the middle of a symmetric span: both halves score the same.
  const SpectrumPlot plot = SinglePlot(c, {{"255", "999", ""}});
  const Rect r = plot.area->GetInnerRect();
  const SquareFit fit;
  const Rect found = FindLargestFreeRect(plot, r.left, r.right, r.top, r.bottom, fit);
  EXPECT_EQ(found.left, plot.labels[0].x + 10);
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

}  // namespace
}  // namespace tolvan
