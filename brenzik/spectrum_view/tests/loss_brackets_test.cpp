// The loss brackets: rows laid out so that losses never overlap on one row, one chained
// row per parent with the loss from the parent on every segment, labels left out where
// they do not fit, black on the page, and the bracket under a point.
#include <gtest/gtest.h>

#include <algorithm>

#include "brenzik/spectrum_view/loss_brackets.h"
#include "brenzik/spectrum_view/tests/overlay_test_support.h"

namespace brenzik {
namespace {

using canvas::RecordedOp;
using overlay_test::Peaks;
using overlay_test::Plot;

// Links each pair in the order given. The pairs must be distinct, since linking a linked pair
// again unlinks it and returns something other than kLinked. A failed ASSERT_EQ leaves only this
// helper, not the calling test.
void Link(PeakSelectionModel& m, std::initializer_list<std::pair<double, double>> pairs) {
  for (const auto& [parent, fragment] : pairs) ASSERT_EQ(m.LinkPeaks(parent, fragment), PeakSelectionModel::kLinked);
}

// Gives -1 for a parent the layout does not hold, which matches no expected row because those
// start at 1.
int RowOf(const BracketLayout& layout, double parent) {
  for (const BracketParent& p : layout.parents)
    if (p.mz == parent) return p.row;
  return -1;
}

TEST(LossBrackets, RowsKeepLossesApartAndPreferHeavyChains) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> links;
    std::vector<std::pair<double, int>> rows;  // parent, row
    // One more than the highest row in use: losses on rows 1 and 2 give 3, and no losses at all
    // give 1.
    int rowCount;
  };
  const Case cases[] = {
      {"three disjoint losses share the lowest row", {{50, 41}, {80, 60}, {120, 100}}, {{50, 1}, {80, 1}, {120, 1}}, 2},
      // Equal weights: the shorter loss stays nearer the spectrum, the one around it above.
      {"a loss around another goes a row higher", {{120, 41}, {80, 60}}, {{80, 1}, {120, 2}}, 3},
      // 120 with two fragments weighs 3 and fits with neither other loss; 100->90 and 80->70
      // together weigh 4 and take the lowest row.
      {"the heavier chain takes the row", {{120, 60}, {120, 50}, {100, 90}, {80, 70}}, {{100, 1}, {80, 1}, {120, 2}}, 3},
      {"nothing linked, no rows", {}, {}, 1},
  };
  // A fresh model for each case keeps the slots and links of one case out of the next.
  for (const Case& c : cases) {
    PeakSelectionModel m;
    for (const auto& [parent, fragment] : c.links) ASSERT_EQ(m.LinkPeaks(parent, fragment), 1) << c.name;
    const BracketLayout layout = LayoutBrackets(m);
    EXPECT_EQ(layout.rowCount, c.rowCount) << c.name;
    for (const auto& [parent, row] : c.rows) EXPECT_EQ(RowOf(layout, parent), row) << c.name << " " << parent;
  }
}

// The segments run 100 to 85, 85 to 71 and 71 to 57, yet each label is measured from the parent:
// 100 - 71 = 29 and 100 - 57 = 43, not the 14 that either of the last two segments spans.
TEST(LossBrackets, AParentWithThreeFragmentsDrawsOneChainLabelledFromTheParent) {
  const DocSpectrum spectrum = Peaks({{41, 300}, {57, 400}, {71, 500}, {85, 600}, {100, 999}});
  PeakSelectionModel m;
  Link(m, {{100, 85}, {100, 71}, {100, 57}});
  Plot plot;
  // Draw lays out the rows before it draws the spectrum, then clears the canvas, so the counts
  // below see only what DrawBrackets records.
  plot.Draw(spectrum, &m, {0, 0, 900, 400}, kScreenPane, 30, 110);
  ASSERT_EQ(plot.state.rowCount, 2);
  DrawBrackets(plot.canvas, plot.state, kScreenPane, plot.brackets, m, {0, false, {}});
  EXPECT_EQ(plot.canvas.Texts(), (std::vector<std::string>{"15", "29", "43"}));

  // The labels sit on row 1, between their two m/z, on the end fragment's slot colour.
  const int y = BracketRowY(plot.state, kScreenPane, 1);
  const auto texts = plot.canvas.OpsOf(RecordedOp::kText);
  const auto fills = plot.canvas.OpsOf(RecordedOp::kFill);
  ASSERT_EQ(fills.size(), 3u);
  // Segment i runs from starts[i] down to ends[i], and each segment starts where the one before it
  // ended. As m/z grows to the right, the end is the left limit of the label and the start its
  // right limit.
  const double ends[] = {85, 71, 57}, starts[] = {100, 85, 71};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_LE(texts[i].box.top, y);
    EXPECT_GE(texts[i].box.bottom, y);
    EXPECT_GT(texts[i].box.left, MzToX(ends[i], plot.state, kScreenPane));
    EXPECT_LT(texts[i].box.right, MzToX(starts[i], plot.state, kScreenPane));
    EXPECT_EQ(fills[i].color, m.SlotColourOfMz(ends[i], 0));
    // XOR with white inverts the background colour, so text on blue (0, 0, 255) would be yellow
    // (255, 255, 0).
    EXPECT_EQ(texts[i].color, m.SlotColourOfMz(ends[i], 0) ^ canvas::kWhite);
  }
  // The parent's tick once, at the chain's start, and one tick for every fragment.
  const auto lines = plot.canvas.OpsOf(RecordedOp::kLine);
  // Counts the lines that stand on the column of this m/z. Comparing the y values leaves out a
  // line of no length, and the horizontal parts of the chain fail the test on x. At 85 and 71 two
  // segments meet, so a count of 1 also shows that the shared tick is not drawn twice.
  const auto verticalAt = [&](double mz) {
    const int x = MzToX(mz, plot.state, kScreenPane);
    return std::count_if(lines.begin(), lines.end(), [&](const RecordedOp& op) {
      return op.points[0].x == x && op.points[1].x == x && op.points[0].y != op.points[1].y;
    });
  };
  for (const double mz : {100.0, 85.0, 71.0, 57.0}) EXPECT_EQ(verticalAt(mz), 1) << mz;
}

