// The recording canvas: its fixed metrics, text placement by alignment and the state kept
// with each call.

#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"

namespace canvas {
namespace {

TEST(RecordingCanvas, FixedMetrics) {
  RecordingCanvas c;
  FontSpec font;
  font.pixelHeight = 16;
  c.SetFont(font);
  const FontMetrics m = c.Metrics();
  EXPECT_EQ(m.ascent, 13);
  EXPECT_EQ(m.descent, 3);
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.averageWidth, 8);
  // Three characters of 8 pixels each; the height is the font's, whatever the text, so the empty
  // text below is still 16 high.
  EXPECT_EQ(c.TextExtent("m/z"), (Size{24, 16}));
  EXPECT_EQ(c.TextExtent("\xCE\xB1-pinene"), (Size{64, 16}));  // a two-byte letter is one character
  EXPECT_EQ(c.TextExtent(""), (Size{0, 16}));
  // Height 0 is raised to 1, and its half, 0, is raised to 1 again for the width.
  font.pixelHeight = 0;
  c.SetFont(font);
  EXPECT_GE(c.Metrics().averageWidth, 1);  // never a zero width to divide by
}

TEST(RecordingCanvas, TextBoxesByAlignment) {
  RecordingCanvas c;
  FontSpec font;
  font.pixelHeight = 16;
  c.SetFont(font);
  c.SetTextColor(Rgb(1, 2, 3));
  c.DrawText(100, 50, "abcd", HAlign::kLeft, VAlign::kTop);
  c.DrawText(100, 50, "abcd", HAlign::kCenter, VAlign::kBottom);
  c.DrawText(100, 50, "abcd", HAlign::kRight, VAlign::kBaseline);
  // The text is 16 wide, so its left edge is 100 - 16 = 84; centred on y = 10 with height 16, its
  // top is 2.
  c.DrawTextInBox(Rect{0, 0, 100, 20}, "ab", HAlign::kRight, VAlign::kCenter);
  const auto texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].box, (Rect{100, 50, 132, 66}));
  // Left is 100 - 32 / 2 = 84 and top is 50 - 16 = 34.
  EXPECT_EQ(texts[1].box, (Rect{84, 34, 116, 50}));
  // Left is 100 - 32 = 68; the baseline at 50 less the ascent of 13 puts the top at 37.
  EXPECT_EQ(texts[2].box, (Rect{68, 37, 100, 53}));
  EXPECT_EQ(texts[3].box, (Rect{84, 2, 100, 18}));
  EXPECT_EQ(texts[0].color, Rgb(1, 2, 3));
}

TEST(RecordingCanvas, ShapesKeepTheirStateAndTheSaverRestoresIt) {
  RecordingCanvas c;
  {
    // The saver must go out of scope before the checks below: they expect the default pen and
    // brush again, while the records still hold the red pen and green brush.
    CanvasStateSaver saver(c);
    c.SetPen(Pen{Rgb(255, 0, 0), 2});
    c.SetBrush(Brush{Rgb(0, 255, 0)});
    c.DrawLine(Point{1, 2}, Point{3, 4});
    c.DrawPolygon({Point{0, 0}, Point{5, 0}, Point{0, 5}});
    c.FillRect(Rect{0, 0, 5, 5}, Rgb(0, 0, 255));
  }
  EXPECT_EQ(c.GetPen(), Pen{});
  EXPECT_EQ(c.GetBrush(), Brush{});
  // Setting a pen or brush records nothing; only the three drawing calls count.
  ASSERT_EQ(c.ops().size(), 3u);
  EXPECT_EQ(c.ops()[0].pen.width, 2);
  EXPECT_EQ(c.ops()[1].brush.color, Rgb(0, 255, 0));
  EXPECT_EQ(c.ops()[2].color, Rgb(0, 0, 255));
  EXPECT_EQ(RedOf(Rgb(10, 20, 30)), 10);
  EXPECT_EQ(BlueOf(Rgb(10, 20, 30)), 30);
  // Red sits in the lowest byte and blue in the third.
  EXPECT_EQ(Rgb(0x12, 0x34, 0x56), 0x563412u);
}

}  // namespace
}  // namespace canvas
