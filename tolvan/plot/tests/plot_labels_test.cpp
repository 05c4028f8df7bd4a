// Peak labels: their texts, their split into main text, subscript, superscript and suffix,
// their measurement with the recording canvas's fixed metrics, and which of them collide.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/canvas/recording_canvas.h"
#include "tolvan/plot/plot_labels.h"
#include "tolvan/plot/tests/canvas16.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;

constexpr int kAll = kLabelShowMz | kLabelAnnotationBefore | kLabelAnnotationAfter;

LabelFonts Fonts() {
  LabelFonts fonts;
  fonts.small.pixelHeight = 13;   // 16 * 3 / 4 + 1
  fonts.medium.pixelHeight = 12;  // 16 * 4 / 5
  return fonts;
}

TEST(PeakAnnotationLabel, TextsByBits) {
  struct Case {
    std::string annotation;
    bool before, after;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"C7H7=tropylium/from toluene", true, true, "C7H7=tropylium"},
      {"C7H7=tropylium/from toluene", true, false, "C7H7"},
      {"C7H7=tropylium/from toluene", false, true, "tropylium"},
      {"C7H7 /x", true, false, "C7H7"},  // trailing blanks before the remark go
      {"y3^2", false, true, std::nullopt},  // no "=": nothing after it
      {"y3^2", true, false, "y3^2"},
      {"?unknown", true, true, std::nullopt},
      {"*C6H5", true, true, std::nullopt},
      {"", true, true, std::nullopt},
      {"123 456", true, true, std::nullopt},  // no letter
      {"C6H5", false, false, std::nullopt},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(PeakAnnotationLabel(PeakAnnotation{"91", "999", k.annotation}, k.before, k.after), k.expected)
        << k.annotation << " " << k.before << k.after;
  }
}

TEST(PeakLabelText, ComposeAndSplit) {
  struct Case {
    std::string annotation;
    int flags;
    std::string main, subscript, superscript, suffix;
  };
  const Case cases[] = {
      {"y3^2", kAll, "y", "3", "2", " 91"},
      {"b12", kAll, "b", "12", "", " 91"},
      {"MH", kAll, "MH 91", "", "", ""},       // an upper-case word that is no formula stays whole
      {"C7H7", kAll, "C7H7", "", "", " 91"},   // a formula word: the rest is a suffix
      {"C7H7", kLabelAnnotationBefore, "C7H7", "", "", ""},  // no m/z: the text stays whole
      {"", kLabelAnnotationBefore, "91", "", "", ""},        // no annotation: the m/z
      {"y3^2", kLabelShowMz, "91", "", "", ""},
      {"2M+H", kAll, "2M+H 91", "", "", ""},  // starts with a digit
      {"ab", kAll, "ab", "", "", " 91"},
  };
  for (const auto& k : cases) {
    PlotLabel label;
    label.mzText = "91";
    label.annotation = k.annotation;
    label.SplitText(k.flags);
    EXPECT_EQ(label.main, k.main) << k.annotation;
    EXPECT_EQ(label.subscript, k.subscript) << k.annotation;
    EXPECT_EQ(label.superscript, k.superscript) << k.annotation;
    EXPECT_EQ(label.suffix, k.suffix) << k.annotation;
  }
  EXPECT_EQ(SplitChargeSuffix("y3^2 91"), (std::pair<std::string, std::string>{"y3 91", "2"}));
  EXPECT_EQ(SplitChargeSuffix("y3^ 91"), (std::pair<std::string, std::string>{"y3 91", ""}));
  EXPECT_EQ(SplitChargeSuffix("b4"), (std::pair<std::string, std::string>{"b4", ""}));
}

TEST(PeakLabelText, FormulaWords) {
  for (const char* word : {"C7H7", "C7H7+", "CH3CH2OH", "C6H5NO2", "H2O"}) EXPECT_TRUE(IsFormulaWord(word)) << word;
  for (const char* word : {"MH", "Tropylium", "", "91"}) EXPECT_FALSE(IsFormulaWord(word)) << word;
  EXPECT_FALSE(IsFormulaWord(std::string(80, 'C')));
}

