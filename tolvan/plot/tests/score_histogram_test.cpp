// The score histogram: bins, trimming, both count scales and the bar under a click, on the
// recording canvas with a 16-pixel font.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/canvas/recording_canvas.h"
#include "tolvan/plot/plot_area.h"
#include "tolvan/plot/score_histogram.h"
#include "tolvan/plot/tests/canvas16.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

// Bins count down from the top score: bin i starts at top - i x width, so bin 0 is the leftmost
// bar and the score axis falls from left to right. The tests build a HistogramData first, hand it
// to the drawing or to the click lookup, and read the recorded fills and texts back. Where
// positions matter, a PlotArea made over the same rectangle and canvas supplies the frame and the
// inner rectangle to compare with.
constexpr int kLibrarySearch = 8;
const Rect kHistogramRect{0, 0, 600, 400};
const canvas::Color kBar = canvas::Rgb(0, 0, 255);
const canvas::Color kSelected = canvas::Rgb(255, 0, 0);

// Numbers drawn left of the count axis, bottom to top; numbers below the score axis, left
// to right.
std::vector<std::string> CountLabels(const RecordingCanvas& c, const PlotArea& area) {
  std::vector<std::pair<int, std::string>> found;
  for (const auto& op : c.OpsOf(RecordedOp::kText)) {
    // The top is negated because y grows downward: the lowest label has the largest top and so
    // sorts first.
    if (op.box.right <= area.frame.left) found.emplace_back(-op.box.top, op.text);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

std::vector<std::string> ScoreLabels(const RecordingCanvas& c, const PlotArea& area) {
  std::vector<std::string> out;
  for (const auto& op : c.OpsOf(RecordedOp::kText)) {
    // Kept in drawing order, unlike the count labels, so numbers drawn in another order would fail
    // the comparison even if the picture looked the same.
    if (op.box.top > area.frame.bottom) out.push_back(op.text);
  }
  return out;
}

TEST(ScoreHistogram, BinsAndTrimming) {
  HistogramData data;
  // The bin is (1000 - score) / 25, rounded down: 990 and 985 give 0, 960 gives 40 / 25 = 1 and
  // 700 gives 300 / 25 = 12. Trimming ends the histogram at the lowest filled bin, hence 13 bins.
  ASSERT_TRUE(BuildScoreHistogram(true, 0, kLibrarySearch, {990, 985, 960, 700}, data, 25, 1000));
  EXPECT_EQ(data.binCount, 13);
  ASSERT_EQ(data.counts.size(), 13u);
  EXPECT_EQ(data.counts[0], 2);
  EXPECT_EQ(data.counts[1], 1);
  EXPECT_EQ(data.counts[12], 1);
  EXPECT_EQ(data.maxCount, 2);
  EXPECT_EQ(data.maxScore, 1000);
  EXPECT_EQ(data.minScore, 600);  // 1000 - 13 x 25 = 675, cut to 600

  // A fixed range of 500 to 800 counts 501..800 in 12 bins.
  ASSERT_TRUE(BuildScoreHistogram(false, 500, 9, {500, 501, 525, 526, 800, 801, 999}, data, 25, 800));
  // (800 - 500) / 25 = 12 bins. The lower limit is exclusive: 500 would fall in bin 12, one past
  // the end, while 501 gives 299 / 25 = 11.
  EXPECT_EQ(data.binCount, 12);
  EXPECT_EQ(data.counts[0], 1);   // 800
  EXPECT_EQ(data.counts[10], 1);  // 526
  EXPECT_EQ(data.counts[11], 2);  // 525 and 501
  EXPECT_EQ(data.minScore, 500);

  // No histogram for other search types, bad widths, reversed ranges or no score in range.
  EXPECT_FALSE(BuildScoreHistogram(true, 0, 5, {990}, data, 25, 1000));
  // In turn: a width of 0, a width above the whole range of 1000, an empty range, a reversed one,
  // scores on both sides of 500 to 800, and no scores at all.
  EXPECT_FALSE(BuildScoreHistogram(true, 0, kLibrarySearch, {990}, data, 0, 1000));
  EXPECT_FALSE(BuildScoreHistogram(true, 0, kLibrarySearch, {990}, data, 1001, 1000));
  EXPECT_FALSE(BuildScoreHistogram(false, 800, kLibrarySearch, {990}, data, 25, 800));
  EXPECT_FALSE(BuildScoreHistogram(false, 800, kLibrarySearch, {990}, data, 25, 500));
  EXPECT_FALSE(BuildScoreHistogram(false, 500, kLibrarySearch, {990, 100}, data, 25, 800));
  EXPECT_FALSE(BuildScoreHistogram(true, 0, kLibrarySearch, {}, data, 25, 1000));
  EXPECT_FALSE(BuildScoreHistogram(false, INT32_MIN, kLibrarySearch, {0}, data, 25, INT32_MAX));  // no huge ranges
  // 1000 - INT32_MIN does not fit an int, so such a score has to be dropped before its bin is
  // computed.
  ASSERT_TRUE(BuildScoreHistogram(true, 0, kLibrarySearch, {INT32_MIN, INT32_MAX, -5, 990}, data, 25, 1000));
  EXPECT_EQ(data.binCount, 1);  // scores outside the range are not counted
  EXPECT_EQ(data.maxCount, 1);
  // The data still holds the bin of the call before; a failed build must empty it, or the old
  // histogram would be drawn.
  EXPECT_FALSE(BuildScoreHistogram(true, 0, kLibrarySearch, {}, data, 25, 1000));
  EXPECT_EQ(data.binCount, 0);
  EXPECT_TRUE(data.counts.empty());
  // Nothing is drawn for it.
  RecordingCanvas c = Canvas16();
  DrawScoreHistogram(kHistogramRect, data, c, 990, 0, kBar, kSelected, false);
  EXPECT_TRUE(c.ops().empty());
}

TEST(ScoreHistogram, LinearCountAxis) {
  struct Case {
    int maxCount;
    std::vector<std::string> labels;
  };
  for (const auto& k : {Case{7, {"0", "7"}}, Case{48, {"0", "20", "40"}}, Case{8, {"0", "4", "8"}},
                        Case{1, {"0", "1"}}}) {
    HistogramData data;
    // Equal scores share bin 0, so the tallest bar is exactly maxCount. The parentheses matter:
    // braces would make a vector of the two numbers.
    ASSERT_TRUE(BuildScoreHistogram(true, 0, kLibrarySearch, std::vector<int>(k.maxCount, 990), data, 25, 1000));
    RecordingCanvas c = Canvas16();
    const PlotArea area(false, c, kHistogramRect, false);
    // Drops whatever making the area recorded, so the labels read back come from the histogram
    // alone.
    c.Clear();
    DrawScoreHistogram(kHistogramRect, data, c, -1, 0, kBar, kSelected, false);
    EXPECT_EQ(CountLabels(c, area), k.labels) << k.maxCount;
  }
}

TEST(ScoreHistogram, LogDecadesAndScoreAxis) {
  HistogramData data;
  std::vector<int> scores(250, 990);
  scores.push_back(700);
  ASSERT_TRUE(BuildScoreHistogram(true, 0, kLibrarySearch, scores, data, 25, 1000));
  RecordingCanvas c = Canvas16();
  const PlotArea area(false, c, kHistogramRect, false);
  c.Clear();
  DrawScoreHistogram(kHistogramRect, data, c, -1, 0, kBar, kSelected, true);
  // 250 lies above 100, so the axis runs on to the next power of ten, 1000: three decades.
  EXPECT_EQ(CountLabels(c, area), (std::vector<std::string>{"1", "10", "100", "1000"}));
  EXPECT_EQ(ScoreLabels(c, area), (std::vector<std::string>{"1000", "900", "800", "700", "600"}));
  // A count of 1 is one label height high; 250 stands log10(250) decades above that.
  const auto bars = c.OpsOf(RecordedOp::kFill);
  // 13 bins but two fills: empty bins draw no bar. The first is bin 0 with 250 scores, the second
  // bin 12 with the single 700.
  ASSERT_EQ(bars.size(), 2u);
  const Rect inner = area.GetInnerRect();
  EXPECT_EQ(bars[1].box.top, inner.bottom - area.lineHeight);
  const double decade = (inner.Height() - area.lineHeight) / 3.0;
  EXPECT_EQ(bars[0].box.top, static_cast<int>(inner.bottom - area.lineHeight - std::log10(250.0) * decade));
  EXPECT_EQ(bars[0].box.bottom, inner.bottom);
}

TEST(ScoreHistogram, HighlightAndClick) {
  HistogramData data;
  ASSERT_TRUE(BuildScoreHistogram(true, 0, kLibrarySearch, {990, 960, 940, 940}, data, 25, 1000));
  // 940 falls in bin 2, so three bins reach down to 925, cut to 900. The axis then spans 100 and
  // each bin takes a quarter of the width.
  ASSERT_EQ(data.minScore, 900);
  RecordingCanvas c = Canvas16();
  DrawScoreHistogram(kHistogramRect, data, c, 960, 0, kBar, kSelected, false);
  auto fills = c.OpsOf(RecordedOp::kFill);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills.back().color, kSelected);  // bin 1, filled last
  const Rect bin1 = fills.back().box;
  // No current hit (a negative score) highlights nothing.
  c.Clear();
  DrawScoreHistogram(kHistogramRect, data, c, -1, 0, kBar, kSelected, false);
  fills = c.OpsOf(RecordedOp::kFill);
  EXPECT_TRUE(std::all_of(fills.begin(), fills.end(), [](const auto& f) { return f.color == kBar; }));

  // Bars are 80% of a bin wide, centred on their bin; bin 2 is the tallest.
  const PlotArea area(false, c, kHistogramRect, false);
  const Rect inner = area.GetInnerRect();
  EXPECT_EQ(bin1.Width(), static_cast<int>(inner.Width() * 0.8 * 25 / 100));
  const int mid1 = (bin1.left + bin1.right) / 2;
  // A click returns the upper score of its bin, here 1000 - 1 x 25, and 0 where it meets no bar.
  EXPECT_EQ(HistogramScoreAtPoint(c, data, kHistogramRect, false, canvas::Point{mid1, bin1.top}), 975);
  // Bin 2 covers 50% to 75% of the width, so 62.5% is its middle.
  const int x2 = inner.left + static_cast<int>(inner.Width() * 62.5 / 100);
  EXPECT_EQ(HistogramScoreAtPoint(c, data, kHistogramRect, false, canvas::Point{x2, inner.top + 5}), 950);
  EXPECT_EQ(HistogramScoreAtPoint(c, data, kHistogramRect, true, canvas::Point{x2, inner.bottom - 2}), 950);
  EXPECT_EQ(HistogramScoreAtPoint(c, data, kHistogramRect, false, canvas::Point{x2, bin1.top - 2}), 950);
  EXPECT_EQ(HistogramScoreAtPoint(c, data, kHistogramRect, false, canvas::Point{mid1, bin1.top - 2}),
            0);  // above the shorter bar
  // The last quarter, 925 down to 900, comes from rounding the axis and has no bin.
  EXPECT_EQ(HistogramScoreAtPoint(c, data, kHistogramRect, false, canvas::Point{inner.right - 2, inner.bottom - 2}), 0);
}

}  // namespace
}  // namespace tolvan
