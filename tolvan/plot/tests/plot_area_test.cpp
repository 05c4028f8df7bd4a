// The plot frame and its axes on the recording canvas: a 16-pixel font gives ascent 13,
// descent 3 and 8-pixel characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/canvas/recording_canvas.h"
#include "tolvan/plot/plot_area.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

RecordingCanvas CanvasWithFont(int pixelHeight, bool printer = false) {
  RecordingCanvas c(printer);
  canvas::FontSpec font;
  font.pixelHeight = pixelHeight;
  c.SetFont(font);
  return c;
}

// A plot area whose inner rectangle is exactly `width` pixels wide.
PlotArea AreaWithInnerWidth(RecordingCanvas& c, int width) {
  PlotArea probe(false, c, Rect{0, 0, 1000, 400}, false);
  const int extra = 1000 - probe.GetInnerRect().Width();
  return PlotArea(false, c, Rect{0, 0, width + extra, 400}, false);
}

struct Tick {
  std::string text;
  int x;
};

// The numbers drawn below the frame with the x of their centre.
std::vector<Tick> MzNumbers(const RecordingCanvas& c, const PlotArea& area) {
  std::vector<Tick> out;
  for (const auto& op : c.OpsOf(RecordedOp::kText)) {
    if (op.box.top == area.frame.bottom + area.majorTick) out.push_back({op.text, (op.box.left + op.box.right) / 2});
  }
  return out;
}

int TickLines(const RecordingCanvas& c, const PlotArea& area, int length) {
  int n = 0;
  for (const auto& op : c.OpsOf(RecordedOp::kLine)) {
    if (op.points[0].y == area.frame.bottom && op.points[1].y == area.frame.bottom + length &&
        op.points[0].x == op.points[1].x) {
      ++n;
    }
  }
  return n;
}

TEST(PlotArea, MetricsAndMarginsComeFromTheFont) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area(true, c, Rect{0, 0, 600, 400}, false);
  EXPECT_EQ(area.lineHeight, 16);
  EXPECT_EQ(area.minorTick, 3);
  EXPECT_EQ(area.majorTick, 6);
  EXPECT_EQ(area.charWidth, 8);
  EXPECT_EQ(area.numberWidth, 32);
  EXPECT_EQ(area.horizontalInset, 48 / 2 + 2);  // "0000.0" with label room
  // bottom up by major + border + line; left right by number width + major; top down by
  // border + half a line.
  EXPECT_EQ(area.frame, (Rect{38, 10, 600, 400 - 24}));
  EXPECT_EQ(area.smallFont.pixelHeight, 13);
  EXPECT_EQ(area.mediumFont.pixelHeight, 12);
  EXPECT_EQ(area.smallAscent, 11);
  // The current font is left as it was.
  EXPECT_EQ(c.GetFont().pixelHeight, 16);

  const Rect inner = area.GetInnerRect();
  EXPECT_EQ(inner, (Rect{38 + 26, 10 + 22, 600 - 26, 376}));

  const PlotArea halves(false, c, Rect{0, 0, 600, 400}, true);
  EXPECT_EQ(halves.horizontalInset, 32 / 2 + 2);
  EXPECT_EQ(halves.GetInnerRect().bottom, 376 - 16);
  EXPECT_EQ(halves.Midline(), (halves.GetInnerRect().top + halves.GetInnerRect().bottom) / 2);

  RecordingCanvas printer = CanvasWithFont(16, true);
  const PlotArea printed(true, printer, Rect{0, 0, 600, 400}, false);
  EXPECT_EQ(printed.frame.top, 18);  // another half line on a printer
}

