/*
 * Feeds one virtual Draw from several outputs: the window, a raster copy, an SVG copy and a
 * printed page. The window and both copies fill the background, set screenFont on a QtCanvas and
 * pass a rectangle in view coordinates. CopyToClipboard goes through AddPictureCopies, which
 * renders both formats. The rubber band runs an event loop of its own, so its caller waits until
 * the drag ends.
 */
#include "tolvan/views/ui/tolvan_view.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRubberBand>
#include <QSvgGenerator>
#include <algorithm>

#include "common/canvas_qt/qt_canvas.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

// Prints the view as a single page without its colours. It keeps only a reference, so the view has
// to outlive the job.
class ViewPrintJob : public PrintJob {
 public:
  explicit ViewPrintJob(CTolvanView& view) : view_(view) {}
  void Begin(canvas::Canvas&, PrintInfo& info) override { info.maxPage = 1; }
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override { view_.Draw(c, info.drawRect, false); }

 private:
  CTolvanView& view_;
};

}  // namespace

CTolvanView::CTolvanView(QWidget* parent) : QAbstractScrollArea(parent), backgroundColor(ViewScreen().windowColor) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
}

void CTolvanView::paintEvent(QPaintEvent* event) {
  if (event->rect().isEmpty()) return;
  // Qt paints widgets off-screen and copies back only the damaged region.
  QPainter painter(viewport());
  const QRect client = viewport()->rect();
  painter.fillRect(client, ToQColor(backgroundColor));
  canvas::QtCanvas c(painter);
  c.SetFont(screenFont);
  Draw(c, ToCanvasRect(client), true);
}

QImage CTolvanView::RenderBitmapCopy(const QRect& area, bool colour) {
  const QRect r = area.isEmpty() ? viewport()->rect() : area;
  QImage image(r.size(), QImage::Format_RGB32);
  image.fill(colour ? ToQColor(backgroundColor) : QColor(Qt::white));
  {
    QPainter painter(&image);
    // Moves the area's corner to the image's: for an area at (40, 30), what is drawn at (40, 30)
    // lands on pixel (0, 0).
    painter.translate(-r.topLeft());
    canvas::QtCanvas c(painter);
    c.SetFont(screenFont);
    DrawBitmapCopy(c, ToCanvasRect(r), colour);
  }
  // ThresholdDither makes each pixel plainly black or white instead of scattering dots for greys.
  // The block above ends the painter before the image is converted.
  return colour ? image : image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

QByteArray CTolvanView::RenderSvgCopy(const QRect& area, bool colour) {
  const QRect r = area.isEmpty() ? viewport()->rect() : area;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(r.size());
  svg.setViewBox(QRect(QPoint(0, 0), r.size()));
  {
    QPainter painter(&svg);
    // The background is painted before the shift because its rectangle is given in output
    // coordinates, starting at (0, 0).
    painter.fillRect(QRect(QPoint(0, 0), r.size()), colour ? ToQColor(backgroundColor) : QColor(Qt::white));
    painter.translate(-r.topLeft());
    canvas::QtCanvas c(painter);
    c.SetFont(screenFont);
    DrawMetafileCopy(c, ToCanvasRect(r), colour);
  }
  // QSvgGenerator completes the document when its painter ends; the inner block makes that happen
  // before the bytes are returned.
  return bytes;
}

bool CTolvanView::CopyToClipboard(const QRect& area, bool colour) {
  const QRect r = area.isEmpty() ? viewport()->rect() : area;
  if (r.isEmpty()) return false;
  auto* mime = new QMimeData;
  AddPictureCopies(*mime, r, colour);
  QApplication::clipboard()->setMimeData(mime);
  return true;
}

void CTolvanView::AddPictureCopies(QMimeData& copy, const QRect& area, bool colour) {
  copy.setData("image/svg+xml", RenderSvgCopy(area, colour));
  copy.setImageData(RenderBitmapCopy(area, colour));
}

std::unique_ptr<PrintJob> CTolvanView::MakePrintJob() { return std::make_unique<ViewPrintJob>(*this); }

namespace {

// Follows the mouse on `window` until the left button is released (accepted) or a key or
// the right button ends the drag.
class RubberBandTracker : public QObject {
 public:
  RubberBandTracker(QWidget* window, QPoint start) : window_(window), start_(start), band_(QRubberBand::Rectangle, window) {
    band_.setGeometry(QRect(start, start));
  }
  // Returning true swallows the event, so the window itself does not react to the mouse or keys
  // during the drag.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton) return true;
        const QPoint end = mouse->position().toPoint();
        // Sorting the corners lets the drag go in any direction: from (10, 50) to (30, 20) gives
        // (10, 20) to (30, 50). QRect includes both corners, so a click without movement is
        // accepted as a 1 x 1 rectangle.
        rect_ = QRect(QPoint(std::min(start_.x(), end.x()), std::min(start_.y(), end.y())),
                      QPoint(std::max(start_.x(), end.x()), std::max(start_.y(), end.y())));
        if (event->type() == QEvent::MouseButtonRelease) {
          accepted_ = true;
          loop_.quit();
        } else {
          band_.setGeometry(rect_);
          band_.show();
        }
        return true;
      }
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) loop_.quit();
        return true;
      case QEvent::KeyPress:
        loop_.quit();
        return true;
      default:
        return false;
    }
  }
  // The grabs send mouse and key input to the window, and so through the filter, until loop_
  // quits. The result is written only when the drag was accepted.
  bool Run(QRect* result) {
    window_->installEventFilter(this);
    window_->grabMouse();
    window_->grabKeyboard();
    loop_.exec();
    window_->releaseKeyboard();
    window_->releaseMouse();
    window_->removeEventFilter(this);
    band_.hide();
    if (accepted_) *result = rect_;
    return accepted_;
  }

 private:
  QWidget* window_;
  QPoint start_;
  QRubberBand band_;
  QEventLoop loop_;
  QRect rect_;
  bool accepted_ = false;
};

}  // namespace

bool TrackRubberBand(QRect* result, QWidget* window, QPoint start) {
  RubberBandTracker tracker(window, start);
  return tracker.Run(result);
}

}  // namespace tolvan
