// The drawing of the spectrum pane on the recording canvas: a real EI spectrum with its
// axes, sticks and non-overlapping labels; the selected peaks; the log scale; the title
// that does not fit; and the degenerate views, which draw their frame and never fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "brenzik/document/record_conversion.h"
#include "brenzik/input/spectrum_input.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/spectrum_view/spectrum_drawing.h"
#include "brenzik/spectrum_view/tests/overlay_test_support.h"
#include "common/canvas/recording_canvas.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using overlay_test::Peaks;

// Keeps the state next to the recorded operations because the tests map m/z and abundance back to
// pixels with the same boxes and window the drawing used.
struct Drawn {
  RecordingCanvas canvas;
  SpectrumPlotState state;
  DrawnWindow window;
};

// Draws the screen pane once, the spectrum serving as both the full and the loaded one. A negative
// mzLow keeps the unzoomed window and mzHigh is then ignored; selection and isotopeMarks may be
// null.
std::unique_ptr<Drawn> Draw(const DocSpectrum& spectrum, canvas::Rect client, const PeakSelectionModel* selection = nullptr,
                            bool logScale = false, double mzLow = -1, double mzHigh = -1,
                            const std::vector<PeakPoint>* isotopeMarks = nullptr) {
  auto d = std::make_unique<Drawn>();
  d->state.logScale = logScale;
  UnzoomSpectrum(d->state, {&spectrum, &spectrum, 0, 0});
  // The window must be set after UnzoomSpectrum, which writes mzLow and mzHigh itself. Only the
  // m/z range changes here, so the abundance axis still spans the whole spectrum.
  if (mzLow >= 0) {
    d->state.mzLow = mzLow;
    d->state.mzHigh = mzHigh;
  }
  // Only the client area is given; the plot box and the label bands that the tests read afterwards
  // are laid out by DrawSpectrumPane.
  d->state.panes[kScreenPane].client = client;
  // The scene holds pointers to the caller's peaks, selection and marks, so these must live until
  // the drawing call returns.
  SpectrumScene scene;
  scene.peaks = &spectrum.secondPeaks.peaks;
  scene.maxAbundance = spectrum.maxAbundance;
  scene.title = "1-NITROPYRENE";
  scene.selection = selection;
  scene.isotopeMarks = isotopeMarks;
  d->canvas.SetFont({"Liberation Sans", 15});
  DrawSpectrumPane(d->canvas, d->state, kScreenPane, scene, &d->window);
  return d;
}

// A file that can't be read gives a default, empty spectrum instead of a failure, so the caller
// has to check the peak count.
DocSpectrum FirstMassbankSpectrum(const std::filesystem::path& msp) {
  auto record = std::make_unique<SpectrumTextRecord>();
  DocSpectrum spectrum;
  CompoundHeader header;
  if (ReadSpectrumOrStructureFile(record.get(), nullptr, msp) == 0)
    ConvertTextRecordToDocSpectrum(*record, 0, spectrum, header);
  return spectrum;
}

