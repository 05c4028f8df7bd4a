// Building and drawing spectrum plots of one and two spectra, on the recording canvas with
// a 16-pixel font in a 600 x 400 rectangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/canvas/recording_canvas.h"
#include "tolvan/plot/spectrum_plot.h"
#include "tolvan/plot/tests/canvas16.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

const Rect kRect{0, 0, 600, 400};

std::vector<PeakAnnotation> Peaks(const std::vector<std::pair<std::string, std::string>>& list) {
  std::vector<PeakAnnotation> out;
  for (const auto& [mz, abundance] : list) out.push_back(PeakAnnotation{mz, abundance, ""});
  return out;
}

// SetPlotRange takes the threshold ahead of the bounds; this helper puts the bounds first. Its
// last argument is fixed at 0, so ShiftedPeaksInANeutralLossWindow, which needs 100 there, calls
// SetPlotRange itself.
PlotRange Window(int low, int high, int threshold = -1) {
  PlotRange range;
  SetPlotRange(range, threshold, low, high, 0);
  return range;
}

// Finds the first label with this exact text. A split peak leaves several labels with one text, so
// flags picks among them: 0 asks for a label without flags, a negative value accepts whatever it
// has. The pointer goes into plot.labels and holds only until the plot is built again.
const PlotLabel* LabelAt(const SpectrumPlot& plot, const std::string& mz, int flags = -1) {
  for (const auto& l : plot.labels) {
    if (l.mzText == mz && (flags < 0 || l.colorFlags == flags)) return &l;
  }
  return nullptr;
}

TEST(SpectrumPlot, SingleGeometry) {
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "Toluene", nullptr, c, kRect, Window(0, 1000),
                    Peaks({{"39", "120"}, {"91", "999"}, {"92", "600"}, {"500", "0"}}), kLabelShowMz, 92);
  const Rect r = plot.area->GetInnerRect();
  ASSERT_EQ(r, (Rect{64, 32, 574, 376}));
  ASSERT_EQ(plot.labels.size(), 4u);
  // 510 is the inner width, 574 - 64, and the integer division truncates: 510 * 91 / 1000 is 46,
  // so the stick stands at x 110.
  EXPECT_EQ(plot.labels[1].x, 64 + 510 * 91 / 1000);
  EXPECT_EQ(plot.labels[1].y, static_cast<int>(376 + 999 * (32 - 376) / 1000.0));
  EXPECT_EQ(plot.labels[3].y, 376 - 2);  // every stick is at least two pixels long
  EXPECT_TRUE(plot.first.precursorHasPeak);
  // The data range comes from the peaks, not from the window of 0 to 1000, and the peak at 500
  // counts although its abundance is 0.
  EXPECT_EQ(plot.first.dataMzLow, 39);
  EXPECT_EQ(plot.first.dataMzHigh, 500);
  EXPECT_FALSE(plot.emptySpectrum);
  // 92 stands right beside the taller 91 and loses its label; 500 has abundance 0, below
  // any threshold.
  EXPECT_TRUE(plot.labels[1].visible);
  // At 0.51 pixels per m/z the sticks of 91 and 92 are less than a pixel apart, so their texts
  // cannot both be shown.
  EXPECT_FALSE(plot.labels[2].visible);
  EXPECT_FALSE(plot.labels[3].visible);
  EXPECT_EQ(plot.labels[1].main, "91");
}

TEST(SpectrumPlot, WindowEdgesAndThreshold) {
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, kRect, Window(50, 200, 5),
                    Peaks({{"40", "999"}, {"100", "49"}, {"150", "50"}, {"200", "300"}, {"201", "999"}, {"300", "10"}}),
                    kLabelShowMz, 0);
  std::vector<std::string> mz;
  for (const auto& l : plot.labels) mz.push_back(l.mzText);
  EXPECT_EQ(mz, (std::vector<std::string>{"100", "150", "200"}));  // 200 is the window's top: included
  // The percentage is taken of 999. Measured against 300, the tallest peak inside the window, 49
  // would come to 16 percent and its text would show.
  EXPECT_FALSE(plot.labels[0].visible);  // 4.9 percent
  EXPECT_TRUE(plot.labels[1].visible);   // 5.005 percent
  EXPECT_EQ(plot.labels[2].x, plot.area->GetInnerRect().right);
}

