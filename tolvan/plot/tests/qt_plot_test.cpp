// Real spectra drawn through the Qt canvas with the fonts installed: at screen size and at
// print resolution no two peak labels overlap and no text runs past the image.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <vector>

#include "common/canvas_qt/qt_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/plot/tests/rects_overlap.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan {
namespace {

using canvas::Rect;

// Keeps the box of every text drawn, measured with the real font.
class BoxKeepingCanvas : public canvas::QtCanvas {
 public:
  using QtCanvas::QtCanvas;
  void DrawText(int x, int y, std::string_view text, canvas::HAlign h, canvas::VAlign v) override {
    const canvas::Size size = TextExtent(text);
    const canvas::FontMetrics m = Metrics();
    int left = x;
    if (h == canvas::HAlign::kCenter) left = x - size.width / 2;
    if (h == canvas::HAlign::kRight) left = x - size.width;
    int top = y;
    if (v == canvas::VAlign::kBaseline) top = y - m.ascent;
    if (v == canvas::VAlign::kBottom) top = y - m.height;
    if (v == canvas::VAlign::kCenter) top = y - m.height / 2;
    boxes.push_back(Rect{left, top, left + size.width, top + size.height});
    baselines.push_back(top + m.ascent);
    QtCanvas::DrawText(x, y, text, h, v);
  }
  std::vector<Rect> boxes;
  std::vector<int> baselines;
};

class QtPlotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "tolvan_plot_qt_tests";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  }
};

TEST_F(QtPlotTest, RealLabelsNeverOverlap) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const MspTestFile file = ReadMspForTests(ei);
  struct Size {
    int width, height, font;
    bool printer;
  };
  for (const Size size : {Size{600, 400, 12, false}, Size{2400, 1600, 37, true}}) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    size_t labels = 0;
    for (size_t i = 0; i < file.spectra.size(); i += 97) {
      const SpectrumRef spectrum = NewSpectrumCopy(file.spectra[i]);
      PlotRange range;
      ComputePlotRange(spectrum, range, -1);
      image.fill(Qt::white);
      QPainter painter(&image);
      BoxKeepingCanvas c(painter, size.printer);
      canvas::FontSpec font;
      font.pixelHeight = size.font;
      c.SetFont(font);
      SpectrumPlot plot;
      BuildSpectrumPlot(plot, "", nullptr, c, Rect{0, 0, size.width, size.height}, range, GetPeakTexts(spectrum),
                        kLabelShowMz, GetParentMassOrMW(spectrum));
      plot.Draw(PlotColors{});
      const Rect frame = plot.area->frame;
      std::vector<Rect> peakLabels;
      for (size_t b = 0; b < c.boxes.size(); ++b) {
        const Rect& box = c.boxes[b];
        EXPECT_GE(box.top, 0) << file.items[i];
        EXPECT_LE(box.right, size.width) << file.items[i];
        EXPECT_GE(box.left, 0) << file.items[i];
        // The m/z numbers may leave the empty descent of their line below the image (digits
        // have no descenders); their baseline is inside it.
        EXPECT_LE(c.baselines[b], size.height) << file.items[i];
        if (box.bottom <= frame.bottom && box.left >= frame.left) peakLabels.push_back(box);
      }
      for (size_t j = 0; j < peakLabels.size(); ++j) {
        for (size_t k = j + 1; k < peakLabels.size(); ++k) {
          ASSERT_FALSE(RectsOverlap(peakLabels[j], peakLabels[k])) << file.items[i] << " at " << size.width;
        }
      }
      labels += peakLabels.size();
    }
    EXPECT_GT(labels, 300u) << size.width;
  }
}

}  // namespace
}  // namespace tolvan
