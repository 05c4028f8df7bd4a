// Plot ranges: the default windows of a spectrum, the pair of windows of a search spectrum
// and its hit, the zoom by a dragged rectangle and the stored m/z range settings.

#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"
#include "common/packed_mass.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/plot/plot_area.h"
#include "tolvan/plot/plot_range.h"

namespace tolvan {
namespace {

using canvas::Rect;

SpectrumRef PeaksSpectrum(std::vector<SpectrumPeak> peaks, int mw = 0, double precursor = 0) {
  Spectrum s;
  s.Peaks = std::move(peaks);
  s.NominalMW = mw;
  s.PrecursorMz = precursor > 0 ? PackMass(precursor) : 0;
  return NewSpectrumCopy(s);
}

TEST(PlotRange, DefaultWindows) {
  PlotRange range;
  ComputePlotRange(PeaksSpectrum({{41, 500}, {95, 999}}, 100), range, 7);
  EXPECT_EQ(range.mzMin, 40);
  EXPECT_EQ(range.mzMax, 110);
  EXPECT_EQ(range.labelThreshold, 7);
  EXPECT_EQ(range.divisor, 1);
  EXPECT_EQ(range.intensityMax, 1000);
  EXPECT_FALSE(range.zoomed);

  ComputePlotRange(PeaksSpectrum({}, 0), range, -1);
  EXPECT_EQ(range.mzMin, 0);
  EXPECT_EQ(range.mzMax, 100);

  // A precursor above the last peak raises the top; an unset one (75..99) falls back to MW.
  ComputePlotRange(PeaksSpectrum({{50, 999}, {120, 10}}, 0, 180.1), range, -1);
  EXPECT_EQ(range.mzMax, 190);
  Spectrum unset;
  unset.Peaks = {{50, 999}};
  unset.NominalMW = 60;
  unset.PrecursorMz = 80;
  ComputePlotRange(NewSpectrumCopy(unset), range, -1);
  EXPECT_EQ(range.mzMax, 70);

  ComputeNeutralLossPlotRange(100, PeaksSpectrum({{41, 500}, {95, 999}}, 0), range, -1);
  EXPECT_EQ(range.mzMin, -60);
  EXPECT_EQ(range.mzMax, 0);
  EXPECT_EQ(range.referenceMass, 100);
  // From the spectrum: its MW, else the estimate, else the last peak.
  ComputeNeutralLossPlotRange(-1, PeaksSpectrum({{41, 500}, {95, 999}}, 120), range, -1);
  EXPECT_EQ(range.referenceMass, 120);
  ComputeNeutralLossPlotRange(-1, PeaksSpectrum({{41, 500}, {95, 999}}, 0), range, -1,
                              [](const SpectrumRef&) { return 110; });
  EXPECT_EQ(range.referenceMass, 110);
  ComputeNeutralLossPlotRange(-1, PeaksSpectrum({{41, 500}, {95, 999}}, 0), range, -1);
  EXPECT_EQ(range.referenceMass, 95);

  EXPECT_EQ(MapLinear(5, 3, 3, 0, 100), 0);
  EXPECT_EQ(MapLinear(5, 0, 10, 100, 200), 150);
}

TEST(PlotRange, PairWindowsByScale) {
  const SpectrumRef search = PeaksSpectrum({{41, 500}, {95, 999}}, 100);
  const SpectrumRef hit = PeaksSpectrum({{60, 500}, {250, 999}}, 250);
  const SpectrumRef none = PeaksSpectrum({}, 0);
  PlotRangeSettings settings;
  PlotRange h;
  PlotRange s;
  struct Case {
    int scale;
    const SpectrumRef* search;
    const SpectrumRef* hit;
    int min, max;
  };
  const Case cases[] = {
      {0, &search, &hit, 40, 110},
      {1, &search, &hit, 60, 260},
      {2, &search, &hit, 40, 260},
      {3, &search, &hit, 0, 1000},
      {2, &search, &none, 40, 110},  // no hit peaks: as the search spectrum
      {1, &search, &none, 40, 110},
      {0, &none, &hit, 60, 260},     // no search peaks: as the hit
      {3, &none, &none, 0, 1000},
  };
  for (const auto& k : cases) {
    settings.scale = k.scale;
    ComputePairPlotRanges(h, s, settings, *k.search, *k.hit, 3, 5);
    EXPECT_EQ(s.mzMin, k.min) << k.scale;
    EXPECT_EQ(s.mzMax, k.max) << k.scale;
    EXPECT_EQ(h.mzMin, k.min) << k.scale;
    EXPECT_EQ(h.mzMax, k.max) << k.scale;
    EXPECT_EQ(s.labelThreshold, 3);
    EXPECT_EQ(h.labelThreshold, 5);
  }
  settings.neutralLoss = true;
  settings.scale = 3;
  settings.hitAnchorFromSpectrum = false;
  settings.hitAnchor = 300;
  ComputePairPlotRanges(h, s, settings, search, hit, -1, -1);
  EXPECT_EQ(s.mzMin, -70);
  EXPECT_EQ(s.mzMax, 10);
  EXPECT_EQ(s.referenceMass, 100);
  EXPECT_EQ(h.referenceMass, 300);
  settings.scale = 0;
  ComputePairPlotRanges(h, s, settings, search, hit, -1, -1);
  EXPECT_EQ(s.referenceMass, 100);
  EXPECT_EQ(s.mzMin, -60);
  EXPECT_EQ(h.mzMin, -60);
  EXPECT_EQ(h.referenceMass, 300);
}

TEST(PlotRange, ZoomSelections) {
  const Rect data{100, 50, 600, 450};  // 500 x 400
  PlotRange range;
  SetPlotRange(range, -1, 0, 500, 0);
  PlotRange zoomed = range;
  EXPECT_FALSE(ApplyZoomSelection(data, zoomed, Rect{200, 200, 203, 203}, true));
  EXPECT_EQ(zoomed, range);
  EXPECT_FALSE(ApplyZoomSelection(data, zoomed, Rect{0, 0, 50, 40}, true));  // outside the data

  // 200 x 3: m/z only, over the whole height.
  ASSERT_TRUE(ApplyZoomSelection(data, zoomed, Rect{200, 200, 400, 203}, true));
  EXPECT_EQ(zoomed.mzMin, 100);
  EXPECT_EQ(zoomed.mzMax, 300);
  EXPECT_EQ(zoomed.intensityMin, 0);
  EXPECT_EQ(zoomed.intensityMax, 1000);
  EXPECT_TRUE(zoomed.zoomed);

  // 3 x 200: intensity only; the mirrored axis maps its top to the minimum.
  zoomed = range;
  ASSERT_TRUE(ApplyZoomSelection(data, zoomed, Rect{300, 150, 303, 350}, true));
  EXPECT_EQ(zoomed.mzMin, 0);
  EXPECT_EQ(zoomed.mzMax, 500);
  EXPECT_EQ(zoomed.intensityMin, 250);
  EXPECT_EQ(zoomed.intensityMax, 750);
  zoomed = range;
  ASSERT_TRUE(ApplyZoomSelection(data, zoomed, Rect{300, 50, 303, 150}, false));
  EXPECT_EQ(zoomed.intensityMin, 0);
  EXPECT_EQ(zoomed.intensityMax, 250);

  // A strip 5/64 m/z wide (one pixel is 1/64 m/z) raises the divisor to 100: 0.078 x 10 is
  // below 1, 0.078 x 100 is not.
  const Rect wide{0, 0, 32768, 400};
  SetPlotRange(zoomed, -1, 0, 512, 0);
  ASSERT_TRUE(ApplyZoomSelection(wide, zoomed, Rect{16384, 0, 16389, 3}, true));
  EXPECT_EQ(zoomed.divisor, 100);
  EXPECT_EQ(zoomed.mzMin, 25600);
  EXPECT_EQ(zoomed.mzMax, 25608);
  // Zooming on and on never raises the divisor past 10000 and keeps max above min.
  for (int i = 0; i < 10; ++i) ApplyZoomSelection(wide, zoomed, Rect{16384, 0, 16389, 3}, true);
  EXPECT_EQ(zoomed.divisor, 10000);
  EXPECT_GT(zoomed.mzMax, zoomed.mzMin);
  // Ranges at the ends of the integers zoom without overflowing.
  SetPlotRange(zoomed, -1, INT32_MIN, INT32_MAX, 0);
  zoomed.intensityMax = INT32_MAX;
  ASSERT_TRUE(ApplyZoomSelection(data, zoomed, Rect{100, 50, 600, 450}, true));
  EXPECT_GT(zoomed.mzMax, zoomed.mzMin);
}

TEST(PlotRange, ZoomThroughThePlotArea) {
  canvas::RecordingCanvas c;
  canvas::FontSpec font;
  font.pixelHeight = 16;
  c.SetFont(font);
  const Rect view{0, 0, 600, 400};
  PlotRange range;
  SetPlotRange(range, -1, 0, 510, 0);
  // The data rectangle is the plot's inner one: 64..574 wide, so one pixel is one m/z.
  ASSERT_TRUE(ZoomSinglePlot(c, Rect{164, 100, 264, 102}, range, view));
  EXPECT_EQ(range.mzMin, 100);
  EXPECT_EQ(range.mzMax, 200);

  PlotRange upper;
  PlotRange lower;
  SetPlotRange(upper, -1, 0, 510, 0);
  SetPlotRange(lower, -1, 0, 510, 0);
  ASSERT_TRUE(ZoomMirrorPlot(upper, lower, c, view, Rect{164, 100, 264, 102}));
  EXPECT_EQ(upper.mzMin, 100);
  EXPECT_EQ(lower.mzMin, 100);  // a flat selection zooms both halves in m/z
  SetPlotRange(upper, -1, 0, 510, 0);
  SetPlotRange(lower, -1, 0, 510, 0);
  ASSERT_TRUE(ZoomMirrorPlot(upper, lower, c, view, Rect{300, 40, 302, 120}));
  EXPECT_TRUE(upper.zoomed);
  EXPECT_FALSE(lower.zoomed);
}

TEST(PlotRangeSettings, LoadChecksRangesAndRoundTrips) {
  testing_support::TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  ASSERT_TRUE(profile.WriteInt("Compare Display", "Max mz", 3000));
  ASSERT_TRUE(profile.WriteInt("Compare Display", "mz", -1));
  ASSERT_TRUE(profile.WriteInt("Compare Display", "Scale", 1));
  PlotRangeSettings settings;
  settings.Load(profile, "Compare Display");
  EXPECT_EQ(settings.fixedMax, 1000);
  EXPECT_EQ(settings.aboveAnchor, 10);
  EXPECT_EQ(settings.scale, 1);
  EXPECT_EQ(settings.maxLoss, 70);

  settings.neutralLoss = true;
  settings.fixedMin = 50;
  settings.hitAnchorFromSpectrum = false;
  settings.hitAnchor = 222;
  ASSERT_TRUE(settings.Save(profile, "Library Display"));
  PlotRangeSettings back;
  back.Load(profile, "Library Display");
  EXPECT_EQ(back, settings);
  EXPECT_EQ(profile.KeyNames("Library Display"),
            (std::vector<std::string>{"Neutral Loss", "Scale", "Min mz", "Max mz", "Default Search Anchor",
                                      "Search Anchor", "Default Hit Anchor", "Hit Anchor", "Max Loss", "mz"}));
}

}  // namespace
}  // namespace tolvan