TEST(SpectrumPlot, ZoomedIntensityClipsTallSticks) {
  RecordingCanvas c = Canvas16();
  PlotRange range = Window(0, 200);
  // Window has no parameters for intensity limits, so they are written into the range afterwards.
  // With 100 to 500, the peak of 50 falls below, 300 fits and 999 is cut at the top.
  range.intensityMin = 100;
  range.intensityMax = 500;
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, kRect, range, Peaks({{"50", "50"}, {"60", "300"}, {"120", "999"}}),
                    kLabelShowMz, 0);
  ASSERT_EQ(plot.labels.size(), 2u);  // the peak under the intensity low is left out
  EXPECT_FALSE(plot.labels[0].clipped);
  EXPECT_TRUE(plot.labels[1].clipped);
  EXPECT_EQ(plot.labels[1].y, plot.area->GetInnerRect().top);
  plot.Draw(PlotColors{});
  EXPECT_EQ(c.OpsOf(RecordedOp::kPolygon).back().points[0], (canvas::Point{plot.labels[1].x, plot.labels[1].y}));
}

TEST(SpectrumPlot, EmptySpectrumDrawsNoAxes) {
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, kRect, Window(0, 100), Peaks({{"50", "Tr"}}), kLabelShowMz, 0);
  EXPECT_TRUE(plot.emptySpectrum);
  // Clearing here leaves in the recording just what Draw does, so operations from the build cannot
  // upset the counts.
  c.Clear();
  plot.Draw(PlotColors{});
  EXPECT_TRUE(c.OpsOf(RecordedOp::kPolygon).empty());
  const auto lines = c.OpsOf(RecordedOp::kLine);
  ASSERT_EQ(lines.size(), 1u);  // the stick, no axis lines or ticks
  EXPECT_EQ(lines[0].points[0].x, lines[0].points[1].x);
  EXPECT_TRUE(c.Texts().empty());  // its label is below any threshold
}

TEST(SpectrumPlot, BadInputDrawsTheEmptyOrClampedState) {
  const std::vector<std::pair<std::string, std::vector<PeakAnnotation>>> spectra = {
      {"no peaks", {}},
      {"one peak", Peaks({{"100", "999"}})},
      {"equal", Peaks({{"50", "500"}, {"60", "500"}, {"70", "500"}})},
  };
  const std::vector<std::pair<std::string, PlotRange>> windows = {
      {"normal", Window(0, 200)},
      {"zero width", Window(100, 100)},
      {"reversed", Window(200, 100)},
      {"beyond the data", Window(1500, 1600)},
      {"empty intensity", [] {
         // Minimum and maximum are equal, so the intensity span is zero, as the m/z span is for
         // Window(100, 100), and neither can serve as a divisor.
         PlotRange r = Window(0, 200);
         r.intensityMin = r.intensityMax = 500;
         return r;
       }()},
  };
  for (const auto& [what, peaks] : spectra) {
    for (const auto& [name, range] : windows) {
      RecordingCanvas c = Canvas16();
      SpectrumPlot plot;
      BuildSpectrumPlot(plot, "", nullptr, c, kRect, range, peaks, kLabelShowMz, 100);
      plot.Draw(PlotColors{});
      const Rect r = plot.area->GetInnerRect();
      for (const auto& l : plot.labels) {
        EXPECT_GE(l.x, r.left) << what << " / " << name;
        EXPECT_LE(l.x, r.right) << what << " / " << name;
        EXPECT_GE(l.y, r.top) << what << " / " << name;
        EXPECT_LE(l.y, r.bottom) << what << " / " << name;
      }
      for (const auto& op : c.ops()) {
        for (const auto& p : op.points) EXPECT_GE(p.x, 0) << what << " / " << name;
      }
    }
  }
  // Beyond the data: no sticks, and an arrow that points left to them.
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, kRect, Window(1500, 1600), Peaks({{"50", "500"}, {"60", "999"}}),
                    kLabelShowMz, 0);
  EXPECT_TRUE(plot.labels.empty());
  c.Clear();
  plot.Draw(PlotColors{});
  const auto arrows = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(arrows[0].points[0].x, plot.area->frame.left);
}

