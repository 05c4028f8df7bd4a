#pragma once
// The base of every view that paints its own picture: one Draw, supplied by the derived
// view, serves the screen (on the view's background), printing (one page inside one-inch
// margins, black on white) and copies to the clipboard (an image and an SVG picture, in the
// view's colours or black and white). TrackRubberBand lets the user drag a rectangle.

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QImage>
#include <memory>

class QMimeData;

#include "common/canvas/canvas.h"
#include "tolvan/printing/print_job.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

class CTolvanView : public QAbstractScrollArea {
 public:
  explicit CTolvanView(QWidget* parent = nullptr);

  // Draws the whole picture into `area`; `useViewColors` is false for printing and
  // black-and-white copies, which are drawn black on white.
  virtual void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) = 0;
  // What the copies show; a view whose copy shows less than the screen overrides these.
  virtual void DrawBitmapCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
    Draw(c, area, useViewColors);
  }
  virtual void DrawMetafileCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
    Draw(c, area, useViewColors);
  }

  // The picture of `area` (view coordinates from the top-left corner; empty: the whole
  // view) as an image (monochrome for black and white) and as an SVG picture, both on the
  // clipboard. False when the picture is empty.
  bool CopyToClipboard(const QRect& area, bool colour);
  // The same two pictures added to `copy`, for copies that carry more.
  void AddPictureCopies(QMimeData& copy, const QRect& area, bool colour);
  QImage RenderBitmapCopy(const QRect& area, bool colour);
  QByteArray RenderSvgCopy(const QRect& area, bool colour);

  // One page: the picture inside the page less the margins, in the report font.
  std::unique_ptr<PrintJob> MakePrintJob();

  canvas::FontSpec screenFont;
  ColorRef backgroundColor;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Lets the user drag a rectangle from `start` (in `window`'s coordinates) with the left
// button held: true with the normalised rectangle when the button is released, false when a
// key or the right button ends the drag first.
bool TrackRubberBand(QRect* result, QWidget* window, QPoint start);

}  // namespace tolvan