TEST(LossBrackets, ALabelWiderThanItsSegmentIsLeftOutAndTheLineRunsThrough) {
  const DocSpectrum spectrum = Peaks({{41, 300}, {99, 400}, {100, 999}});
  PeakSelectionModel m;
  Link(m, {{100, 99}});
  Plot plot;
  // The window of 0 to 110 over 600 pixels leaves one m/z unit at most about 5.5 pixels, too
  // narrow for the label "1".
  plot.Draw(spectrum, &m, {0, 0, 600, 400}, kScreenPane, 0, 110);
  DrawBrackets(plot.canvas, plot.state, kScreenPane, plot.brackets, m, {0, false, {}});
  EXPECT_TRUE(plot.canvas.Texts().empty());
  const int y = BracketRowY(plot.state, kScreenPane, 1);
  const int x1 = MzToX(100, plot.state, kScreenPane), x2 = MzToX(99, plot.state, kScreenPane);
  const auto lines = plot.canvas.OpsOf(RecordedOp::kLine);
  // One unbroken line from parent to fragment is expected. The end points are compared in that
  // order, so a line drawn from left to right would not match.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const RecordedOp& op) {
    return op.points[0] == canvas::Point{x1, y} && op.points[1] == canvas::Point{x2, y};
  }));
}

TEST(LossBrackets, OnABlackAndWhitePageEverythingIsBlackOnWhite) {
  const DocSpectrum spectrum = Peaks({{41, 300}, {57, 400}, {100, 999}});
  PeakSelectionModel m;
  // 57 is the fragment of one loss and the parent of the other, which gives two labels, for 100 -
  // 57 and 57 - 41.
  Link(m, {{100, 57}, {57, 41}});
  Plot plot(true);
  // On the printer pane Draw also copies the page's pane to the screen pane, because MzToX reads
  // the screen box.
  plot.Draw(spectrum, &m, {0, 0, 1200, 800}, kPrinterPane, 30, 110);
  DrawBrackets(plot.canvas, plot.state, kPrinterPane, plot.brackets, m, {0, true, {100, 57, true}});
  EXPECT_EQ(plot.canvas.Texts().size(), 2u);
  for (const RecordedOp& op : plot.canvas.ops()) {
    EXPECT_NE(op.kind, RecordedOp::kFill) << "no coloured label backgrounds on paper";
    if (op.kind == RecordedOp::kLine) {
      EXPECT_EQ(op.pen.color, canvas::kBlack);
    }
    if (op.kind == RecordedOp::kText) {
      EXPECT_EQ(op.color, canvas::kBlack);
    }
  }
}

TEST(LossBrackets, TheCurrentLossIsFramedAndFoundUnderThePointer) {
  const DocSpectrum spectrum = Peaks({{41, 300}, {57, 400}, {71, 500}, {100, 999}});
  PeakSelectionModel m;
  Link(m, {{100, 71}, {100, 57}});
  Plot plot;
  plot.Draw(spectrum, &m, {0, 0, 900, 400}, kScreenPane, 30, 110);
  const int y = BracketRowY(plot.state, kScreenPane, 1);
  // Halfway along the second segment of the chain. The pair found there is (100, 57) and not (71,
  // 57), because a segment stands for the loss from the parent to its own end.
  const int between = (MzToX(71, plot.state, kScreenPane) + MzToX(57, plot.state, kScreenPane)) / 2;
  const auto pair = BracketAt(plot.state, plot.brackets, between, y);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(*pair, std::make_pair(100.0, 57.0));
  // The first point is in the segment's column but far from its row; the second is on the row but
  // beyond the chain's start at 100. Both coordinates must fit.
  EXPECT_FALSE(BracketAt(plot.state, plot.brackets, between, plot.state.screen().box.bottom - 5));
  EXPECT_FALSE(BracketAt(plot.state, plot.brackets, MzToX(105, plot.state, kScreenPane), y)) << "right of the parent";

  DrawBrackets(plot.canvas, plot.state, kScreenPane, plot.brackets, m, {0, false, {100, 57, true}});
  const auto frames = plot.canvas.OpsOf(RecordedOp::kRectangle);
  ASSERT_EQ(frames.size(), 2u);  // inner black, outer white
  EXPECT_EQ(frames[0].pen.color, canvas::kBlack);
  EXPECT_EQ(frames[1].pen.color, canvas::kWhite);
  const auto texts = plot.canvas.OpsOf(RecordedOp::kText);
  // 43 is the label of the framed loss, 100 - 57. The frame must reach past the text on both
  // sides.
  const auto framed = std::find_if(texts.begin(), texts.end(), [](const RecordedOp& op) { return op.text == "43"; });
  ASSERT_NE(framed, texts.end());
  EXPECT_LT(frames[0].box.left, framed->box.left);
  EXPECT_GT(frames[0].box.right, framed->box.right);
}

}  // namespace
}  // namespace brenzik