TEST(SpectrumPlot, TooSmallDrawsNothing) {
  // Too low, too narrow and empty. The margins seen in SingleGeometry, 90 pixels across and 56
  // down, would leave 4 pixels of height in the first and 60 of width in the second.
  for (const Rect rect : {Rect{0, 0, 600, 60}, Rect{0, 0, 150, 400}, Rect{0, 0, 0, 0}}) {
    RecordingCanvas c = Canvas16();
    SpectrumPlot plot;
    BuildSpectrumPlot(plot, "", nullptr, c, rect, Window(0, 200), Peaks({{"50", "500"}}), kLabelShowMz, 0);
    EXPECT_TRUE(plot.labels.empty());
    c.Clear();
    plot.Draw(PlotColors{});
    EXPECT_TRUE(c.ops().empty());
  }
}

TEST(SpectrumPlot, ShiftedPeaksInANeutralLossWindow) {
  RecordingCanvas c = Canvas16();
  PlotRange range;
  // The last argument, 100, is taken off the m/z values: 41 becomes -59 and 95 becomes -5, which
  // puts both inside -60 to 0. The peaks themselves are handed over unshifted.
  SetPlotRange(range, -1, -60, 0, 100);
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, kRect, range, Peaks({{"41", "500"}, {"95", "999"}}), kLabelShowMz, 0);
  ASSERT_EQ(plot.labels.size(), 2u);
  EXPECT_EQ(plot.labels[0].mzText, "-59");
  EXPECT_EQ(plot.labels[1].mzText, "-5");
  EXPECT_EQ(plot.first.dataMzLow, -59);
}

// Keeps copies of what the build registers, so the test can look at it afterwards. AddTool fills
// Tool by position, so the member order matters.
class RecordingTooltips : public PlotTooltipTarget {
 public:
  void AddTool(int id, const Rect& rect, const std::string& text) override { tools.push_back({id, rect, text}); }
  struct Tool {
    int id;
    Rect rect;
    std::string text;
  };
  std::vector<Tool> tools;
};

TEST(SpectrumPlot, PeptideTooltipsNameTheResidues) {
  // Residues count from the end for y and from the start for b: in PEPTIDER, y1 is R, b3 is PEP
  // and y4 is IDER. The ^2 does not change the residues, and immonium names no stretch of the
  // chain, so four peaks give three tooltips.
  std::vector<PeakAnnotation> peaks = {{"147.1", "400", "y1"}, {"300.2", "999", "b3"}, {"500.3", "700", "y4^2"},
                                       {"600.3", "500", "immonium"}};
  const int flags = kLabelShowMz | kLabelAnnotationBefore | kLabelAnnotationAfter;
  for (const bool printer : {false, true}) {
    RecordingCanvas c = Canvas16(printer);
    RecordingTooltips tips;
    SpectrumPlot plot;
    BuildSpectrumPlot(plot, "K.PEPTIDER.A/2", &tips, c, kRect, Window(100, 700), peaks, flags, 0);
    if (printer) {
      EXPECT_TRUE(tips.tools.empty());
      continue;
    }
    ASSERT_EQ(tips.tools.size(), 3u);
    EXPECT_EQ(tips.tools[0].id, 1);
    EXPECT_EQ(tips.tools[0].text, "R");
    EXPECT_EQ(tips.tools[1].text, "PEP");
    EXPECT_EQ(tips.tools[2].text, "IDER");
    EXPECT_EQ(tips.tools[2].id, 3);
    const PlotLabel& y4 = plot.labels[2];
    EXPECT_EQ(tips.tools[2].rect.bottom, y4.y);
    EXPECT_EQ(tips.tools[2].rect.left + tips.tools[2].rect.right, 2 * y4.x);
  }
  int charge = 0;
  std::string name;
  // The name is what stands between the two dots, and the charge follows the slash. A.B/1 has one
  // dot and is refused, while words ahead of the peptide, as in the last call, are skipped.
  EXPECT_TRUE(ParsePeptideName(charge, name, "R.PEPT.X/3"));
  EXPECT_EQ(name, "PEPT");
  EXPECT_EQ(charge, 3);
  EXPECT_FALSE(ParsePeptideName(charge, name, "A.B/1"));
  EXPECT_TRUE(ParsePeptideName(charge, name, "Spectrum 12 K.ACDK.L/1"));
  EXPECT_EQ(name, "ACDK");
}

PairPlotInput Pair(double low, double high) {
  PairPlotInput in;
  in.window = PlotWindow{low, high, 1};
  return in;
}

