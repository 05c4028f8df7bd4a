// The plot/text splitter keeps the pane order its window asked for through every turn and
// every saved layout.

#include <gtest/gtest.h>

#include <QPrintDialog>

#include <algorithm>
#include <filesystem>

#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "platform/testing/test_support.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/modal_answer.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/print_preview_reader.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {

namespace {

// Each test gets its own splitter of 600 by 400 pixels. It is shown so that the panes take real
// sizes, which the layout test measures.
class PlotTextSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    splitter_.resize(600, 400);
    splitter_.show();
  }
  // Order is read from the child index, not from positions on the screen: index 0 is the left pane
  // side by side and the top pane when stacked.
  bool PlotFirst() const { return splitter_.widget(0) == splitter_.Plot(); }
  CPlotTextSplitter splitter_;
};

TEST_F(PlotTextSplitterTest, OrderFlagsDecideWhichPaneComesFirstInEachOrientation) {
  struct Case {
    int flags;
    bool plotFirstSideBySide;
    bool plotFirstStacked;
  };
  // The flags are two independent bits: bit 0 puts the text first side by side, bit 1 puts it
  // first when stacked. So 1 gives false and true, 2 gives true and false, and 3 puts the text
  // first both ways.
  for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
    SCOPED_TRACE(c.flags);
    // The case before this one ended stacked, so the splitter is laid side by side again before
    // the new order is checked.
    splitter_.SetPlotTextLayout(0.5, true);
    splitter_.SetPlotTextOrder(c.flags);
    EXPECT_EQ(PlotFirst(), c.plotFirstSideBySide);
    // Applying the same flags again swaps nothing.
    splitter_.SetPlotTextOrder(c.flags);
    EXPECT_EQ(PlotFirst(), c.plotFirstSideBySide);
    // No order is set after the turn, so the splitter has to pick the other bit itself. With flags
    // 1 the text is first before the turn and the plot after it.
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
      // Both outputs start at wrong values, so a getter that wrote nothing would fail.
      bool readSideBySide = !sideBySide;
      double fraction = 0;
      splitter_.GetPlotTextLayout(&readSideBySide, &fraction);
      EXPECT_EQ(readSideBySide, sideBySide);
      EXPECT_NEAR(fraction, 0.3, 0.01);
      const QWidget* plot = splitter_.Plot();
      const int along = sideBySide ? plot->width() : plot->height();
      const int whole = sideBySide ? splitter_.width() : splitter_.height();
      // Of 600 pixels the share is 180, with 12 allowed either way; of 400 it is 120, with 8
      // allowed.
      EXPECT_NEAR(static_cast<double>(along) / whole, 0.3, 0.02) << "the plot pane really takes its share";
    }
  }
}

TEST_F(PlotTextSplitterTest, TurningKeepsThePlotShare) {
  // With order 2 the turn also swaps the panes. The share must follow the plot: one tied to the
  // first pane would read back as about 0.6.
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
  // The provider is captured by reference, so this hook can be used only while the test body runs.
  splitter_.Plot()->printers = [&pdf] { return &pdf; };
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

// A text longer than a page prints over pages through the print dialog (into a PDF file, as
// with no printer installed), the last peaks on the last page; its preview has as many pages
// and prints the same text.
TEST_F(PlotTextSplitterTest, ALongTextPrintsOverPagesAndItsPreviewShowsThem) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const std::string all = testing_support::ReadTextFile(msp);
  // The newline in the search text keeps a longer number that starts with 927 from matching.
  const size_t peaks = all.find("Num Peaks: 927\n");  // the record with the most peaks (alpha-Tocopherol)
  ASSERT_NE(peaks, std::string::npos);
  const size_t at = all.rfind("Name: ", peaks);
  ASSERT_NE(at, std::string::npos);
  testing_support::TempDir dir;
  // A blank line ends the record. The added 1 keeps the first of its two newlines: from 100 with
  // the blank line found at 150, 51 characters are copied.
  testing_support::WriteTextFile(dir.path() / "long.msp", all.substr(at, all.find("\n\n", at) - at + 1));
  const MspTestFile file = ReadMspForTests(dir.path() / "long.msp");
  ASSERT_EQ(file.spectra.size(), 1u);
  const Spectrum& spectrum = file.spectra.front();
  ASSERT_GT(spectrum.Peaks.size(), 900u);
  CSpectTextView* text = splitter_.Text();
  CSpectTextViewProp prop = text->Prop();
  prop.massIntensityList = true;
  text->ApplyViewProp(prop);
  splitter_.ShowSpectrum(NewSpectrumCopy(spectrum), nullptr);

  // The setup is shared by the whole program. Up to its restoring, the test body uses only EXPECT
  // checks, because a failed ASSERT would return early and leave the changed setup to later tests.
  const PrinterSetup saved = ProgramPrinterSetup();
  ProgramPrinterSetup() = PrinterSetup{};
  ProgramPrinterSetup().pdfFile = (dir.path() / "text.pdf").string();
  // The answer is arranged before Print(), whose dialog has to be accepted while that call is
  // still running.
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->accept();
  });
  EXPECT_EQ(text->Print(), PrintResult::kPrinted);
  const std::string printed = PdfText(dir.path() / "text.pdf");
  const int pages = PdfPageCount(printed);
  EXPECT_GE(pages, 2) << printed;
  // The search starts one character before the end, so a form feed closing the text is not taken
  // for a page break. In "a\fb\f" it finds the first one and yields "b\f"; with no earlier break
  // the whole text is used.
  const std::string lastPage = printed.substr(printed.rfind('\f', printed.size() - 2) + 1);
  const std::string lastMz = std::to_string(static_cast<int>(std::lround(spectrum.Peaks.back().mz)));
  EXPECT_NE(lastPage.find(lastMz), std::string::npos) << "the last peak on the last page:\n" << lastPage;

  // The preview is read before the saved setup returns, so both page counts come from the same
  // printer setup.
  const Previewed seen = ReadPreview([text] { text->PrintPreview(); }, dir.path() / "preview.pdf");
  ProgramPrinterSetup() = saved;
  EXPECT_EQ(seen.pages, pages);
  EXPECT_EQ(seen.text, printed);
}

}  // namespace

}  // namespace tolvan
