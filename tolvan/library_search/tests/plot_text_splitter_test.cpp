// The plot/text splitter keeps the pane order its window asked for through every turn and
// every saved layout.

#include <gtest/gtest.h>

#include <filesystem>

#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "platform/testing/test_support.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {

namespace {

class PlotTextSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    splitter_.resize(600, 400);
    splitter_.show();
  }
  bool PlotFirst() const { return splitter_.widget(0) == splitter_.Plot(); }
  CPlotTextSplitter splitter_;
};

TEST_F(PlotTextSplitterTest, OrderFlagsDecideWhichPaneComesFirstInEachOrientation) {
  struct Case {
    int flags;
    bool plotFirstSideBySide;
    bool plotFirstStacked;
  };
  for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
    SCOPED_TRACE(c.flags);
    splitter_.SetPlotTextLayout(0.5, true);
    splitter_.SetPlotTextOrder(c.flags);
    EXPECT_EQ(PlotFirst(), c.plotFirstSideBySide);
    // Applying the same flags again swaps nothing.
    splitter_.SetPlotTextOrder(c.flags);
    EXPECT_EQ(PlotFirst(), c.plotFirstSideBySide);
    splitter_.ChangeOrientation();
    EXPECT_EQ(splitter_.Rows(), 2);
    EXPECT_EQ(PlotFirst(), c.plotFirstStacked);
  }
}

TEST_F(PlotTextSplitterTest, LayoutReadsBackWhatWasSetWhateverTheOrder) {
  for (int flags = 0; flags < 4; ++flags) {
    for (bool sideBySide : {true, false}) {
      SCOPED_TRACE(testing::Message() << flags << " " << sideBySide);
      splitter_.SetPlotTextOrder(flags);
      splitter_.SetPlotTextLayout(0.3, sideBySide);
      bool readSideBySide = !sideBySide;
      double fraction = 0;
      splitter_.GetPlotTextLayout(&readSideBySide, &fraction);
      EXPECT_EQ(readSideBySide, sideBySide);
      EXPECT_NEAR(fraction, 0.3, 0.01);
      const QWidget* plot = splitter_.Plot();
      const int along = sideBySide ? plot->width() : plot->height();
      const int whole = sideBySide ? splitter_.width() : splitter_.height();
      EXPECT_NEAR(static_cast<double>(along) / whole, 0.3, 0.02) << "the plot pane really takes its share";
    }
  }
}

TEST_F(PlotTextSplitterTest, TurningKeepsThePlotShare) {
  splitter_.SetPlotTextOrder(2);
  splitter_.SetPlotTextLayout(0.4, true);
  splitter_.ChangeOrientation();
  bool sideBySide = true;
  double fraction = 0;
  splitter_.GetPlotTextLayout(&sideBySide, &fraction);
  EXPECT_FALSE(sideBySide);
  EXPECT_NEAR(fraction, 0.4, 0.01);
  EXPECT_FALSE(PlotFirst()) << "order 2 puts the text on top when stacked";
}

TEST_F(PlotTextSplitterTest, APlotPrintsOnOnePageAndCopiesAsSvg) {
  const Spectrum spectrum = RichSpectrum();
  ASSERT_FALSE(spectrum.Peaks.empty());
  splitter_.ShowSpectrum(NewSpectrumCopy(spectrum), nullptr);
  EXPECT_TRUE(splitter_.Text()->toPlainText().contains(QString::fromStdString(spectrum.Name)));
  EXPECT_GT(splitter_.Plot()->Range().mzMax, spectrum.Peaks.back().mz - 1) << "the range covers the peaks";
  testing_support::TempDir dir;
  PdfPrinterProvider pdf(dir.path() / "plot.pdf");
  splitter_.Plot()->printers = &pdf;
  EXPECT_EQ(splitter_.Plot()->Print(), PrintResult::kPrinted);
  EXPECT_GT(std::filesystem::file_size(dir.path() / "plot.pdf"), 500u);
  const QByteArray svg = splitter_.Plot()->RenderSvgCopy(QRect(), true);
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_GT(svg.count("<path") + svg.count("<polyline") + svg.count("<line"), 5) << "sticks and axes drawn";
}

TEST_F(PlotTextSplitterTest, AnEmptySpectrumShowsTheEmptyRangeAndNoText) {
  splitter_.ShowSpectrum(SpectrumRef(), nullptr);
  EXPECT_EQ(splitter_.Plot()->Range().mzMin, 0);
  EXPECT_EQ(splitter_.Plot()->Range().mzMax, 100);
  EXPECT_TRUE(splitter_.Text()->toPlainText().isEmpty());
}

}  // namespace

}  // namespace tolvan
