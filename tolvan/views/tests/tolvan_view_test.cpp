/*
 * Checks the copy, print and rubber-band services that a view gets from its base class. SquareView
 * supplies only the drawing and records the area and colour mode of each call, so the tests can
 * tell which path was taken. Image tests compare one pixel inside the square with one outside it.
 */
#include "tolvan/views/ui/tolvan_view.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

// A red square in view colours, a black one otherwise.
class SquareView : public CTolvanView {
 public:
  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override {
    drawnWithViewColors.push_back(useViewColors);
    drawnAreas.push_back(area);
    // The low byte of the colour is red, so 0x0000FF comes out as pure red in the copied image.
    c.FillRect({area.left + 10, area.top + 10, area.left + 30, area.top + 30}, useViewColors ? 0x0000FF : 0);
  }
  std::vector<bool> drawnWithViewColors;
  std::vector<canvas::Rect> drawnAreas;
};

class TolvanViewTest : public ::testing::Test {
 protected:
  TolvanViewTest() {
    // Green differs from both the square and white paper, so a copy shows which background it was
    // given.
    view_.backgroundColor = Rgb(0, 255, 0);
    view_.resize(100, 80);
    view_.show();
  }
  // Must stay above view_, because members are built in declaration order.
  QApplication& app_ = GuiTestApp();  // before any widget
  SquareView view_;
};

TEST_F(TolvanViewTest, ColourCopyIsTheScreenPictureOnTheViewBackground) {
  // The empty rectangle stands for the whole view, hence the 100 by 80 image below.
  ASSERT_TRUE(view_.CopyToClipboard({}, true));
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->data("image/svg+xml").contains("<svg"));
  const QImage image = qvariant_cast<QImage>(mime->imageData());
  ASSERT_EQ(image.size(), QSize(100, 80));
  EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(60, 60), QColor(0, 255, 0));
  EXPECT_TRUE(view_.drawnWithViewColors.back());
}

TEST_F(TolvanViewTest, BlackAndWhiteCopyIsMonochromeOnWhite) {
  const QImage image = view_.RenderBitmapCopy(QRect(0, 0, 100, 40), false);
  EXPECT_EQ(image.format(), QImage::Format_Mono);
  EXPECT_EQ(image.size(), QSize(100, 40));
  EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::black));
  // The green background is not used in this mode.
  EXPECT_EQ(image.pixelColor(60, 35), QColor(Qt::white));
  EXPECT_FALSE(view_.drawnWithViewColors.back());
}

TEST_F(TolvanViewTest, PrintingIsOnePageInsideTheMargins) {
  std::unique_ptr<PrintJob> job = view_.MakePrintJob();
  canvas::RecordingCanvas c(true);
  PrintInfo info;
  info.drawRect = {96, 96, 700, 1000};
  job->Begin(c, info);
  EXPECT_EQ(info.maxPage, 1);
  info.currentPage = 1;
  job->PrintPage(c, info);
  EXPECT_EQ(view_.drawnAreas.back(), info.drawRect);
  EXPECT_FALSE(view_.drawnWithViewColors.back());
}

TEST_F(TolvanViewTest, RubberBandEndsWithTheReleaseOrIsCancelled) {
  QWidget* window = view_.viewport();
  // TrackRubberBand returns only when the drag ends, so the events are queued beforehand and run
  // while it waits.
  QTimer::singleShot(0, [window] {
    QTest::mouseMove(window, QPoint(10, 50));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 50));
  });
  QRect result;
  ASSERT_TRUE(TrackRubberBand(&result, window, QPoint(60, 20)));
  // The drag runs left and down from (60, 20), and the result is put in order: left 10, top 20,
  // right 60, bottom 50.
  EXPECT_EQ(result, QRect(QPoint(10, 20), QPoint(60, 50)));

  QTimer::singleShot(0, [window] {
    QTest::mouseMove(window, QPoint(30, 30));
    QTest::keyClick(window, Qt::Key_Escape);
  });
  QRect untouched(1, 2, 3, 4);
  // A cancelled drag returns false and must not write to the caller's rectangle.
  EXPECT_FALSE(TrackRubberBand(&untouched, window, QPoint(60, 20)));
  EXPECT_EQ(untouched, QRect(1, 2, 3, 4));
}

}  // namespace

}  // namespace tolvan