TEST(SideBySidePlot, CommonPeaksStandTwoPixelsApart) {
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  BuildSideBySidePlot(plot, c, kRect, Pair(0, 200), Peaks({{"65", "200"}, {"91", "999"}}),
                      Peaks({{"91", "800"}, {"92", "500"}}));
  ASSERT_EQ(plot.labels.size(), 4u);
  const int x91 = plot.XOfMz(91);
  EXPECT_EQ(plot.labels[1].x, x91 - 1);
  EXPECT_EQ(plot.labels[1].source, kSourceFirst);
  EXPECT_EQ(plot.labels[2].x, x91 + 1);
  EXPECT_EQ(plot.labels[2].source, kSourceSecond);

  PairPlotInput in = Pair(0, 200);
  // Both peaks of the first spectrum, 200 and 100, now fall under the limit. The second's 91 keeps
  // its shift of one pixel although its partner is gone, and 92, which never had one, stands at
  // its exact position. Building into the same plot replaces its labels.
  in.firstIntensityLow = 300;
  BuildSideBySidePlot(plot, c, kRect, in, Peaks({{"65", "200"}, {"91", "100"}}), Peaks({{"91", "800"}, {"92", "500"}}));
  ASSERT_EQ(plot.labels.size(), 2u);
  EXPECT_EQ(plot.labels[0].x, x91 + 1);
  EXPECT_EQ(plot.labels[1].x, plot.XOfMz(92));
}

TEST(HeadToTailPlot, SplitPeaks) {
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  // Entries hold index, percentage and target m/z. Index 1 is the peak at 105 with 500: 30
  // percent, or 150, goes to 106 and 350 remains. The whole peak keeps a label too, so 105 appears
  // twice, and with 77 and 100 the total is five.
  BuildHeadToTailPlot(plot, c, kRect, Pair(0, 200), Peaks({{"100", "999"}}),
                      Peaks({{"77", "200"}, {"105", "500"}}),
                      {SplitPeakEntry{1, 30, "106"}, SplitPeakEntry{7, 50, "120"}, SplitPeakEntry{-1, 50, "120"}});
  const int mid = plot.area->Midline();
  const Rect r = plot.area->GetInnerRect();
  // Negated because the second spectrum hangs below the midline, which MirrorIntensityToY
  // expresses by negative intensities.
  auto yOf = [&](int abundance) { return MirrorIntensityToY(0, 1000, r.top, r.bottom, -abundance); };
  const PlotLabel* whole = LabelAt(plot, "105", kColorSplitPeak);
  const PlotLabel* rest = LabelAt(plot, "105", 0);
  const PlotLabel* part = LabelAt(plot, "106", kColorSplitPart);
  ASSERT_TRUE(whole && rest && part);
  EXPECT_EQ(whole->y, yOf(500));
  EXPECT_EQ(rest->y, yOf(350));
  EXPECT_EQ(part->y, yOf(150));
  EXPECT_GT(whole->y, mid);
  EXPECT_EQ(LabelAt(plot, "120"), nullptr);  // entries naming no peak are ignored
  EXPECT_EQ(plot.labels.size(), 5u);
  // The upper spectrum stands above the midline.
  EXPECT_LT(LabelAt(plot, "100")->y, mid);
  EXPECT_TRUE(std::is_sorted(plot.labels.begin(), plot.labels.end(), [&](const PlotLabel& a, const PlotLabel& b) {
    return ComparePlotLabels(mid, a, b);
  }));

  // A shifted second spectrum drops the split entries.
  PairPlotInput in = Pair(0, 200);
  in.secondShift = 1;
  BuildHeadToTailPlot(plot, c, kRect, in, Peaks({{"100", "999"}}), Peaks({{"77", "200"}, {"105", "500"}}),
                      {SplitPeakEntry{1, 30, "106"}});
  EXPECT_EQ(plot.labels.size(), 3u);
}

