#pragma once
// A pane's printed page, into a PDF file (the stand-in for the printer) or into the print
// preview: one drawing function paints the page for both, on the same paper at the same
// resolution, so the preview shows what the file receives.

#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <functional>

class QPainter;
class QPaintDevice;
class QWidget;

namespace brenzik {

struct PageFormat {
  QPageSize::PageSizeId paper = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  int resolution = 300;
  QString title;
};

// Paints the page on `painter`, which is open on `device` (the whole paper, no margins, at the
// format's resolution); false when nothing could be printed.
using PagePainter = std::function<bool(QPainter& painter, const QPaintDevice& device)>;

// False when the file cannot be written or the page not painted.
bool PrintPageToPdf(const QString& file, const PageFormat& format, const PagePainter& paint);
// The page in the print preview over `parent`; needs no printer installed. Returns where the
// preview's print button could not print the page (the file, or the printer's name); empty
// when it printed or was not pressed.
QString PreviewPage(QWidget* parent, const PageFormat& format, const PagePainter& paint);

}  // namespace brenzik
