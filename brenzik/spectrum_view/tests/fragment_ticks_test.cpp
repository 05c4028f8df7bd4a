// The fragment ticks, the lines that follow the mouse and the context menu's m/z items:
// ticks in their colours with the current one red above all, the tick under a point that
// cycles through fragments of one m/z, the cursor line snapped to a peak, the measured loss
// from a pending parent, and the menu texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "brenzik/document/text_utilities.h"
#include "brenzik/spectrum_view/fragment_ticks.h"
#include "brenzik/spectrum_view/hover_feedback.h"
#include "brenzik/spectrum_view/menu_mz_items.h"
#include "brenzik/spectrum_view/tests/overlay_test_support.h"

namespace brenzik {
namespace {

using canvas::RecordedOp;
using overlay_test::Peaks;
using overlay_test::Plot;

constexpr canvas::Color kGreen = canvas::Rgb(0, 255, 0), kBlue = canvas::Rgb(0, 0, 255);

std::vector<RecordedOp> VerticalsAt(const Plot& plot, int x) {
  std::vector<RecordedOp> out;
  for (const RecordedOp& op : plot.canvas.OpsOf(RecordedOp::kLine))
    if (op.points[0].x == x && op.points[1].x == x) out.push_back(op);
  return out;
}

struct TickFixture {
  DocSpectrum spectrum = Peaks({{43, 999}, {58, 300}, {71, 120}, {85, 80}, {100, 150}});
  FragmentTickSet set;
  Plot plot;
  TickFixture() {
    // List order: 43 three times (the current one among them), 58, 71 far below the best
    // rate, 29 without a peak.
    set.ticks = {{43, kGreen, false, true}, {43, kBlue, false, true}, {43, kGreen, false, true},
                 {58, kBlue, false, true},  {71, kGreen, true, true}, {29, kBlue, false, false}};
    set.current = 1;
    plot.Draw(spectrum, nullptr, {0, 0, 900, 400}, kScreenPane, 20, 110);
  }
  int X(double mz) const { return MzToX(mz, plot.state, kScreenPane); }
};

TEST(FragmentTicks, EveryFragmentHasATickAndTheCurrentOneIsRedAboveTheRest) {
  TickFixture f;
  DrawFragmentTicks(f.plot.canvas, f.plot.state, kScreenPane, f.set);
  const canvas::Rect band = GetTickBand(f.plot.state, kScreenPane);
  ASSERT_GT(band.Height(), 2);
  for (const RecordedOp& op : f.plot.canvas.OpsOf(RecordedOp::kLine)) {
    EXPECT_EQ(op.points[0].y, band.top + 1);
    EXPECT_EQ(op.points[1].y, band.bottom);
  }
  const auto at43 = VerticalsAt(f.plot, f.X(43));
  ASSERT_FALSE(at43.empty());
  EXPECT_EQ(at43.size(), 1u) << "the column of the current tick is drawn once, in red";
  EXPECT_EQ(at43.back().pen.color, kCurrentTickColour);
  const auto at58 = VerticalsAt(f.plot, f.X(58));
  ASSERT_EQ(at58.size(), 1u);
  EXPECT_EQ(at58[0].pen.color, kBlue);
  const auto at71 = VerticalsAt(f.plot, f.X(71));
  ASSERT_EQ(at71.size(), 1u);
  EXPECT_EQ(at71[0].pen.style, canvas::LineStyle::kDot) << "a rate far below the best";
  const auto at29 = VerticalsAt(f.plot, f.X(29));
  ASSERT_EQ(at29.size(), 1u);
  EXPECT_EQ(at29[0].pen.color, kUnexplainedTickColour);

  // Two m/z on one pixel column: a white dot at the band's bottom shows the overlap.
  double beside = 58;
  for (const double d : {0.01, -0.01, 0.005, -0.005})
    if (f.X(58 + d) == f.X(58)) beside = 58 + d;
  ASSERT_NE(beside, 58);
  f.set.ticks.insert(f.set.ticks.begin() + 4, {beside, kGreen, false, true});
  f.plot.canvas.Clear();
  DrawFragmentTicks(f.plot.canvas, f.plot.state, kScreenPane, f.set);
  const auto fills = f.plot.canvas.OpsOf(RecordedOp::kFill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, canvas::kWhite);
  EXPECT_EQ(fills[0].box.left, f.X(58));
}

TEST(FragmentTicks, TheTickUnderAPoint) {
  TickFixture f;
  const canvas::Rect band = GetTickBand(f.plot.state, kScreenPane);
  const int y = band.top + 2, width = f.plot.state.screen().metrics.averageWidth;
  struct Case {
    const char* name;
    int x, y;
    int expected;
  };
  const Case cases[] = {
      {"on the current tick: the next fragment of its m/z", f.X(43), y, 2},
      {"a character width beside a tick still takes it", f.X(58) + width, y, 3},
      {"further away finds nothing", f.X(58) + 3 * width, y, -1},
      {"below the band finds nothing", f.X(58), band.bottom + 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFragmentTickAt(f.plot.state, f.set, c.x, c.y, true), c.expected) << c.name;

  // Three clicks walk through the three fragments of m/z 43 and come back.
  std::vector<int> walk;
  for (int i = 0; i < 3; ++i) {
    f.set.current = FindFragmentTickAt(f.plot.state, f.set, f.X(43), y, true);
    walk.push_back(f.set.current);
  }
  EXPECT_EQ(walk, (std::vector<int>{2, 0, 1}));

  f.set.current = -1;
  EXPECT_EQ(FindFragmentTickAt(f.plot.state, f.set, f.X(58), y, true), -1) << "no fragments shown";
}

TEST(FragmentTicks, AFormulaClickMakesTheNearestFragmentCurrent) {
  TickFixture f;
  const std::pair<double, int> cases[] = {
      {60, 3},   // 58, however far the pixels
      {95, 4},   // 71: no fragment lies nearer
      {30.4, 5}, // 29, which has no peak
      {44, 2},   // the current fragment's m/z: the next fragment there
  };
  for (const auto& [mz, expected] : cases) EXPECT_EQ(NearestFragmentTo(f.plot.state, f.set, mz), expected) << mz;
  f.set.current = 2;
  EXPECT_EQ(NearestFragmentTo(f.plot.state, f.set, 43), 0) << "wraps to the first of m/z 43";
  EXPECT_EQ(NearestFragmentTo(f.plot.state, f.set, 0), -1);
  EXPECT_EQ(NearestFragmentTo(f.plot.state, FragmentTickSet{}, 58), -1);
}

TEST(HoverFeedback, CursorLineTickHighlightAndMeasuredLoss) {
  TickFixture f;
  PeakSelectionModel selection;
  HoverInput in;
  in.peaks = &f.spectrum.secondPeaks.peaks;
  in.drawn = &f.plot.drawn;
  in.ticks = &f.set;
  in.selection = &selection;
  const PlotPane& p = f.plot.state.screen();
  const int inBox = (p.box.top + p.box.bottom) / 2;
  const canvas::Rect band = GetTickBand(f.plot.state, kScreenPane);

  // Two pixels beside the peak at 58: the cursor line snaps onto it.
  HoverFigure figure = ComputeHover(f.plot.state, {f.X(58) + 2, inBox}, in);
  EXPECT_EQ(figure, (HoverFigure{58, -1, 0, 0}));
  DrawHover(f.plot.canvas, f.plot.state, figure, in);
  auto lines = VerticalsAt(f.plot, f.X(58));
  ASSERT_EQ(lines.size(), 3u) << "band, dotted and peak parts";
  EXPECT_EQ(lines[0].pen.color, canvas::kBlack) << "a fragment that explains its peak";
  EXPECT_EQ(lines[1].pen.style, canvas::LineStyle::kDot);
  EXPECT_EQ(lines[2].points[0].y, PeakTopY(58, f.plot.state, kScreenPane, in));
  EXPECT_EQ(lines[2].points[1].y, p.sticks.bottom);

  // On a tick: the tick is highlighted and no cursor line is drawn.
  figure = ComputeHover(f.plot.state, {f.X(43), band.top + 2}, in);
  EXPECT_EQ(figure.tick, 2);
  EXPECT_EQ(figure.cursorMz, 0);

  // A pending parent: the loss from it to the pointer is measured and written between them.
  selection.ClickPeak(100);
  in.pendingParent = selection.pendingParent();
  figure = ComputeHover(f.plot.state, {f.X(71), inBox}, in);
  EXPECT_EQ(figure, (HoverFigure{0, -1, 100, 71}));
  f.plot.canvas.Clear();
  DrawHover(f.plot.canvas, f.plot.state, figure, in);
  EXPECT_EQ(f.plot.canvas.Texts(), std::vector<std::string>{"29"});
  EXPECT_FALSE(VerticalsAt(f.plot, f.X(100)).empty());
  EXPECT_EQ(VerticalsAt(f.plot, f.X(100)).back().pen.color, selection.slot(1).colour) << "the parent in its slot colour";
  EXPECT_FALSE(VerticalsAt(f.plot, f.X(71)).empty());

  // Outside the plot nothing follows the mouse.
  EXPECT_EQ(ComputeHover(f.plot.state, {p.client.right - 1, inBox}, in), HoverFigure{});
}

TEST(SpectrumMenu, MzItemsNameTheMzAndItsDistanceFromTheParent) {
  struct Case {
    double mz, reference;
    int decimals;
    bool fragmentAt;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {57, 100, 0, false, {"m=57 to Formula Calc (M-43)", "m=57 to Isotope Calc (M-43)", "m=57 to Parent m/z (M-43)"}},
      {12.5, 0, 3, true,
       {"m=12.5 Highlight the Fragment Structure", "m=12.5 to Formula Calc", "m=12.5 to Isotope Calc",
        "m=12.5 to Parent m/z"}},
      {120.25, 100, 2, false,
       {"m=120.25 to Formula Calc (M+20.25)", "m=120.25 to Isotope Calc (M+20.25)", "m=120.25 to Parent m/z (M+20.25)"}},
      {100, 100, 0, false, {"m=100 to Formula Calc", "m=100 to Isotope Calc", "m=100 to Parent m/z"}},
      {0, 100, 0, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const MenuMzItem& item : MenuMzItems(c.mz, c.reference, c.decimals, c.fragmentAt)) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts) << c.mz;
  }
  EXPECT_EQ(MenuMzItems(57, 0, 0, true).front().command, kMenuMzHighlightFragment);
  EXPECT_EQ(IsotopeCalcFlag(149.6, 150), 1);
  EXPECT_EQ(IsotopeCalcFlag(149.4, 150), 0);

  const std::pair<const char*, const char*> trims[] = {
      {"12.500 m/z", "12.5 m/z"}, {"12.000 m/z", "12 m/z"}, {"12.500", "12.500"}, {"120 m/z", "120 m/z"}};
  for (const auto& [in, out] : trims) EXPECT_EQ(TrimNumberBeforeBlank(in), out) << in;
}

}  // namespace
}  // namespace brenzik
