// The isotope plot and the fit selections: placement on the m/z axis, the selection edits of
// clicks, the status texts, and a fit of a real EI spectrum (chlorobenzene from the public
// MassBank file) in which the right formula fits better than a wrong one.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "brenzik/calculators/isotope_plot.h"
#include "brenzik/document/doc_spectrum.h"
#include "common/canvas/recording_canvas.h"
#include "platform/testing/test_support.h"

namespace {

using namespace brenzik;

// Peaks of the first record named `name` in an MSP file.
std::vector<DocPeak> ReadMspPeaks(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  bool inRecord = false, inPeaks = false;
  std::vector<DocPeak> peaks;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Name: ", 0) == 0) {
      if (inRecord) break;
      inRecord = line == "Name: " + name;
      continue;
    }
    if (!inRecord) continue;
    if (line.rfind("Num Peaks:", 0) == 0) {
      inPeaks = true;
      continue;
    }
    if (inPeaks && !line.empty()) {
      std::istringstream s(line);
      DocPeak p;
      s >> p.mz >> p.abundance;
      peaks.push_back(p);
    }
  }
  return peaks;
}

TEST(FitSelection, CycleAndToggleFollowTheirTables) {
  struct Case {
    uint16_t before, after;
  };
  // Action 2: automatic 0x2, user 0x4, excluded 0x8, mirrored into 0x20 and 0x40.
  const Case cases[] = {{0x2, 0x2 | 0x8 | 0x40}, {0x2 | 0x8 | 0x40, 0x2}, {0x4 | 0x20, 0}, {0, 0x4 | 0x20}, {0x8, 0x4 | 0x20}};
  for (const Case& c : cases) {
    MzFlagArray f;
    f.SetFlags(10, c.before);
    CycleSelectionState(f, 10, kSelFitAuto, kSelFitUser, kSelFitExcluded, kSelResidualUser, kSelResidualExcluded);
    EXPECT_EQ(f.GetFlags(10), c.after) << std::hex << c.before;
  }
  MzFlagArray f;
  ToggleFlagBits(f, 3, kSelOff);
  EXPECT_EQ(f.GetFlags(3), kSelOff);
  ToggleFlagBits(f, 3, kSelOff);
  EXPECT_EQ(f.GetFlags(3), 0);
}

TEST(FitSelection, AutomaticSelectionsByModeAndBasePositions) {
  const std::vector<double> cl2 = {1.0, 0.0, 0.64, 0.0, 0.10};
  PatternPlacement pattern{&cl2, 5, 70, 70, 0};
  MzFlagArray f;
  AutoSelectFitPeaks(f, 255, pattern, kBaseUseM1, kFit2);
  EXPECT_EQ(f.GetFlags(69), kSelComponent | kSelFitAuto | kSelResidualAuto);  // base, m/z 70
  EXPECT_EQ(f.GetFlags(68), kSelComponent | kSelFitAuto | kSelResidualAuto);  // M-1, m/z 69, with its own base
  EXPECT_EQ(f.GetFlags(71), kSelFitAuto | kSelResidualAuto);                  // 72 from the base and 71 from M-1
  EXPECT_EQ(f.GetFlags(70), kSelFitAuto | kSelResidualAuto);
  EXPECT_EQ(f.GetFlags(73), kSelFitAuto | kSelResidualAuto);                  // 0.10 > 2%
  // Base peak fit: only the base peaks.
  f.SetFlags(80, kSelOff);
  AutoSelectFitPeaks(f, 127, pattern, kBaseSimple, kFitBasePeak);
  EXPECT_EQ(f.GetFlags(69), kSelComponent | kSelFitAuto | kSelResidualAuto);
  EXPECT_EQ(f.GetFlags(71), 0);
  EXPECT_EQ(f.GetFlags(80), kSelOff);  // mask 127 keeps switched-off peaks
  // Adding a component selects around it; removing it drops what only it reached.
  ToggleBasePosition(f, 75, pattern, kFitAll);
  EXPECT_TRUE(f.GetFlags(77) & kSelFitAuto);
  ToggleBasePosition(f, 75, pattern, kFitAll);
  EXPECT_EQ(f.GetFlags(77), 0);
  EXPECT_EQ(f.GetFlags(69), kSelComponent | kSelFitAuto | kSelResidualAuto);
}