TEST(PlotArea, TooSmallRectanglesKeepTheirOrderAndAreNotLargeEnough) {
  RecordingCanvas c = CanvasWithFont(16);
  for (const Rect rect : {Rect{0, 0, 10, 10}, Rect{0, 0, 0, 0}, Rect{100, 100, 90, 50}, Rect{0, 0, 140, 400}}) {
    const PlotArea area(true, c, rect, true);
    EXPECT_GE(area.frame.right, area.frame.left);
    EXPECT_GE(area.frame.bottom, area.frame.top);
    const Rect inner = area.GetInnerRect();
    EXPECT_GE(inner.right, inner.left);
    EXPECT_GE(inner.bottom, inner.top);
    EXPECT_FALSE(area.IsLargeEnough());
  }
  // Just large enough: more than one line high and ten characters wide.
  const PlotArea probe(false, c, Rect{0, 0, 1000, 1000}, false);
  const int dx = 1000 - probe.GetInnerRect().Width();
  const int dy = 1000 - probe.GetInnerRect().Height();
  EXPECT_TRUE(PlotArea(false, c, Rect{0, 0, 81 + dx, 17 + dy}, false).IsLargeEnough());
  EXPECT_FALSE(PlotArea(false, c, Rect{0, 0, 80 + dx, 17 + dy}, false).IsLargeEnough());
  EXPECT_FALSE(PlotArea(false, c, Rect{0, 0, 81 + dx, 16 + dy}, false).IsLargeEnough());
}

TEST(PlotArea, MzAxisStepsOfWholeUnits) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area = AreaWithInnerWidth(c, 500);
  c.Clear();
  area.DrawMzAxis(1, 50, 550);  // v = 9 * 8 * 500 / 500 = 72: step 70, five divisions
  const auto numbers = MzNumbers(c, area);
  std::vector<std::string> texts;
  for (const auto& t : numbers) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"70", "140", "210", "280", "350", "420", "490"}));
  const Rect inner = area.GetInnerRect();
  EXPECT_EQ(numbers[0].x, inner.left + (70 - 50) * 500 / 500);
  EXPECT_EQ(TickLines(c, area, area.majorTick), 7);
  EXPECT_EQ(TickLines(c, area, area.minorTick), 6 * 4);  // four between each pair, none after 490
}

TEST(PlotArea, MzAxisWithADivisorShowsDecimals) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area = AreaWithInnerWidth(c, 500);
  c.Clear();
  area.DrawMzAxis(10, 123.4, 125.0);  // v = 72 * 16 / 500 = 2.304: step 2 tenths, two divisions
  std::vector<std::string> texts;
  for (const auto& t : MzNumbers(c, area)) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"123.4", "123.6", "123.8", "124.0", "124.2", "124.4", "124.6", "124.8",
                                             "125.0"}));
  EXPECT_EQ(TickLines(c, area, area.minorTick), 8);
}

TEST(PlotArea, MzAxisStepTable) {
  struct Case {
    double low, high;
    int divisor;
    std::string first, second;
  };
  // v = 72 * (e - s) / 500 on a 500-pixel axis.
  const Case cases[] = {
      {100, 160, 1, "100", "110"},     // v = 8.64: step 10
      {100, 130, 1, "100", "105"},     // v = 4.32: step 5
      {100, 110, 1, "100", "102"},     // v = 1.44: step 2
      {100, 103, 1, "100", "101"},     // v = 0.432: step 1
      {0, 1000, 1, "0", "140"},        // v = 144: step 140
      {-60, 10, 1, "-60", "-50"},      // a neutral-loss window: v = 10.08, step 10
  };
  for (const auto& k : cases) {
    RecordingCanvas c = CanvasWithFont(16);
    const PlotArea area = AreaWithInnerWidth(c, 500);
    c.Clear();
    area.DrawMzAxis(k.divisor, k.low, k.high);
    const auto numbers = MzNumbers(c, area);
    ASSERT_GE(numbers.size(), 2u) << k.low << ".." << k.high;
    EXPECT_EQ(numbers[0].text, k.first) << k.low << ".." << k.high;
    EXPECT_EQ(numbers[1].text, k.second) << k.low << ".." << k.high;
  }
}

TEST(PlotArea, MzAxisDegenerateWindowsDrawOneNumberAndEnd) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area = AreaWithInnerWidth(c, 500);
  for (const auto& [low, high, divisor] : {std::tuple{100.0, 100.0, 1}, std::tuple{200.0, 100.0, 1},
                                           std::tuple{100.0, 100.0, 0}, std::tuple{100.0, 100.0, -10}}) {
    c.Clear();
    area.DrawMzAxis(divisor, low, high);
    const auto numbers = MzNumbers(c, area);
    ASSERT_EQ(numbers.size(), 1u) << low << ".." << high << " / " << divisor;
    EXPECT_EQ(numbers[0].x, area.GetInnerRect().left);
  }
  // Nothing on an axis without width.
  const PlotArea narrow(false, c, Rect{0, 0, 40, 400}, false);
  c.Clear();
  narrow.DrawMzAxis(1, 50, 550);
  EXPECT_TRUE(c.ops().empty());
}

