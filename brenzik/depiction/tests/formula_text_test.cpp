// Formulas with lowered counts on the recording canvas (16-pixel font: descent 3, 8-pixel
// characters).

#include <gtest/gtest.h>

#include "brenzik/depiction/formula_text.h"
#include "common/canvas/recording_canvas.h"

namespace brenzik {
namespace {

TEST(FormulaText, DigitRunsAreLowered) {
  canvas::RecordingCanvas c;
  c.SetFont(canvas::FontSpec{.pixelHeight = 16});
  EXPECT_EQ(DrawSubscriptFormula(c, "C6H12O6", 10, 50), 7 * 8);
  const std::vector<canvas::RecordedOp> texts = c.OpsOf(canvas::RecordedOp::kText);
  ASSERT_EQ(texts.size(), 6u);
  const char* runs[] = {"C", "6", "H", "12", "O", "6"};
  int x = 10;
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, runs[i]);
    EXPECT_EQ(texts[i].box.left, x);
    EXPECT_EQ(texts[i].box.top, i % 2 == 1 ? 50 : 47) << runs[i];  // digits at y, letters a descent higher
    x += 8 * static_cast<int>(texts[i].text.size());
  }
  EXPECT_EQ(MeasureFormulaText(c, "C6H12O6"), 56);
  EXPECT_EQ(c.OpsOf(canvas::RecordedOp::kText).size(), 6u);  // measuring draws nothing
  EXPECT_EQ(DrawSubscriptFormula(c, "", 0, 0), 0);
  EXPECT_EQ(MeasureFormulaText(c, std::string_view("CH4\0xx", 6)), 24);  // up to the NUL
  EXPECT_EQ(DrawSubscriptFormula(c, "C6H6", 0, 20, 5), 32);
  EXPECT_EQ(c.OpsOf(canvas::RecordedOp::kText).back().box.top, 20);
  EXPECT_EQ(c.OpsOf(canvas::RecordedOp::kText)[8].box.top, 15);  // "H" of C6H6, 5 above
}

TEST(FormulaText, ItalicRunsOverlapByTheirSlant) {
  canvas::RecordingCanvas c;
  c.SetFont(canvas::FontSpec{.pixelHeight = 18, .italic = true});
  // Slant: lean 6 over the height, (6 x (3 + 18)) / 18 rounded = 7, less 6 = 1 pixel; each
  // step to a digit run gives it back, each step to letters adds it.
  EXPECT_EQ(MeasureFormulaText(c, "C6H6"), 4 * 9 - 1 + 1 - 1);
}

}  // namespace
}  // namespace brenzik
