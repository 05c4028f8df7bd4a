/*
 * Sets up a PDF writer or a printer with the same resolution, layout and title, then has one
 * helper run the caller's drawing function on it. Success needs both the drawing and the closing
 * of the painter to succeed.
 */
#include "brenzik/shell/ui/page_printing.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "common/desktop_qt/print_preview.h"

namespace brenzik {

namespace {

QPageLayout LayoutOf(const PageFormat& format) {
  return QPageLayout(QPageSize(format.paper), format.orientation, QMarginsF(0, 0, 0, 0));
}

bool PaintOn(QPagedPaintDevice& device, const PagePainter& paint) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const bool painted = paint(painter, device);
  // Closing comes first in the expression, so the painter is ended even when the drawing failed,
  // and an error while finishing the output counts as failure too.
  return painter.end() && painted;
}

}  // namespace

bool PrintPageToPdf(const QString& file, const PageFormat& format, const PagePainter& paint) {
  QPdfWriter writer(file);
  writer.setResolution(format.resolution);
  writer.setPageLayout(LayoutOf(format));
  writer.setTitle(format.title);
  return PaintOn(writer, paint);
}

QString PreviewPage(QWidget* parent, const PageFormat& format, const PagePainter& paint) {
  QPrinter printer(QPrinter::HighResolution);
  // A PDF printer previews without a printer installed.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(format.resolution);
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(format));
  printer.setDocName(format.title);
  // Once the preview's print button printed, the last paint was that print.
  bool painted = false;
  const bool printed =
      desktop::ShowPrintPreview(parent, printer, [&](QPrinter& pages) { painted = PaintOn(pages, paint); });
  if (!printed || painted) return {};
  // A printer still in PDF format is named by its file, one in another format by its printer name.
  return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
}

}  // namespace brenzik
