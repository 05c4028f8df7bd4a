/*
 * Draws captions and shortened names on a recording canvas and compares the recorded text with its
 * measured width. The first test goes through DrawCellCaption, whose return value is the height
 * used, and the second calls FitWithEllipsis directly with an exact width. All widths come from
 * the canvas's own metrics, so no pixel numbers are tied to a font.
 */
#include "tolvan/views/struct_cell_painters.h"

#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"

namespace tolvan {

namespace {

TEST(CellCaption, NeverWiderThanItsCell) {
  canvas::RecordingCanvas c;
  const int lineHeight = c.Metrics().height;
  // Two pixels wider than "CAFFEINE", which therefore fits whole while the longer name must be
  // cut. Ten lines of height keep the height from limiting these cases.
  const canvas::Rect cell{0, 0, c.TextExtent("CAFFEINE").width + 2, 10 * lineHeight};
  struct Case {
    const char* caption;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"CAFFEINE", {"CAFFEINE"}},
      {"1,3,7-TRIMETHYLXANTHINE", {}},                 // cut with dots, checked below
      {"Caffeine\r\nC8H10N4O2", {"Caffeine", "C8H10N4O2"}},  // two lines, each fitted
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.caption);
    c.Clear();
    const int used = DrawCellCaption(cell, c, 0xFF0000, k.caption);
    const std::vector<std::string> texts = c.Texts();
    for (const std::string& text : texts) EXPECT_LE(c.TextExtent(text).width, cell.Width()) << text;
    if (!k.drawn.empty()) {
      EXPECT_EQ(texts.size(), k.drawn.size());
      EXPECT_EQ(used, static_cast<int>(k.drawn.size()) * lineHeight);
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_TRUE(texts[0].ends_with("...")) << texts[0];
      EXPECT_TRUE(std::string("1,3,7-TRIMETHYLXANTHINE").starts_with(texts[0].substr(0, texts[0].size() - 3)));
    }
  }
  EXPECT_EQ(DrawCellCaption(cell, c, 0, ""), 0);
  c.Clear();
  EXPECT_EQ(DrawCellCaption({0, 0, 200, lineHeight - 1}, c, 0, "LOW"), 0);  // no room for a line
  EXPECT_TRUE(c.Texts().empty());
}

TEST(CellCaption, EllipsisKeepsWholeCharacters) {
  canvas::RecordingCanvas c;
  const std::string name = "\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F";  // eight sharp s
  // Each character takes two bytes, so a cut made at any byte could leave half of one before the
  // dots.
  const std::string fitted = FitWithEllipsis(c, name, c.TextExtent("\xC3\x9F\xC3\x9F...").width);
  EXPECT_EQ(fitted, "\xC3\x9F\xC3\x9F...");
}

}  // namespace

}  // namespace tolvan