TEST(HeadToTailPlot, ArrowColoursTellWhichSpectrumRunsOn) {
  RecordingCanvas c = Canvas16();
  SpectrumPlot plot;
  // The window is 50 to 150. The first spectrum runs past it at 180 while the second ends at 100;
  // the second starts before it at 40 while the first starts at 60.
  BuildHeadToTailPlot(plot, c, kRect, Pair(50, 150), Peaks({{"60", "500"}, {"180", "999"}}),
                      Peaks({{"40", "300"}, {"100", "500"}}), {});
  PlotColors colors;
  colors.firstStick = canvas::Rgb(0, 0, 255);
  colors.secondStick = canvas::Rgb(255, 0, 0);
  c.Clear();
  plot.Draw(colors);
  const auto polygons = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].brush.color, colors.firstStick);   // right arrow: only the first runs on
  EXPECT_EQ(polygons[1].brush.color, colors.secondStick);  // left arrow: only the second starts lower
}

TEST(DifferencePlot, CommonPeaksShowTheirDifference) {
  RecordingCanvas c = Canvas16();
  PairPlotInput in = Pair(0, 200);
  // With a limit of 30, the difference at 100, 500 - 480 = 20, is too small and the peak
  // disappears. 120 leaves 300 and stays, with source 3 marking a peak found in both.
  in.firstIntensityLow = 30;
  SpectrumPlot plot;
  BuildDifferencePlot(plot, c, kRect, in, {{50, 999}, {100, 500}, {120, 400}},
                      {{60, 300}, {100, 480}, {120, 100}});
  std::vector<std::pair<std::string, int>> got;
  for (const auto& l : plot.labels) got.emplace_back(l.mzText, l.source);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"50", 1}, {"60", 2}, {"120", 3}}));
  const int mid = plot.area->Midline();
  EXPECT_LT(plot.labels[0].y, mid);
  EXPECT_GT(plot.labels[1].y, mid);
  EXPECT_LT(plot.labels[2].y, mid);  // 400 - 100 stands up
  EXPECT_EQ(plot.labelFlags, kLabelShowMz);
  PlotColors colors;
  colors.differenceStick = canvas::Rgb(0, 128, 0);
  c.Clear();
  plot.Draw(colors);
  bool green = false;
  for (const auto& op : c.OpsOf(RecordedOp::kLine)) green = green || op.pen.color == colors.differenceStick;
  EXPECT_TRUE(green);
}

TEST(SpectrumPlot, MirrorIntensityToY) {
  EXPECT_EQ(MirrorIntensityToY(0, 1000, 0, 200, 1000), 0);
  EXPECT_EQ(MirrorIntensityToY(0, 1000, 0, 200, 0), 100);
  // The lower half starts one pixel below the midline: 100 + 1 + 100 for full intensity, 100 + 1 +
  // 50 for half of it. Full intensity thus ends at 201, one past the bottom passed in.
  EXPECT_EQ(MirrorIntensityToY(0, 1000, 0, 200, -1000), 201);
  EXPECT_EQ(MirrorIntensityToY(0, 1000, 0, 200, -500), 151);
  // An empty intensity range cannot be scaled, so the result is the base of the half: 100 for the
  // upper one and 101 for the lower.
  EXPECT_EQ(MirrorIntensityToY(500, 500, 0, 200, 700), 100);
  EXPECT_EQ(MirrorIntensityToY(500, 500, 0, 200, -700), 101);
}

TEST(SpectrumPlot, PrecursorMarks) {
  struct Case {
    double precursor;
    int polygons;
    bool filled;
  };
  // 0 stands for no precursor and 250 lies outside the window, so neither gets a mark. 91 is a
  // listed peak and its mark is filled; 93.6 is not, and its mark is left unfilled.
  for (const auto& k : {Case{0, 0, false}, Case{250, 0, false}, Case{91, 1, true}, Case{93.6, 1, false}}) {
    RecordingCanvas c = Canvas16();
    SpectrumPlot plot;
    BuildSpectrumPlot(plot, "", nullptr, c, kRect, Window(0, 200), Peaks({{"91", "999"}, {"92", "500"}}),
                      kLabelShowMz, k.precursor);
    c.Clear();
    plot.Draw(PlotColors{});
    const auto marks = c.OpsOf(RecordedOp::kPolygon);
    // The peaks lie inside the window, so no arrow adds a polygon and the count is that of the
    // precursor marks.
    ASSERT_EQ(static_cast<int>(marks.size()), k.polygons) << k.precursor;
    if (k.polygons) {
      EXPECT_EQ(marks[0].brush.color == canvas::kBlack, k.filled) << k.precursor;
      EXPECT_EQ(marks[0].points[0].x, plot.XOfMz(k.precursor));
    }
  }
}

}  // namespace
}  // namespace tolvan
