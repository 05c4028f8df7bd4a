// The fragment information box: the texts of its cells and which columns it shows, and its
// table drawn on a recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brenzik/fragments/fragment_info_box.h"
#include "common/canvas/recording_canvas.h"

namespace brenzik {
namespace {

// Logical column numbers, as Cell() takes them. They stay the same whichever columns are visible;
// LogicalColumn() maps a visible position to one of them.
enum Column { kMz, kMass, kFormula, kLoss, kType, kH, kDbShift, kRate, kIsotope, kPpm, kAbund };

// The baseline that each test changes: the score equals the best one (100 of 100), and there is no
// loss, hydrogen shift, isotope offset or ppm, so a changed cell can be traced to the one fact a
// case sets.
FragmentFacts Facts() {
  FragmentFacts f;
  f.ionMass = 57;
  const double mass = 57.0699;
  f.massCode = EncodeMassCode(&mass);
  f.formula = "C4H9";
  f.mechanism = "dissociation";
  f.maxDissociation = 100;
  f.dissociation = 100;
  f.peakAbundance = 999;
  return f;
}

TEST(FragmInfoBox, CellTexts) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; a case can
    // only change the facts it is handed.
    void (*change)(FragmentFacts&);
    int column;
    const char* text;
  };
  // The two ppm cases pin different roundings: -12.7 loses its fraction and reads "-12", while
  // 3.26 is rounded to one decimal and reads "3.3".
  const Case cases[] = {
      {"one at its mass", [](FragmentFacts&) {}, kMz, "57"},
      {"second of three", [](FragmentFacts& f) { f.place = 2, f.count = 3; }, kMz, "57 (2/3)"},
      {"the best fragment", [](FragmentFacts&) {}, kRate, "100"},
      {"20 below the best", [](FragmentFacts& f) { f.dissociation = 80; }, kRate, "80"},
      {"with its formation rate", [](FragmentFacts& f) { f.formationRate = 35; }, kRate, "100 (35%)"},
      {"neighbour site", [](FragmentFacts& f) { f.neighbourMark = 1; }, kRate, "100*"},
      {"no score", [](FragmentFacts& f) { f.dissociation = -100; }, kRate, "N/A"},
      {"the parent", [](FragmentFacts& f) { f.mechanism = "parent"; }, kRate, ""},
      {"lost one hydrogen", [](FragmentFacts& f) { f.hShift = -1; }, kH, "-1"},
      {"gained two", [](FragmentFacts& f) { f.hShift = 2; }, kH, "+2"},
      {"isotope above", [](FragmentFacts& f) { f.isotopeOffset = 1, f.isotopePercent = 5; }, kIsotope, "+1 (5%)"},
      {"isotope below", [](FragmentFacts& f) { f.isotopeOffset = -1, f.isotopePercent = 5; }, kIsotope, "-1 (5%)"},
      {"no loss", [](FragmentFacts&) {}, kLoss, "-"},
      {"a loss", [](FragmentFacts& f) { f.loss = "C2H5"; }, kLoss, "C2H5"},
      {"rearranged", [](FragmentFacts& f) { f.rearranged = 1; }, kDbShift, "Yes"},
      {"large ppm", [](FragmentFacts& f) { f.ppm = -12.7; }, kPpm, "-12"},
      {"small ppm", [](FragmentFacts& f) { f.ppm = 3.26; }, kPpm, "3.3"},
      {"no exact mass", [](FragmentFacts& f) { f.massCode = 0xFFFFFFFFu; }, kMass, ""},
  };
  for (const Case& c : cases) {
    // Fresh facts and a fresh box for each case, so no change carries over into the next one.
    FragmentFacts f = Facts();
    c.change(f);
    FragmInfoBox box;
    box.Fill(f);
    EXPECT_EQ(box.Cell(c.column), c.text) << c.what;
  }
  FragmInfoBox box;
  FragmentFacts f = Facts();
  f.electronTerm = 0.0005;
  box.Fill(f);
  // The electron term is added to the decoded mass: 57.0699 + 0.0005 = 57.0704. Codes between 32
  // and 64 lie 2^-22 apart, about 2.4e-7, so 1e-6 leaves room for the coding error.
  EXPECT_NEAR(std::stod(box.Cell(kMass)), 57.0704, 1e-6);
}

TEST(FragmInfoBox, VisibleColumns) {
  FragmInfoBox box;
  FragmentFacts f = Facts();
  f.showRate = false;
  box.Fill(f);
  // Of the eleven columns, H, double bond shift, isotope and ppm have nothing to show and rate is
  // switched off. Loss stays even without a loss, since its cell then reads "-".
  ASSERT_EQ(box.VisibleCount(), 6);
  std::vector<std::string_view> labels;
  for (int v = 0; v < box.VisibleCount(); ++v) labels.push_back(FragmInfoBox::Label(box.LogicalColumn(v)));
  EXPECT_EQ(labels, (std::vector<std::string_view>{"m/z", "mass", "formula", "loss", "type", "abund"}));

  // Starting again from the baseline also brings the rate column back. The same box is refilled,
  // so this checks too that Fill() works out the columns anew; only the double bond shift is still
  // hidden.
  f = Facts();
  f.hShift = 1;
  f.isotopeOffset = 1;
  f.ppm = 2;
  box.Fill(f);
  labels.clear();
  for (int v = 0; v < box.VisibleCount(); ++v) labels.push_back(FragmInfoBox::Label(box.LogicalColumn(v)));
  EXPECT_EQ(labels, (std::vector<std::string_view>{"m/z", "mass", "formula", "loss", "type", "H", "rate", "isotope",
                                                   "ppm", "abund"}));

  box.Clear();
  EXPECT_FALSE(box.filled());
  EXPECT_EQ(box.Cell(kMz), "");
}

TEST(FragmInfoBox, DrawsItsTableOnlyWhenFilled) {
  canvas::RecordingCanvas c;
  c.SetFont(canvas::FontSpec{"Sans", 16, false, false});
  FragmInfoBox box;
  box.Draw(c, 0, 0);
  EXPECT_TRUE(c.ops().empty());

  box.Fill(Facts());
  const canvas::Size size = box.Extent(c);
  // Two rows, labels above values, each 16 for the font size plus 3, and 10 more for the table:
  // 48. The extent depends on the canvas font, so SetFont() has to come first.
  EXPECT_EQ(size.height, 2 * (16 + 3) + 10);
  box.Draw(c, 10, 20);
  const std::vector<std::string> texts = c.Texts();
  for (const char* label : {"m/z", "mass", "formula", "type", "abund", "57", "dissociation", "999"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  // The frame spans the width the extent gave.
  int right = 0;
  for (const auto& op : c.OpsOf(canvas::RecordedOp::kLine))
    for (const auto& p : op.points) right = std::max(right, p.x);
  // The table was drawn at x = 10, so its rightmost line point must lie at 10 plus the measured
  // width.
  EXPECT_EQ(right, 10 + size.width);
}

}  // namespace
}  // namespace brenzik