TEST(FitSelection, StatusTexts) {
  EXPECT_EQ(FormatFitStatus(kFitBasePeak, 0.3, 0.3, {0.9}), "Base peak fit -- discrepancy = 0.0");
  EXPECT_EQ(FormatFitStatus(kFitBasePeak, 0, 0, {1.0, 0.35}), "Base peaks fit -- discrepancy = 0.0 (100/35)");
  EXPECT_EQ(FormatFitStatus(kFitAll, 0.0125, 0.0125, {0.8, 0.0984}), "Fit discrepancy = 1.25% (100/12.3)");
  EXPECT_EQ(FormatFitStatus(kFit2, 0.0125, 0.03, {1.0}), "Fit discrepancy = 1.25%, Custom residuals = 3.00%");
  EXPECT_EQ(FormatFitStatus(kFit2, 0.0125, 0.00001, {1.0}), "Fit discrepancy = 1.25%");
  EXPECT_EQ(FormatFitStatus(kFitAll, 0.1, 0.1, {1.0, 0.02, 0.00001}), "Fit discrepancy = 10.00% (100/2.00/0)");
}

TEST(IsotopePlot, PlacementKeepsTheLockedBasePeakOnItsMz) {
  IsotopePlotState st;
  st.lock = true;
  const std::vector<double> a = {1.0, 0.1, 0.33};
  int base = -1;
  st.shift = 0;
  EXPECT_EQ(PlacePatternOnAxis(st, a, 3, 112, base), 0);
  EXPECT_EQ(st.baseMz, 112);
  EXPECT_EQ(base, 0);
  // A formula whose base peak lies 14 higher: the shift moves it back onto m/z 112.
  const std::vector<double> b = {0.2, 1.0};
  st.shift = PlacePatternOnAxis(st, b, 2, 125, base);
  EXPECT_EQ(st.shift, -14);
  EXPECT_EQ(st.baseMz, 126);
  // Without a pattern and MS on: absolute mode at the m/z where the base peak was.
  st.ms = true;
  EXPECT_EQ(PlacePatternOnAxis(st, {}, 0, 0, base), 112);
  EXPECT_EQ(st.baseMz, 0);
  // Lock off after absolute mode: the new pattern starts unshifted.
  st.lock = false;
  st.shift = 112;
  EXPECT_EQ(PlacePatternOnAxis(st, a, 3, 112, base), 0);
}

class ChlorobenzeneFit : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto ei = testing_support::MassbankFile("ei.msp");
    if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    peaks_ = ReadMspPeaks(*ei, "CHLOROBENZENE");
    ASSERT_EQ(peaks_.size(), 15u);
  }

  IsotopePlotOutcome Paint(const char* formula, int fitMode, IsotopePlotState& st, canvas::RecordingCanvas& c) {
    ComputeIsotopeTable(engine_, table_, formula, "100");
    IsotopePlotInput in;
    in.engine = &engine_;
    in.table = &table_;
    in.selectedRows.assign(table_.rows.size(), false);
    in.peaks = &peaks_;
    st.ms = st.fit = true;
    st.fitMode = fitMode;
    return DrawIsotopePlot(c, {0, 0, 500, 300}, st, in, -1);
  }

  std::vector<DocPeak> peaks_;
  FormulaEngine engine_;
  IsotopeTable table_;
};

TEST_F(ChlorobenzeneFit, BasePeakFitAndLeastSquaresFitOfTheRealSpectrum) {
  canvas::RecordingCanvas c;
  IsotopePlotState base;
  EXPECT_EQ(Paint("C6H5Cl", kFitBasePeak, base, c).status, "Base peak fit -- discrepancy = 0.0");
  EXPECT_TRUE(base.displayFlags & kDrewMs);
  // At most two peaks per m/z (the initial option): spectrum and fit, no pattern bars.
  EXPECT_FALSE(base.displayFlags & kDrewPattern);
  // The pattern's labels sit over its peaks.
  const auto texts = c.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "112"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "114"), texts.end());

  IsotopePlotState right, wrong;
  canvas::RecordingCanvas c2;
  const std::string good = Paint("C6H5Cl", kFitAll, right, c2).status;
  const std::string bad = Paint("C6H5F2", kFitAll, wrong, c2).status;  // no chlorine: no M+2
  auto discrepancy = [](const std::string& s) { return std::stod(s.substr(s.find('=') + 2)); };
  ASSERT_EQ(good.rfind("Fit discrepancy = ", 0), 0u) << good;
  EXPECT_LT(discrepancy(good), 5.0) << good;
  EXPECT_GT(discrepancy(bad), 4 * discrepancy(good)) << bad;
  // Switching the M+2 peak off takes it out of the fit: the fit of the rest is then close.
  right.selection.SetFlags(113, static_cast<uint16_t>(right.selection.GetFlags(113) | kSelOff));
  canvas::RecordingCanvas c3;
  const std::string without = Paint("C6H5Cl", kFitAll, right, c3).status;
  EXPECT_NE(without, good);
}