// Strict comparisons let boxes touch without meeting: one ending at x = 10 and one starting at x =
// 10 are separate. Labels may therefore stand edge to edge.
bool Meets(const canvas::Rect& a, const canvas::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Overlapping the area is enough; a text that straddles its border is included too.
std::vector<RecordedOp> TextsInside(const Drawn& d, const canvas::Rect& area) {
  std::vector<RecordedOp> out;
  for (const RecordedOp& op : d.canvas.OpsOf(RecordedOp::kText))
    if (Meets(op.box, area)) out.push_back(op);
  return out;
}

TEST(SpectrumDrawing, DrawsARealEiSpectrumWithSticksAxesAndSeparateLabels) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const DocSpectrum spectrum = FirstMassbankSpectrum(msp);
  // Stops the test here when reading failed, since the base peak iterator below is dereferenced
  // and needs at least one peak.
  ASSERT_EQ(spectrum.secondPeaks.peaks.size(), 75u);
  const auto d = Draw(spectrum, {0, 0, 900, 400});
  const PlotPane& p = d->state.screen();
  ASSERT_FALSE(p.box.IsEmpty());
  EXPECT_GE(p.box.left, p.client.left);
  EXPECT_LT(p.box.right, p.client.right);
  EXPECT_LT(p.frame.top, p.box.top);

  // The base peak's stick reaches the top of the box at its m/z.
  const auto base = std::max_element(spectrum.secondPeaks.peaks.begin(), spectrum.secondPeaks.peaks.end(),
                                     [](const DocPeak& a, const DocPeak& b) { return a.abundance < b.abundance; });
  // Unzooming sets the top of the abundance axis to the spectrum's maximum, which is why the
  // tallest stick must span the box from top to bottom. The comparison is exact, including the
  // direction from top to bottom.
  const int x = MzToX(base->mz, d->state, kScreenPane);
  const auto lines = d->canvas.OpsOf(RecordedOp::kLine);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const RecordedOp& op) {
    return op.points[0] == canvas::Point{x, p.box.top} && op.points[1] == canvas::Point{x, p.box.bottom};
  }));

  // The labels on the peaks: the base peak's m/z among them, none overlapping another.
  const auto labels = TextsInside(*d, p.frameNoBand);
  // The cast cuts the decimals off instead of rounding, as FormatMzLabel does without decimals,
  // where 91.7 reads "91".
  const std::string baseText = std::to_string(static_cast<int>(base->mz));
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const RecordedOp& op) { return op.text == baseText; }));
  // Keeps the pairwise check below from passing merely because there are hardly any labels to
  // compare.
  EXPECT_GT(labels.size(), 3u);
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(Meets(labels[i].box, labels[j].box)) << labels[i].text << " / " << labels[j].text;

  // Texts of the pane: the title, the axis name, m/z ticks and the abundance labels.
  const auto texts = d->canvas.Texts();
  for (const char* text : {"1-NITROPYRENE", "m/z:", "100", "50"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  const auto ticks = TextsInside(*d, p.xLabelBand);
  EXPECT_GE(ticks.size(), 4u);
}

TEST(SpectrumDrawing, MarksSelectedPeaksInTheirSlotColour) {
  const DocSpectrum spectrum = Peaks({{50, 300}, {77, 999}, {105, 400}});
  PeakSelectionModel selection;
  selection.ClickPeak(105);
  const auto d = Draw(spectrum, {0, 0, 600, 300}, &selection);
  const canvas::Color colour = selection.slot(1).colour;
  const int x = MzToX(105, d->state, kScreenPane);
  const auto lines = d->canvas.OpsOf(RecordedOp::kLine);
  // Counts lines in the slot's colour whose horizontal extent covers the peak's x. A vertical
  // stick has x at both ends, while a row of the triangle must run from left to right across it.
  const auto marked = std::count_if(lines.begin(), lines.end(), [&](const RecordedOp& op) {
    return op.pen.color == colour && op.points[0].x <= x && op.points[1].x >= x;
  });
  EXPECT_GE(marked, 3);  // the stick again and the rows of the triangle below the axis
}

TEST(SpectrumDrawing, IsotopeMarksStandAtTheirExpectedHeights) {
  // 2-hexanone's molecular ion: the marks at 100 and 101 lie within the plot, a mark far
  // above the tallest peak is drawn red at the top, one outside the window not at all.
  const DocSpectrum spectrum = Peaks({{43, 999}, {58, 537}, {100, 142}, {101, 12}});
  const std::vector<PeakPoint> marks = {{100, 142}, {101, 9.5}, {102, 5000}, {400, 50}};
  const auto d = Draw(spectrum, {0, 0, 600, 400}, nullptr, false, 30, 110, &marks);
  const auto lines = d->canvas.OpsOf(RecordedOp::kLine);
  // Collects the rows of one mark: horizontal lines in exactly this colour from x - 2 to x + 3,
  // listed by their y in recorded order. An empty result means no such mark was drawn.
  const auto barsAt = [&](double mz, canvas::Color colour) {
    std::vector<int> rows;
    const int x = MzToX(mz, d->state, kScreenPane);
    for (const RecordedOp& op : lines)
      if (op.pen.color == colour && op.points[0].y == op.points[1].y && op.points[0].x == x - 2 &&
          op.points[1].x == x + 3)
        rows.push_back(op.points[0].y);
    return rows;
  };
  constexpr canvas::Color kYellow = canvas::Rgb(255, 255, 0), kRed = canvas::Rgb(255, 0, 0);
  const int y101 = AbundanceToY(9.5, d->state, kScreenPane);
  // A mark is two rows thick and starts one pixel below the y of its abundance.
  EXPECT_EQ(barsAt(101, kYellow), (std::vector<int>{y101 + 1, y101 + 2}));
  const int y100 = AbundanceToY(142, d->state, kScreenPane);
  EXPECT_EQ(barsAt(100, kYellow), (std::vector<int>{y100 + 1, y100 + 2}));
  // An abundance of 5000 lies far above the axis maximum of 999, so this mark is held at the top
  // of the stick area instead of at its computed height.
  const int top = d->state.screen().sticks.top;
  EXPECT_EQ(barsAt(102, kRed), (std::vector<int>{top + 1, top + 2}));
  EXPECT_TRUE(barsAt(102, kYellow).empty());
  // The same view without marks gives the base count of lines. If the mark at 400 were drawn too,
  // the difference would be 8 instead of 6.
  const auto none = Draw(spectrum, {0, 0, 600, 400}, nullptr, false, 30, 110);
  EXPECT_EQ(none->canvas.OpsOf(RecordedOp::kLine).size() + 6, lines.size()) << "three marks of two rows each";
}

TEST(SpectrumDrawing, LogScaleShowsDecades) {
  const DocSpectrum spectrum = Peaks({{50, 1}, {60, 10}, {77, 999}, {105, 100}});
  const auto d = Draw(spectrum, {0, 0, 600, 400}, nullptr, true);
  const auto texts = d->canvas.Texts();
  for (const char* text : {"Log   ", "100", "10"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  // The nearest neighbours, 50 and 60, are 10 units apart, so no peak may be flagged as close.
  EXPECT_TRUE(std::none_of(d->window.closePeaks.begin(), d->window.closePeaks.end(), [](bool b) { return b; }));
}

TEST(SpectrumDrawing, LogScaleWithinOneDecadeLabelsMultiplesApart) {
  // Zoomed onto the top tenth of the abundances, the decade 100 is the only decade and
  // no multiple of 10 below it is on show: whole percents fill the axis instead.
  const DocSpectrum spectrum = Peaks({{50, 400}, {60, 550}, {77, 999}, {105, 950}});
  // This first drawing only prepares the state, because Draw takes no abundance window. With a
  // maximum of 999, 90 % is 899.1 and falls just below the low end of 900 set next, which leaves
  // 100 % as the only multiple of 10 in view.
  const auto d = Draw(spectrum, {0, 0, 600, 600}, nullptr, true);
  d->state.abundanceLow = 900;
  d->state.abundanceHigh = 999;
  // Without this the labels of the first drawing would be counted along with those of the zoomed
  // one.
  d->canvas.Clear();
  SpectrumScene scene;
  scene.peaks = &spectrum.secondPeaks.peaks;
  scene.maxAbundance = spectrum.maxAbundance;
  DrawSpectrumPane(d->canvas, d->state, kScreenPane, scene);
  const PlotPane& p = d->state.screen();
  std::vector<RecordedOp> labels;
  // Picks the abundance labels by position: wholly left of the plot box and level with it. The
  // range reaches one text height higher so that a label at the top edge still counts.
  for (const RecordedOp& op : d->canvas.OpsOf(RecordedOp::kText))
    if (op.box.right <= p.box.left && op.box.bottom > p.box.top - p.metrics.height && op.box.top < p.box.bottom)
      labels.push_back(op);
  std::vector<std::string> texts;
  for (const RecordedOp& op : labels) texts.push_back(op.text);
  EXPECT_GE(labels.size(), 3u) << ::testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "100"), texts.end());
  // All these labels stand left of the box, so their vertical distance decides whether they
  // collide; one pixel less than the text height is tolerated.
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_GE(std::abs(labels[i].box.top - labels[j].box.top), p.metrics.height - 1)
          << labels[i].text << " / " << labels[j].text;
}

TEST(SpectrumDrawing, TitleThatDoesNotFitEndsInDots) {
  RecordingCanvas c;
  c.SetFont({"Liberation Sans", 16});  // 8 pixels a character
  // Ten characters take exactly 80 pixels, so an exact fit is accepted and the line break at the
  // end must not count towards the width.
  EXPECT_EQ(FitTitle(c, "ABCDEFGHIJ\n", 80), "ABCDEFGHIJ");
  // "AB... " is six characters or 48 pixels; a third letter would make 56 and exceed 50.
  EXPECT_EQ(FitTitle(c, "ABCDEFGHIJ", 50), "AB... ");
  // The dots and their space alone need 32 pixels, so nothing is shown at all.
  EXPECT_EQ(FitTitle(c, "ABCDEFGHIJ", 20), "");
}

TEST(SpectrumDrawing, DegenerateViewsDrawTheirFrameAndNeverFault) {
  // A low of -1 keeps the unzoomed window, as in Draw; the other rows force a window that is
  // empty, tiny or beyond the peaks.
  struct Case {
    const char* what;
    DocSpectrum spectrum;
    canvas::Rect client;
    double low, high;
  } cases[] = {
      {"empty spectrum", Peaks({}), {0, 0, 600, 300}, -1, -1},
      {"one peak", Peaks({{128, 999}}), {0, 0, 600, 300}, -1, -1},
      {"zoom narrower than one peak", Peaks({{127, 50}, {128, 999}}), {0, 0, 600, 300}, 128, 128},
      {"window of a thousandth", Peaks({{127, 50}, {128, 999}}), {0, 0, 600, 300}, 127.9995, 128.0005},
      {"window without peaks", Peaks({{127, 50}, {128, 999}}), {0, 0, 600, 300}, 300, 400},
      {"pane smaller than its texts", Peaks({{128, 999}}), {0, 0, 12, 9}, -1, -1},
      {"pane of no size", Peaks({{128, 999}}), {0, 0, 0, 0}, -1, -1},
  };
  for (const Case& c : cases) {
    const auto d = Draw(c.spectrum, c.client, nullptr, false, c.low, c.high);
    for (const RecordedOp& op : d->canvas.ops())
      for (const canvas::Point& pt : op.points) {
        // The panes are at most 600 pixels wide, so a coordinate of this size would point to a
        // division by a zero or tiny span.
        EXPECT_LT(std::abs(pt.x), 100000) << c.what;
        EXPECT_LT(std::abs(pt.y), 100000) << c.what;
      }
    const auto fills = d->canvas.OpsOf(RecordedOp::kFill);
    // Must be an assertion that stops the test, because front() on an empty list is undefined. The
    // first fill has to cover the whole client area, even one of no size.
    ASSERT_FALSE(fills.empty()) << c.what;
    EXPECT_EQ(fills.front().box, c.client) << c.what;
    // The -1 that PixelToMz gives for a degenerate box is acceptable here; only a result that is
    // not a number fails.
    EXPECT_FALSE(std::isnan(PixelToMz(c.client.right / 2, d->state))) << c.what;
    EXPECT_FALSE(std::isnan(PixelToAbundance(d->state, c.client.bottom / 2))) << c.what;
  }
  // An empty window still shows its frame, its m/z axis and the abundance range 0 to 100 %.
  const auto empty = Draw(Peaks({}), {0, 0, 600, 300});
  const auto texts = empty->canvas.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "100"), texts.end());
  EXPECT_FALSE(empty->canvas.OpsOf(RecordedOp::kRectangle).empty());
  // Ticks are possible without peaks because UnzoomSpectrum gives even an empty spectrum a window
  // of positive width.
  EXPECT_GE(TextsInside(*empty, empty->state.screen().xLabelBand).size(), 2u);
}

}  // namespace
}  // namespace brenzik
