/*
 * Prints pages through one QPainter opened on a Qt paged device, either a printer or a PDF file. A
 * print calls StartDoc, then StartPage and EndPage for each page, then EndDoc or AbortDoc, and the
 * canvas exists only between StartDoc and those last two. The providers choose the device from the
 * one PrinterSetup held by ProgramPrinterSetup. An accepted print dialog or a finished preview
 * print writes the user's choice back there, so it steers later prints.
 */
#include "tolvan/printing/ui/qt_print_device.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <optional>

#include "common/desktop_qt/print_preview.h"

namespace tolvan {

PagedPrintDevice::PagedPrintDevice(QPagedPaintDevice& device, int pixelsPerInch)
    : device_(device), pixelsPerInch_(pixelsPerInch) {}

PagedPrintDevice::~PagedPrintDevice() {
  if (painter_.isActive()) painter_.end();
}

canvas::Size PagedPrintDevice::PaperSize() const {
  // The full rectangle includes the margins and follows the orientation. Letter paper at 300
  // pixels per inch gives 8.5 * 300 = 2550 by 11 * 300 = 3300; fractions are cut off.
  const QSizeF inches = device_.pageLayout().fullRect(QPageLayout::Inch).size();
  return canvas::Size{static_cast<int>(inches.width() * pixelsPerInch_), static_cast<int>(inches.height() * pixelsPerInch_)};
}

bool PagedPrintDevice::StartDoc(const std::string& name) {
  (void)name;
  // A device that cannot be opened, such as a file in a folder that refuses writing, fails here,
  // before a canvas is made.
  if (!painter_.begin(&device_)) return false;
  canvas_ = std::make_unique<canvas::QtCanvas>(painter_, true);
  pages_ = 0;
  return true;
}

// A document of three pages calls newPage twice: the count is 0 on the first call, so only the
// second and third ask the device for a page.
bool PagedPrintDevice::StartPage() {
  if (!painter_.isActive()) return false;
  // The first page comes with the document.
  if (pages_++ > 0 && !device_.newPage()) return false;
  return true;
}

bool PagedPrintDevice::EndDoc() {
  // The canvas draws through painter_, so it goes before the painter ends. The result is false
  // when the painter was not active or could not finish.
  canvas_.reset();
  return painter_.end();
}

void PagedPrintDevice::AbortDoc() {
  canvas_.reset();
  // Painting ends before Abort runs, so the PDF writer is done with its file by the time
  // PdfPrintDevice removes it.
  if (painter_.isActive()) painter_.end();
  Abort();
}

namespace {

std::unique_ptr<QPdfWriter> MakePdfWriter(const std::filesystem::path& file, int pixelsPerInch) {
  auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(file.string()));
  writer->setResolution(pixelsPerInch);
  // Zero margins put the origin at the paper's corner, so the drawing area matches what PaperSize
  // reports.
  writer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  writer->setCreator("Tolvan");
  return writer;
}

// QPrinter at its own resolution, the whole paper addressable; the printer is borrowed (a
// print preview's) or owned.
class PrinterDevice : public PagedPrintDevice {
 public:
  // The resolution is read once, here. Set it on the printer before making the device, since
  // PixelsPerInch and PaperSize keep this value.
  explicit PrinterDevice(QPrinter& printer) : PagedPrintDevice(printer, printer.resolution()), printer_(printer) {}
  // The reference is bound to the printer first and the pointer moved afterwards. Moving a
  // unique_ptr leaves the QPrinter where it is, so printer_ stays valid.
  explicit PrinterDevice(std::unique_ptr<QPrinter> owned) : PrinterDevice(*owned) { owned_ = std::move(owned); }
  std::string Destination() const override {
    if (printer_.outputFormat() == QPrinter::PdfFormat) return "the file " + printer_.outputFileName().toStdString();
    return "the printer " + printer_.printerName().toStdString();
  }
  canvas::Point PrintableOffset() const override {
    // Both rectangles are in device pixels, so the offset is in the same unit as the drawing.
    // Paper starting at 0 and a page starting at 50 give 50.
    const QRect paper = printer_.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer_.pageRect(QPrinter::DevicePixel).toRect();
    return canvas::Point{page.left() - paper.left(), page.top() - paper.top()};
  }