// The labelled numbers of the intensity axis, top to bottom.
std::vector<std::string> IntensityNumbers(const RecordingCanvas& c) {
  std::vector<std::pair<int, std::string>> found;
  for (const auto& op : c.OpsOf(RecordedOp::kText)) found.emplace_back(op.box.top, op.text);
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (const auto& [y, text] : found) out.push_back(text);
  return out;
}

TEST(PlotArea, IntensityScalesAndHalves) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area(false, c, Rect{0, 0, 600, 400}, false);
  c.Clear();
  area.DrawIntensityAxis(0, 100, 0, 100);
  EXPECT_EQ(IntensityNumbers(c), (std::vector<std::string>{"100", "50", "0"}));
  EXPECT_EQ(c.OpsOf(RecordedOp::kLine).size(), 5u);  // 3 major, 2 minor ticks

  const PlotArea halves(false, c, Rect{0, 0, 600, 400}, true);
  c.Clear();
  halves.DrawIntensityAxis(0, 100, 0, 100);
  // Upper half 0, 50, 100 upwards from the midline; lower half 50 and 100 below it.
  EXPECT_EQ(IntensityNumbers(c), (std::vector<std::string>{"100", "50", "0", "50", "100"}));
  const auto lines = c.OpsOf(RecordedOp::kLine);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].points[0], (canvas::Point{halves.frame.right, halves.Midline()}));
  EXPECT_EQ(lines[0].points[1], (canvas::Point{halves.frame.left, halves.Midline()}));
}

TEST(PlotArea, IntensityHalfWithTwoLinesGetsThreeTicks) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area(false, c, Rect{0, 0, 600, 400}, false);
  c.Clear();
  area.DrawIntensityHalf(100, 100, 100 + 2 * 16, 0, true);
  EXPECT_EQ(IntensityNumbers(c), (std::vector<std::string>{"100", "0"}));
  EXPECT_EQ(c.OpsOf(RecordedOp::kLine).size(), 3u);
  // Less than two lines, an empty or reversed scale, or steps under one draw nothing.
  for (const auto& [high, top, bottom, low] : {std::tuple{100, 100, 131, 0}, std::tuple{0, 0, 300, 0},
                                               std::tuple{0, 0, 300, 100}, std::tuple{1, 0, 300, 0}}) {
    c.Clear();
    area.DrawIntensityHalf(high, top, bottom, low, true);
    EXPECT_TRUE(c.ops().empty()) << high << " " << top << " " << bottom << " " << low;
  }
}

TEST(PlotArea, ArrowsAndPrecursorMark) {
  RecordingCanvas c = CanvasWithFont(16);
  const PlotArea area(false, c, Rect{0, 0, 600, 400}, false);
  c.Clear();
  const canvas::Pen pen{canvas::Rgb(255, 0, 0), 1};
  const canvas::Brush brush{canvas::Rgb(255, 0, 0)};
  area.DrawRightArrow(&pen, &brush);
  area.DrawLeftArrow();
  area.DrawPrecursorMark(300);
  const auto polygons = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(polygons.size(), 3u);
  const int f = area.frame.bottom;
  EXPECT_EQ(polygons[0].points, (std::vector<canvas::Point>{{598, f}, {592, f - 6}, {592, f + 6}}));
  EXPECT_EQ(polygons[0].brush.color, canvas::Rgb(255, 0, 0));
  EXPECT_EQ(polygons[1].points,
            (std::vector<canvas::Point>{{area.frame.left, f}, {area.frame.left + 6, f - 6}, {area.frame.left + 6, f + 6}}));
  EXPECT_EQ(polygons[1].brush, canvas::Brush{});  // the canvas's own, restored after the red arrow
  EXPECT_EQ(polygons[2].points, (std::vector<canvas::Point>{{300, f}, {294, f + 6}, {306, f + 6}}));
}

}  // namespace
}  // namespace tolvan
