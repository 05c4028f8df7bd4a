// The pixel mapping, zoom arithmetic and number texts of the spectrum pane, as tables,
// including the degenerate windows and boxes that must never divide by zero.
#include <gtest/gtest.h>

#include <cmath>

#include "brenzik/spectrum_view/plot_geometry.h"

namespace brenzik {
namespace {

// A screen box 400 pixels wide (100..500) and 200 high (50..250) showing m/z 100..500.
SpectrumPlotState State(double low = 100, double high = 500) {
  SpectrumPlotState s;
  s.panes[kScreenPane].box = {100, 50, 500, 250};
  s.panes[kScreenPane].sticks = s.panes[kScreenPane].box;
  s.panes[kPrinterPane].box = {1000, 500, 2600, 1300};
  s.panes[kPrinterPane].sticks = s.panes[kPrinterPane].box;
  s.mzLow = low;
  s.mzHigh = high;
  s.abundanceLow = 0;
  s.abundanceHigh = 1000;
  s.abundanceRange = 1000;
  return s;
}

TEST(PlotGeometry, RoundsMzAndKnowsTheSmallestZoom) {
  struct Case {
    double value;
    int decimals;
    double rounded;
  } cases[] = {{12.5, 0, 13}, {12.4, 0, 12}, {1.23456, 3, 1.235}, {0, 3, 0}, {5.123456789, 17, 5.123456789}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundMz(c.value, c.decimals), c.rounded) << c.value;
  EXPECT_DOUBLE_EQ(MinimumZoomSpan(0), 2);
  EXPECT_DOUBLE_EQ(MinimumZoomSpan(1), 0.7);
  EXPECT_NEAR(MinimumZoomSpan(4), 0.0007, 1e-12);
}

TEST(PlotGeometry, MapsPixelsToMzAndBack) {
  const SpectrumPlotState s = State();
  struct Case {
    int x;
    double mz;
  } cases[] = {{100, 100}, {300, 300}, {499, 499}, {500, 500}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(PixelToMz(c.x, s), c.mz) << c.x;
    EXPECT_EQ(MzToX(c.mz, s, kScreenPane), c.x) << c.mz;
  }
  // The printed page uses the screen's left m/z but its own width: 4 pixels a unit.
  EXPECT_EQ(MzToX(300, s, kPrinterPane), 1000 + 800);
  EXPECT_EQ(AbundanceToY(1000, s, kScreenPane), 50);
  EXPECT_EQ(AbundanceToY(0, s, kScreenPane), 250);
  EXPECT_DOUBLE_EQ(PixelToAbundance(s, 150), 500);
  // Nothing above 4000 m/z exists.
  EXPECT_DOUBLE_EQ(PixelToMz(500, State(3000, 5000)), 4000);
}

TEST(PlotGeometry, DegenerateWindowsAndBoxesGiveNoMzAndNoFault) {
  SpectrumPlotState inverted = State(500, 100);
  EXPECT_EQ(PixelToMz(300, inverted), -1);
  EXPECT_FALSE(ZoomMzToPixels(inverted, 150, 200));

  SpectrumPlotState flat = State(250, 250);  // zoomed narrower than anything: no span
  EXPECT_EQ(MzToX(250, flat, kScreenPane), 100);
  EXPECT_DOUBLE_EQ(PixelToMz(300, flat), 250);

  SpectrumPlotState noBox = State();
  noBox.panes[kScreenPane].box = {100, 50, 100, 50};
  noBox.panes[kScreenPane].sticks = noBox.panes[kScreenPane].box;
  EXPECT_EQ(PixelToMz(100, noBox), -1);
  EXPECT_DOUBLE_EQ(PixelToAbundance(noBox, 60), 0);
  EXPECT_FALSE(ZoomMzToPixels(noBox, 100, 100));
  EXPECT_FALSE(ZoomAbundanceToPixels(noBox, 10, 20));
  EXPECT_EQ(ApplyDragZoom(noBox, {100, 50}, {300, 200}, 1000), DragResult::kRefused);

  SpectrumPlotState noRange = State();
  noRange.abundanceRange = 0;  // scaled as if the range were 1
  EXPECT_EQ(AbundanceToY(0, noRange, kScreenPane), 250);
  EXPECT_EQ(AbundanceToY(1, noRange, kScreenPane), 50);
}

TEST(PlotGeometry, DragZoomsOrCountsAsAClick) {
  struct Case {
    const char* what;
    canvas::Point from, to;
    DragResult result;
    double low, high, abundanceLow;
  } cases[] = {
      {"short drag is a click", {200, 100}, {205, 105}, DragResult::kClick, 100, 500, 0},
      {"rectangle", {200, 100}, {300, 200}, DragResult::kZoomed, 200, 300, 250},
      {"reversed rectangle", {300, 200}, {200, 100}, DragResult::kZoomed, 200, 300, 250},
      {"flat drag keeps the abundance low", {200, 100}, {300, 103}, DragResult::kZoomed, 200, 300, 0},
      // Whole width less one pixel's worth at its right end.
      {"upright drag keeps the m/z window", {200, 100}, {203, 200}, DragResult::kZoomed, 100, 499, 250},
  };
  for (const Case& c : cases) {
    SpectrumPlotState s = State();
    EXPECT_EQ(ApplyDragZoom(s, c.from, c.to, 1000), c.result) << c.what;
    EXPECT_DOUBLE_EQ(s.mzLow, c.low) << c.what;
    EXPECT_DOUBLE_EQ(s.mzHigh, c.high) << c.what;
    EXPECT_DOUBLE_EQ(s.abundanceLow, c.abundanceLow) << c.what;
    EXPECT_DOUBLE_EQ(s.abundanceHigh, 1000) << c.what;
  }
  // A window of 2 units at most is refused without a change (no display decimals).
  SpectrumPlotState s = State(100, 140);
  EXPECT_EQ(ApplyDragZoom(s, {200, 100}, {220, 200}, 1000), DragResult::kRefused);
  EXPECT_DOUBLE_EQ(s.mzLow, 100);
  EXPECT_DOUBLE_EQ(s.mzHigh, 140);
}

TEST(PlotGeometry, UnzoomShowsTheWholeSpectrum) {
  DocSpectrum full;
  full.lowMz = 15;
  full.maxAbundance = 999;
  DocSpectrum loaded;
  loaded.secondPoints = {{15, 10}, {128, 999}};
  SpectrumPlotState s = State();
  UnzoomSpectrum(s, {&full, &loaded, 128, 0});
  EXPECT_DOUBLE_EQ(s.mzLow, 15.25);  // the lowest peak lies left of the window
  EXPECT_DOUBLE_EQ(s.mzHigh, 128 + 5 + 2 + 5);
  EXPECT_DOUBLE_EQ(s.abundanceHigh, 999);

  full.precursorMz = 300;  // a precursor beyond every peak widens the window
  UnzoomSpectrum(s, {&full, &loaded, 0, 0});
  EXPECT_DOUBLE_EQ(s.mzHigh, 305);

  // An empty spectrum still gets a window of positive width.
  DocSpectrum empty;
  UnzoomSpectrum(s, {&empty, &empty, 0, 0});
  EXPECT_GT(s.mzHigh, s.mzLow);
  UnzoomSpectrum(s, {});
  EXPECT_GT(s.mzHigh, s.mzLow);
}

TEST(PlotGeometry, WindowKeysMoveOneEndOrZoom) {
  struct Case {
    const char* what;
    double low, high;
    WindowKey key;
    KeyState keys;
    bool changed;
    double newLow, newHigh;
  } cases[] = {
      {"control left grows left", 100, 200, WindowKey::kLeft, {3, true, false}, true, 97, 200},
      {"control left stops at 0", 2, 102, WindowKey::kLeft, {3, true, false}, false, 2, 102},
      {"space left shrinks from the right", 100, 200, WindowKey::kLeft, {1, false, true}, true, 100, 199},
      {"space left stops at the minimum span", 100, 102.02, WindowKey::kLeft, {1, false, true}, false, 100, 102.02},
      {"space right grows right", 100, 200, WindowKey::kRight, {1, false, true}, true, 100, 201},
      {"space right stops at twice the spectrum", 100, 600, WindowKey::kRight, {1, false, true}, false, 100, 600},
      {"control right shrinks from the left", 100, 200, WindowKey::kRight, {2, true, false}, true, 102, 200},
      {"control plus zooms in", 100, 200, WindowKey::kPlus, {1, true, false}, true, 101, 199},
      {"plus without control", 100, 200, WindowKey::kPlus, {1, false, false}, false, 100, 200},
      {"control minus zooms out", 100, 200, WindowKey::kMinus, {1, true, false}, true, 99, 201},
      {"bare arrow", 100, 200, WindowKey::kLeft, {1, false, false}, false, 100, 200},
  };
  for (const Case& c : cases) {
    SpectrumPlotState s = State(c.low, c.high);
    s.abundanceLow = 300;
    EXPECT_EQ(ApplyWindowKey(s, c.key, c.keys, 300, 999), c.changed) << c.what;
    EXPECT_NEAR(s.mzLow, c.newLow, 1e-9) << c.what;
    EXPECT_NEAR(s.mzHigh, c.newHigh, 1e-9) << c.what;
    EXPECT_DOUBLE_EQ(s.abundanceLow, c.changed ? 0 : 300) << c.what;
  }
  // Control plus zooms in while two steps fit above the minimum span, then stops.
  SpectrumPlotState s = State(100, 102.1);
  int zooms = 0;
  while (zooms < 10 && ApplyWindowKey(s, WindowKey::kPlus, {1, true, false}, 300, 999)) ++zooms;
  EXPECT_EQ(zooms, 2);
  EXPECT_GE(s.mzHigh - s.mzLow, MinimumZoomSpan(0));
}

TEST(PlotGeometry, FindsClosePeaks) {
  const auto peaks = [](std::initializer_list<double> mzs) {
    std::vector<DocPeak> out;
    for (const double mz : mzs) out.push_back({"", mz, 100, 0});
    return out;
  };
  struct Case {
    std::vector<DocPeak> peaks;
    std::vector<bool> close;
  } cases[] = {
      {peaks({}), {}},
      {peaks({100}), {false}},
      {peaks({100, 101}), {true, true}},
      {peaks({100, 102}), {false, false}},
      // The gap to the left counts only when it is below the threshold.
      {peaks({100, 101, 105, 110, 110.5}), {true, false, false, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindClosePeaks(c.peaks, 0, c.peaks.size(), 1.0), c.close);
  const std::vector<DocPeak> some = peaks({100, 101, 105});
  EXPECT_EQ(FindClosePeaks(some, 1, 3, 1.0), (std::vector<bool>{false, false}));
  EXPECT_TRUE(FindClosePeaks(some, 3, 1, 1.0).empty());
}

TEST(PlotGeometry, NumberTexts) {
  EXPECT_EQ(FormatTickLabel(12.5, -1), "12.5");
  EXPECT_EQ(FormatTickLabel(12.000001, -6), "12");
  EXPECT_EQ(FormatMzLabel(91.0547, 4, 0), "91.0547");
  EXPECT_EQ(FormatMzLabel(91.06, 0, -1), "91.1");  // one more digit than the step needs
  EXPECT_EQ(FormatMzLabel(91.7, 0, 0), "91");       // no decimals: the whole part
  EXPECT_EQ(MousePositionText(12.5, 0, 3), "12.5 m/z");
  EXPECT_EQ(MousePositionText(12, 4120, 3), "12 m/z, 41.20 ab ");
  EXPECT_EQ(MousePositionText(-1, 0, 3), " ");
}

}  // namespace
}  // namespace brenzik