TEST(PeakLabelText, MeasureAndDrawAnIonLabel) {
  RecordingCanvas c = Canvas16();
  PlotLabel label;
  label.mzText = "91";
  label.annotation = "y3^2";
  label.SplitText(kAll);
  // main "y" 8 x 16; suffix " 91" 18 x 12 (medium); super- and subscript 6 x 13 (small).
  // width 8 + 18 + 1 + 6; height 16, d = 7: superscript adds 6, subscript 6.
  EXPECT_EQ(MeasurePlotLabel(label, Fonts(), c), (canvas::Size{33, 28}));

  label.x = 200;
  label.y = 100;
  DrawPlotLabel(label, Fonts(), c, 300, 0);
  const auto texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 4u);
  const int left = 200 - 33 / 2;
  const int lift = 13 - 16 / 2 + 1;  // the subscript's height over half the main height
  EXPECT_EQ(texts[0].text, "y");
  EXPECT_EQ(texts[0].box, (canvas::Rect{left, 100 - lift - 16, left + 8, 100 - lift}));
  EXPECT_EQ(texts[1].text, "3");
  EXPECT_EQ(texts[1].box.left, left + 8 + 1);
  EXPECT_EQ(texts[1].box.bottom, 100);
  EXPECT_EQ(texts[2].text, "2");
  EXPECT_EQ(texts[2].box.bottom, 100 - (8 + lift + 1));
  EXPECT_EQ(texts[3].text, " 91");
  EXPECT_EQ(texts[3].box.left, left + 8 + 1 + 6 + 1);
  EXPECT_EQ(texts[3].font.pixelHeight, 12);
  EXPECT_EQ(c.GetFont().pixelHeight, 16);
}

TEST(PeakLabelText, PlainLabelsAboveAndBelowTheAxisAndTheLeftLimit) {
  RecordingCanvas c = Canvas16();
  PlotLabel label;
  label.mzText = "105";
  label.SplitText(kLabelShowMz);
  label.x = 100;
  label.y = 50;
  DrawPlotLabel(label, Fonts(), c, 200, 0);
  label.y = 250;  // hanging below the axis: the text stands below the stick end
  DrawPlotLabel(label, Fonts(), c, 200, 0);
  DrawPlotLabel(label, Fonts(), c, 200, 100 - 25 / 2 + 1);  // left edge left of the limit
  const auto texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].box, (canvas::Rect{88, 34, 112, 50}));
  EXPECT_EQ(texts[1].box, (canvas::Rect{88, 250, 112, 266}));
}

PlotLabel Stick(int x, int y, const std::string& mz = "100") {
  PlotLabel label;
  label.x = x;
  label.y = y;
  label.mzText = mz;
  label.visible = true;
  return label;
}

std::vector<bool> Visible(const std::vector<PlotLabel>& labels) {
  std::vector<bool> out;
  for (const auto& l : labels) out.push_back(l.visible);
  return out;
}

TEST(PlacePlotLabels, CollisionRules) {
  RecordingCanvas c = Canvas16();
  // Labels are 3 characters: 25 pixels wide with the extra pixel, 16 high; axis at 300.
  {
    // A tall stick under the label of a shorter one hides that label, even though the tall
    // stick's own label is hidden.
    std::vector<PlotLabel> labels = {Stick(100, 200), Stick(105, 50)};
    labels[1].visible = false;
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{false, false}));
  }
  {
    // Same height, 3 pixels apart: the later one goes.
    std::vector<PlotLabel> labels = {Stick(100, 200), Stick(103, 200)};
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{true, false}));
  }
  {
    // Labels side by side that overlap in height: the lower one goes; far enough apart in
    // height they both stay; far enough apart in x they both stay.
    std::vector<PlotLabel> labels = {Stick(100, 200), Stick(125, 190)};
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{false, true}));
    labels = {Stick(100, 200), Stick(125, 183)};
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{true, true}));
    labels = {Stick(100, 200), Stick(128, 200)};
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{true, true}));
  }
  {
    // Below the axis the higher stick end (the shorter stick) gives way.
    std::vector<PlotLabel> labels = {Stick(100, 350), Stick(105, 400)};
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{false, true}));
  }
  {
    // Opposite sides of a head-to-tail axis never hide each other.
    std::vector<PlotLabel> labels = {Stick(100, 290), Stick(100, 310)};
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_EQ(Visible(labels), (std::vector<bool>{true, true}));
  }
  {
    // Invisible labels get no split texts.
    std::vector<PlotLabel> labels = {Stick(100, 200)};
    labels[0].visible = false;
    PlacePlotLabels(labels, kLabelShowMz, Fonts(), c, 300);
    EXPECT_TRUE(labels[0].main.empty());
  }
}

TEST(ComparePlotLabels, OrderKeys) {
  PlotLabel a = Stick(10, 100);
  PlotLabel b = Stick(11, 50);
  EXPECT_TRUE(ComparePlotLabels(200, a, b));
  b.x = 10;
  b.source = kSourceSecond;
  EXPECT_TRUE(ComparePlotLabels(200, a, b));  // smaller source first
  b.source = kSourceFirst;
  EXPECT_TRUE(ComparePlotLabels(200, b, a));  // further from the axis first
  b.y = 100;
  b.colorFlags = kColorSplitPeak;
  EXPECT_TRUE(ComparePlotLabels(200, b, a));  // larger colour flags first
  b.colorFlags = 0;
  EXPECT_FALSE(ComparePlotLabels(200, a, b));
  EXPECT_FALSE(ComparePlotLabels(200, b, a));
}

}  // namespace
}  // namespace tolvan