 protected:
  void Abort() override { printer_.abort(); }

 private:
  QPrinter& printer_;
  std::unique_ptr<QPrinter> owned_;
};

}  // namespace

// Bases are built in the order they are declared, so the writer exists when PagedPrintDevice takes
// its reference, and it is destroyed after that base.
PdfPrintDevice::PdfPrintDevice(const std::filesystem::path& file, int pixelsPerInch)
    : PdfWriterHolder{MakePdfWriter(file, pixelsPerInch)}, PagedPrintDevice(*writer, pixelsPerInch), file_(file) {}

PdfPrintDevice::~PdfPrintDevice() = default;

std::string PdfPrintDevice::Destination() const { return "the file " + file_.string(); }

void PdfPrintDevice::Abort() {
  std::error_code ignored;
  // The error code form does not throw, so a file that was never created is no problem here.
  std::filesystem::remove(file_, ignored);
}

std::unique_ptr<PrintDevice> PdfPrinterProvider::DefaultPrinter() { return std::make_unique<PdfPrintDevice>(file_); }

// There is no dialog, so this can't be cancelled; `cancelled` may be null.
std::unique_ptr<PrintDevice> PdfPrinterProvider::ChoosePrinter(bool* cancelled) {
  if (cancelled) *cancelled = false;
  return DefaultPrinter();
}

PrinterSetup& ProgramPrinterSetup() {
  // One instance for the whole program, made on the first call. Callers get a reference to it, so
  // a change shows in the next print.
  static PrinterSetup setup;
  return setup;
}

namespace {

// The paper "Print Setup" named, when the PDF output knows it.
std::optional<QPageSize> PdfPageSize(const std::string& name) {
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
    // The match is exact, including case. An unknown name gives nothing, and callers then leave
    // the printer's own paper size alone.
    if (size.isValid() && size.name().toStdString() == name) return size;
  }
  return std::nullopt;
}

// Qt writes the PDF itself, so this needs no printer installed.
std::unique_ptr<PrintDevice> PdfFilePrinter(const PrinterSetup& setup, const std::filesystem::path& file) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // The format is set explicitly so that a file name without a .pdf ending still produces a PDF.
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(file.string()));
  if (const auto size = PdfPageSize(setup.paperName)) printer->setPageSize(*size);
  printer->setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer->setFullPage(true);
  return std::make_unique<PrinterDevice>(std::move(printer));
}

}  // namespace

std::filesystem::path NumberedReportFile(const std::filesystem::path& chosen) {
  // For "docs/report.pdf" the stem is "docs/report" and the extension ".pdf". The first candidate
  // is "docs/report-1.pdf"; if that is taken, "docs/report-2.pdf".
  const std::filesystem::path stem = chosen.parent_path() / chosen.stem();
  const std::string extension = chosen.extension().string();
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = stem;
    candidate += "-" + std::to_string(n) + extension;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // taken.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
}

std::unique_ptr<PrintDevice> SystemPrinterProvider::DefaultPrinter() {
  const PrinterSetup& setup = ProgramPrinterSetup();
  // No dialog asks before this print: the file the user printed into stays as it is.
  if (!setup.pdfFile.empty()) return PdfFilePrinter(setup, NumberedReportFile(setup.pdfFile));
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(setup.printerName));
  // A printer that has been removed since it was chosen gives a null info, and the system's
  // default takes its place.
  if (setup.printerName.empty() || info.isNull()) info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return nullptr;
  printer->setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // Only sizes this printer supports are considered, unlike PdfPageSize, which searches Qt's whole
  // list. An empty or unsupported name leaves the printer's size unchanged.
  for (const QPageSize& size : info.supportedPageSizes()) {
    if (size.name().toStdString() == setup.paperName) printer->setPageSize(size);
  }
  printer->setFullPage(true);
  return std::make_unique<PrinterDevice>(std::move(printer));
}

std::filesystem::path DefaultReportFile() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt can name a documents folder that does not exist on disk, hence the directory check.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return std::filesystem::path(folder.toStdString()) / "Tolvan report.pdf";
}

