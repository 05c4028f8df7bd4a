// Painting compound information lines: how many fit, lowered formula digits and peak-table
// rows in right-aligned columns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/canvas/recording_canvas.h"
#include "tolvan/plot/text_line_painter.h"
#include "tolvan/plot/tests/canvas16.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

TEST(PaintTextLines, CountsTheLinesThatFit) {
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back("line " + std::to_string(i));
  RecordingCanvas c = Canvas16();
  EXPECT_EQ(PaintTextLines(Rect{0, 0, 400, 3 * 19}, c, 0, 0, 0, lines, 8), 2);
  EXPECT_EQ(c.Texts(), (std::vector<std::string>{"line 8", "line 9"}));
  EXPECT_EQ(c.OpsOf(RecordedOp::kText)[1].box.top, 19);
  c.Clear();
  EXPECT_EQ(PaintTextLines(Rect{0, 0, 400, 3 * 19}, c, 0, 0, 0, lines, 0), 3);
  // -1 and 10, one past the last line, are out of range and paint nothing, just like an empty list
  // or a rectangle lower than one line.
  for (const int first : {-1, 10}) EXPECT_EQ(PaintTextLines(Rect{0, 0, 400, 400}, c, 0, 0, 0, lines, first), 0);
  EXPECT_EQ(PaintTextLines(Rect{0, 0, 400, 400}, c, 0, 0, 0, {}, 0), 0);
  EXPECT_EQ(PaintTextLines(Rect{0, 0, 400, 10}, c, 0, 0, 0, lines, 0), 0);
}

TEST(PaintTextLines, FormulaDigitsAreLowered) {
  RecordingCanvas c = Canvas16();
  // The form feed marks where the formula begins and is neither painted nor given width. The five
  // texts are the caption, C, 6, H and 6, at 8 pixels a character: C starts after 9 characters at
  // 82, the last 6 after 12 at 106.
  EXPECT_EQ(PaintTextLines(Rect{10, 20, 400, 400}, c, 0, 0, 0, {"Formula: \fC6H6"}, 0), 1);
  const auto texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].text, "Formula: ");
  EXPECT_EQ(texts[1].text, "C");
  EXPECT_EQ(texts[1].box.left, 10 + 9 * 8);
  EXPECT_EQ(texts[1].box.top, 20);
  EXPECT_EQ(texts[2].text, "6");
  EXPECT_EQ(texts[2].box.top, 23);  // lowered by the descent
  EXPECT_EQ(texts[3].box.top, 20);
  EXPECT_EQ(texts[4].box.top, 23);
  EXPECT_EQ(texts[4].box.left, 10 + 12 * 8);
}

TEST(PaintTextLines, PeakTableRowsInColumns) {
  RecordingCanvas c = Canvas16();
  const std::string row = "\r\t41\t120 |\t91\t999 |\t92\t6";
  // The three numbers are the m/z column, the intensity column and the pitch of a cell. Right
  // edges fall at 40, 40 + 48 = 88 and 120; the third cell starts at 240, which puts its intensity
  // at 328.
  EXPECT_EQ(PaintTextLines(Rect{0, 0, 600, 400}, c, 40, 48, 120, {row}, 0), 1);
  const auto texts = c.OpsOf(RecordedOp::kText);
  std::vector<std::string> got;
  for (const auto& t : texts) got.push_back(t.text);
  EXPECT_EQ(got, (std::vector<std::string>{"41", "120", " |", "91", "999", " |", "92", "6"}));
  EXPECT_EQ(texts[0].box.right, 40);        // right-aligned in the m/z column
  EXPECT_EQ(texts[1].box.right, 88);        // and in the intensity column
  EXPECT_EQ(texts[2].box.right, 120);       // the separator closes the cell
  EXPECT_EQ(texts[3].box.right, 120 + 40);  // the next cell one pitch on
  EXPECT_EQ(texts[7].box.right, 240 + 88);
  c.Clear();
  // A row without cells still counts as one painted line.
  EXPECT_EQ(PaintTextLines(Rect{0, 0, 600, 400}, c, 40, 48, 120, {"\r\r"}, 0), 1);
  EXPECT_TRUE(c.ops().empty());
}

}  // namespace
}  // namespace tolvan
