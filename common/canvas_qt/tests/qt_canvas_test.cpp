// The QPainter canvas on an image, a PDF and an SVG: what it measures and that its lines,
// fills and texts land where they are asked to.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QPicture>
#include <QSvgGenerator>

#include "common/canvas_qt/qt_canvas.h"

namespace canvas {
namespace {

class QtCanvasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_canvas_test";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) app_ = new QGuiApplication(argc, argv);
  }
  static QGuiApplication* app_;
};
QGuiApplication* QtCanvasTest::app_ = nullptr;

TEST_F(QtCanvasTest, DrawsOnAnImage) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QtCanvas c(painter);
    FontSpec font;
    font.pixelHeight = 14;
    c.SetFont(font);
    const FontMetrics m = c.Metrics();
    EXPECT_GT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GT(m.averageWidth, 0);
    EXPECT_GT(c.TextExtent("0000").width, c.TextExtent("00").width);
    c.SetPen(Pen{Rgb(255, 0, 0), 1});
    c.DrawLine(Point{10, 10}, Point{10, 50});
    c.FillRect(Rect{100, 10, 110, 20}, Rgb(0, 0, 255));
    c.SetBrush(Brush{Rgb(0, 255, 0)});
    c.SetPen(Pen{Rgb(0, 255, 0), 1});
    c.DrawPolygon({Point{150, 10}, Point{170, 10}, Point{160, 30}});
    c.SetTextColor(kBlack);
    c.DrawText(20, 60, "Toluene", HAlign::kLeft, VAlign::kTop);
  }
  EXPECT_EQ(image.pixelColor(10, 30), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(11, 30), QColor(255, 255, 255));  // one pixel wide, no antialiasing
  EXPECT_EQ(image.pixelColor(105, 15), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(110, 15), QColor(255, 255, 255));  // right edge exclusive
  EXPECT_EQ(image.pixelColor(160, 15), QColor(0, 255, 0));
  // Some dark pixels where the text is, none above its top.
  int dark = 0;
  int above = 0;
  for (int y = 40; y < 100; ++y) {
    for (int x = 20; x < 120; ++x) {
      if (image.pixelColor(x, y).lightness() < 128) (y < 60 ? above : dark)++;
    }
  }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(above, 0);
}

// Dotted and dash-dot-dot lines leave gaps where a solid line has none.
TEST_F(QtCanvasTest, LineStylesLeaveGaps) {
  QImage image(120, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  const LineStyle styles[] = {LineStyle::kSolid, LineStyle::kDot, LineStyle::kDashDotDot};
  {
    QPainter painter(&image);
    QtCanvas c(painter);
    for (int i = 0; i < 3; ++i) {
      Pen pen{kBlack, 1};
      pen.style = styles[i];
      c.SetPen(pen);
      c.DrawLine(Point{10, 10 + 10 * i}, Point{110, 10 + 10 * i});
    }
  }
  for (int i = 0; i < 3; ++i) {
    int gaps = 0;
    for (int x = 10; x < 110; ++x) gaps += image.pixelColor(x, 10 + 10 * i).lightness() > 128 ? 1 : 0;
    if (styles[i] == LineStyle::kSolid)
      EXPECT_EQ(gaps, 0);
    else
      EXPECT_GT(gaps, 20) << "style " << i;
  }
}

// On a painter that scales the drawing (a page laid out in screen pixels for a printer) the
// thinnest line scales with it; unscaled it stays one device pixel.
TEST_F(QtCanvasTest, ThinnestLineScalesWithThePainter) {
  for (const int scale : {1, 3}) {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.scale(scale, scale);
      QtCanvas c(painter, true);
      c.SetPen(Pen{kBlack, 1});
      c.DrawLine(Point{20, 5}, Point{20, 35});
    }
    int width = 0;
    for (int x = 0; x < image.width(); ++x) width += image.pixelColor(x, 20 * scale).lightness() < 128 ? 1 : 0;
    EXPECT_EQ(width, scale) << "scaled by " << scale;
  }
}

// A print preview records the printer's page and shows it shrunk to the screen: the lines of
// a printed page keep their pixels there, black and as wide as the printer draws them (one
// and two dots), and not a fraction of a pixel in faint grey.
TEST_F(QtCanvasTest, PrintedLinesKeepTheirPixelsWhereThePageIsShownSmaller) {
  QPicture page;
  {
    QPainter painter(&page);
    QtCanvas c(painter, true);
    c.SetPen(Pen{kBlack, 1});
    c.DrawLine(Point{240, 120}, Point{240, 1080});
    c.SetPen(Pen{kBlack, 2});
    c.DrawLine(Point{960, 120}, Point{960, 1080});
  }
  for (const double shown : {1.0, 1.0 / 12}) {
    SCOPED_TRACE("shown at " + std::to_string(shown));
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.scale(shown, shown);
      painter.drawPicture(0, 0, page);
    }
    const int y = static_cast<int>(600 * shown);
    std::vector<int> dark;
    int darkest = 255;
    for (int x = 0; x < image.width(); ++x) {
      const int lightness = image.pixelColor(x, y).lightness();
      darkest = std::min(darkest, lightness);
      if (lightness < 64) dark.push_back(x);
    }
    EXPECT_EQ(darkest, 0);
    const int thin = static_cast<int>(240 * shown);
    const int thick = static_cast<int>(960 * shown);
    EXPECT_EQ(dark, (std::vector<int>{thin, thick - 1, thick})) << "one and two pixels, black";
  }
}

TEST_F(QtCanvasTest, DrawsOnPdfAndSvg) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    QPainter painter(&writer);
    QtCanvas c(painter, true);
    EXPECT_TRUE(c.IsPrinter());
    c.DrawLine(Point{0, 0}, Point{300, 300});
    c.DrawText(100, 100, "m/z", HAlign::kCenter, VAlign::kBaseline);
  }
  EXPECT_TRUE(pdf.startsWith("%PDF"));

  QByteArray svg;
  {
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(100, 100));
    QPainter painter(&generator);
    QtCanvas c(painter);
    c.DrawEllipse(Rect{10, 10, 50, 50});
    c.DrawText(10, 80, "CH3", HAlign::kLeft, VAlign::kBottom);
  }
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("CH3"));
}

}  // namespace
}  // namespace canvas