namespace {

// The printer a print starts on, in its dialog, and a preview shows: the program's printer,
// paper and orientation; a PDF file where prints go into one or no printer is installed.
std::unique_ptr<QPrinter> ProgramPrinter(const PrinterSetup& setup) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  const QPrinterInfo chosen = QPrinterInfo::printerInfo(QString::fromStdString(setup.printerName));
  // If any of these conditions fails, the QPrinter stays on the printer Qt gave it when it was
  // made.
  if (setup.pdfFile.empty() && !setup.printerName.empty() && !chosen.isNull()) {
    printer->setPrinterName(chosen.printerName());
  }
  // Without a printer the dialog can only write a file: it starts on the last one or a new one.
  if (!setup.pdfFile.empty() || QPrinterInfo::availablePrinters().isEmpty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    const std::string file = setup.pdfFile.empty() ? DefaultReportFile().string() : setup.pdfFile;
    printer->setOutputFileName(QString::fromStdString(file));
  }
  // Paper and orientation come after the printer or file is settled, so they apply to the final
  // output. Full page mode is left to the callers.
  if (const auto size = PdfPageSize(setup.paperName)) printer->setPageSize(*size);
  printer->setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  return printer;
}

// What the user picked in a print dialog becomes the program's printer, as with "Print
// Setup"; true when the pages go into a file.
bool KeepChosenPrinter(const QPrinter& printer) {
  PrinterSetup& setup = ProgramPrinterSetup();
  // PDF output without a file name counts as a printer choice. At most one of printerName and
  // pdfFile is filled below, because DefaultPrinter tries the file first.
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  setup.printerName = toFile ? "" : printer.printerName().toStdString();
  setup.pdfFile = toFile ? printer.outputFileName().toStdString() : "";
  setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  setup.paperName = printer.pageLayout().pageSize().name().toStdString();
  return toFile;
}

}  // namespace

std::unique_ptr<PrintDevice> SystemPrinterProvider::ChoosePrinter(bool* cancelled) {
  if (cancelled) *cancelled = false;
  std::unique_ptr<QPrinter> printer = ProgramPrinter(ProgramPrinterSetup());

  // The dialog works on this same QPrinter, so the user's choices are read from it afterwards.
  QPrintDialog dialog(printer.get(), parent_ != nullptr ? parent_ : QApplication::activeWindow());
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) {
    // Null with `cancelled` set means the user backed out; null without it means the chosen
    // printer can't be used.
    if (cancelled) *cancelled = true;
    return nullptr;
  }
  const bool toFile = KeepChosenPrinter(*printer);
  if (!toFile && !printer->isValid()) return nullptr;
  printer->setFullPage(true);
  return std::make_unique<PrinterDevice>(std::move(printer));
}

PrintResult PrintAskedFrom(PrintJob& job, QWidget* parent, PrinterProvider* printers) {
  // Made even when `printers` is given, but then unused. It shows no dialog until asked for a
  // printer.
  SystemPrinterProvider system(parent);
  return PrintAsked(job, printers != nullptr ? *printers : system);
}

PrintResult PreviewAskedFrom(PrintJob& job, QWidget* parent) {
  std::unique_ptr<QPrinter> printer = ProgramPrinter(ProgramPrinterSetup());
  printer->setFullPage(true);
  // Each paint is kept: once the preview's print button printed, the last one was that print.
  PrintResult painted = PrintResult::kCancelled;
  std::string destination;
  const bool printed = desktop::ShowPrintPreview(parent != nullptr ? parent : QApplication::activeWindow(), *printer,
                                                 [&](QPrinter& pages) {
                                                   // The device borrows the preview's printer and lives
                                                   // for one paint, so the destination is copied out
                                                   // before it goes.
                                                   PrinterDevice device(pages);
                                                   painted = RunPrintLoop(job, device);
                                                   destination = device.Destination();
                                                 });
  // Closing the preview without printing leaves the program's printer setup unchanged.
  if (!printed) return PrintResult::kCancelled;
  KeepChosenPrinter(*printer);
  return TellPrintResult(painted, destination);
}

}  // namespace tolvan