TEST_F(ChlorobenzeneFit, ClicksSwitchPeaksAndMarkRows) {
  IsotopePlotState st;
  canvas::RecordingCanvas c;
  Paint("C6H5Cl", kFitAll, st, c);
  // Click on the spectrum m/z 114 with "MS peak On/Off": find its column from the x-axis label.
  int x114 = -1, axisY = 0;
  for (const auto& op : c.OpsOf(canvas::RecordedOp::kText))
    if (op.text == "114" && op.box.top > axisY) {
      axisY = op.box.top;
      x114 = (op.box.left + op.box.right) / 2;
    }
  ASSERT_GT(x114, 0);
  st.clickAction = kClickPeakOnOff;
  st.click = {x114, 150};
  canvas::RecordingCanvas c2;
  Paint("C6H5Cl", kFitAll, st, c2);
  EXPECT_TRUE(st.selection.GetFlags(113) & kSelOff);
  // "Mark isotope peaks" on the same column selects the table row of m/z 114.
  st.clickAction = kClickMarkIsotopes;
  st.click = {x114, 150};
  canvas::RecordingCanvas c3;
  const IsotopePlotOutcome out = Paint("C6H5Cl", kFitAll, st, c3);
  EXPECT_EQ(out.highlighted, 2);
  EXPECT_EQ(out.selectRows, (std::vector<int>{FindIsotopeRow(table_, 2)}));
}

// Caffeine's pattern with MS and Fit on (as Tolvan opens the calculator on the compound):
// without a spectrum, with one that has no peak at the pattern's m/z, and with every such
// peak switched off, the plot says why it shows no spectrum and fits nothing; with
// caffeine's own spectrum it shows and fits it and says nothing.
TEST(IsotopePlot, SaysWhyItShowsNoSpectrum) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const std::vector<DocPeak> caffeine = ReadMspPeaks(ei, "CAFFEINE");
  const std::vector<DocPeak> chlorobenzene = ReadMspPeaks(ei, "CHLOROBENZENE");
  ASSERT_FALSE(caffeine.empty());
  ASSERT_FALSE(chlorobenzene.empty());
  const std::vector<DocPeak> none;
  FormulaEngine engine;
  IsotopeTable table;
  ASSERT_GT(ComputeIsotopeTable(engine, table, "C8H10N4O2", "100"), 0);
  struct Case {
    const char* name;
    const std::vector<DocPeak>* peaks;
    bool allOff;
    std::string says;  // "": the spectrum is shown; "window": the m/z window's text
  } cases[] = {
      {"no document", nullptr, false,
       "No mass spectrum to show: Brenzik has none open. Open one, or send the compound to Brenzik from Tolvan."},
      {"no peaks", &none, false,
       "No mass spectrum to show: Brenzik has none open. Open one, or send the compound to Brenzik from Tolvan."},
      {"another compound", &chlorobenzene, false, "The mass spectrum has no peak at window."},
      {"all switched off", &caffeine, true, "Every peak of the mass spectrum at window is switched off."},
      {"its own spectrum", &caffeine, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IsotopePlotState st;
    st.ms = st.fit = true;
    IsotopePlotInput in;
    in.engine = &engine;
    in.table = &table;
    in.selectedRows.assign(table.rows.size(), false);
    in.peaks = c.peaks;
    canvas::RecordingCanvas first;
    IsotopePlotOutcome out = DrawIsotopePlot(first, {0, 0, 400, 250}, st, in, -1);
    if (c.allOff) {
      for (int mz = st.firstMz; mz < st.endMz; ++mz)
        st.selection.SetFlags(mz - 1, st.selection.GetFlags(mz - 1) | kSelOff);
      canvas::RecordingCanvas again;
      out = DrawIsotopePlot(again, {0, 0, 400, 250}, st, in, -1);
      first = again;
    }
    std::string says = c.says;
    if (const size_t at = says.find("window"); at != std::string::npos)
      says.replace(at, 6, "m/z " + std::to_string(st.firstMz) + " to " + std::to_string(st.endMz - 1));
    EXPECT_EQ(st.firstMz, 194);
    EXPECT_EQ(out.noSpectrum, says);
    std::string drawn;
    for (const std::string& text : first.Texts()) drawn += text + " ";
    if (says.empty()) {
      EXPECT_TRUE(st.displayFlags & kDrewMs);
      EXPECT_EQ(out.status.rfind("Base peak fit -- discrepancy = ", 0), 0u) << out.status;
      continue;
    }
    EXPECT_NE(drawn.find(says), std::string::npos) << "in the plot, in lines: " << drawn;
    EXPECT_FALSE(st.displayFlags & kDrewMs);
    EXPECT_EQ(out.componentCount, 0);
    EXPECT_EQ(out.status.rfind("MW: Nominal = 194", 0), 0u) << out.status;
  }
}

TEST(IsotopePlot, SpectrumWithoutFormulaCentresOnTheBasePeak) {
  IsotopePlotState st;
  st.ms = true;
  std::vector<DocPeak> peaks = {{"", 50.2, 10, 0}, {"", 99.6, 80, 0}, {"", 100.2, 60, 0}};
  IsotopePlotInput in;
  in.peaks = &peaks;
  canvas::RecordingCanvas c;
  DrawIsotopePlot(c, {0, 0, 400, 250}, st, in, -1);
  EXPECT_EQ(st.shift, 100);  // 99.6 counts for nominal m/z 100
  EXPECT_EQ(st.leftMargin, 5);
  EXPECT_EQ(st.rightMargin, 5);
  EXPECT_EQ(st.baseMz, 0);
  EXPECT_TRUE(st.displayFlags & kDrewMs);
}

}  // namespace

#include "brenzik/calculators/legend_options.h"

namespace {

TEST(LegendOptions, FlagsRoundTripAndEnabling) {
  using namespace brenzik;
  const LegendOptions initial = LegendOptionsFromFlags(kInitialDisplayFlags);  // 0x39F
  EXPECT_TRUE(initial.legendOn && initial.presentOnly && initial.atMostTwoPeaks && initial.msPeaks && initial.fitResults &&
              initial.residuals);
  EXPECT_FALSE(initial.isotopePattern);
  LegendOptions o = initial;
  o.isotopePattern = true;
  o.atMostTwoPeaks = false;
  const uint16_t f = ApplyLegendOptions(kInitialDisplayFlags | kDrewMs, o);
  EXPECT_EQ(f, (0x39F | 0x60 | kDrewMs) & ~kAtMostTwoPeaks);
  struct Case {
    bool two, residuals, legend;
    int mode;
    bool kinds, factorMode, factorEdit, presentOnly;
  };
  const Case cases[] = {{true, true, true, 1, false, false, false, true},
                        {false, true, true, 1, true, true, true, true},
                        {false, true, false, 0, true, true, false, false},
                        {false, false, true, 1, true, false, false, true}};
  for (const Case& c : cases) {
    LegendOptions x;
    x.atMostTwoPeaks = c.two;
    x.residuals = c.residuals;
    x.legendOn = c.legend;
    x.residualFactorMode = c.mode;
    const LegendEnabling e = LegendControlsEnabled(x);
    EXPECT_EQ(e.kinds, c.kinds);
    EXPECT_EQ(e.factorMode, c.factorMode);
    EXPECT_EQ(e.factorEdit, c.factorEdit);
    EXPECT_EQ(e.presentOnly, c.presentOnly);
  }
  EXPECT_TRUE(UsesManualFactor(kShowResiduals, 1));
  EXPECT_FALSE(UsesManualFactor(kShowResiduals | kAtMostTwoPeaks, 1));
  EXPECT_FALSE(UsesManualFactor(kShowResiduals, 0));
}

}  // namespace

namespace {

TEST(IsotopePlot, PatternAloneWithLegendAndSelectedRowsInTheirColour) {
  using namespace brenzik;
  FormulaEngine engine;
  IsotopeTable table;
  ASSERT_GT(ComputeIsotopeTable(engine, table, "Cl2", "100"), 0);
  IsotopePlotState st;
  IsotopePlotInput in;
  in.engine = &engine;
  in.table = &table;
  in.selectedRows.assign(table.rows.size(), false);
  in.selectedRows[1] = true;  // the M+2 row
  canvas::RecordingCanvas c;
  DrawIsotopePlot(c, {0, 0, 400, 250}, st, in, -1);
  EXPECT_TRUE(st.displayFlags & kDrewPattern);
  EXPECT_FALSE(st.displayFlags & kDrewMs);
  const auto texts = c.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Isotope pattern"), texts.end());
  const auto& colours = DefaultIsotopePlotColours();
  int blue = 0, red = 0;
  for (const auto& op : c.OpsOf(canvas::RecordedOp::kLine)) {
    if (op.points[0].x != op.points[1].x || op.pen.width != 5) continue;  // bars are vertical and 5 wide here
    blue += op.pen.color == colours[kColourPattern];
    red += op.pen.color == colours[kColourSelectedPattern];
  }
  EXPECT_EQ(red, 1);   // M+2
  EXPECT_GE(blue, 2);  // M and M+4 at least
}

}  // namespace
