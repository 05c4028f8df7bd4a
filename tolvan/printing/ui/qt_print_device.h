#pragma once
// Print devices on Qt: a printer (QPrinter) or a PDF file (QPdfWriter), drawn through the
// Qt canvas with printer pens. The provider gives the default printer, or none when the
// machine has no printer installed.

#include <QPagedPaintDevice>
#include <QPainter>

#include <filesystem>
#include <string>
#include <memory>

#include "common/canvas_qt/qt_canvas.h"
#include "tolvan/printing/print_job.h"

class QPdfWriter;
class QPrinter;
class QWidget;

namespace tolvan {

class PagedPrintDevice : public PrintDevice {
 public:
  // `device` must outlive this object.
  PagedPrintDevice(QPagedPaintDevice& device, int pixelsPerInch);
  ~PagedPrintDevice() override;

  int PixelsPerInch() const override { return pixelsPerInch_; }
  canvas::Size PaperSize() const override;
  bool StartDoc(const std::string& name) override;
  canvas::Canvas& Canvas() override { return *canvas_; }
  bool StartPage() override;
  bool EndPage() override { return painter_.isActive(); }
  bool EndDoc() override;
  void AbortDoc() override;

 protected:
  virtual void Abort() {}

 private:
  QPagedPaintDevice& device_;
  int pixelsPerInch_;
  QPainter painter_;
  std::unique_ptr<canvas::QtCanvas> canvas_;
  int pages_ = 0;
};

// Holds the PDF writer ahead of the device that paints on it.
struct PdfWriterHolder {
  std::unique_ptr<QPdfWriter> writer;
};

// A PDF file on letter paper at `pixelsPerInch`; an aborted document removes the file.
class PdfPrintDevice : private PdfWriterHolder, public PagedPrintDevice {
 public:
  explicit PdfPrintDevice(const std::filesystem::path& file, int pixelsPerInch = 300);
  ~PdfPrintDevice() override;
  std::string Destination() const override;

 protected:
  void Abort() override;

 private:
  std::filesystem::path file_;
};

// Prints to a PDF file: the provider of tests and of machines that print to files.
class PdfPrinterProvider : public PrinterProvider {
 public:
  explicit PdfPrinterProvider(std::filesystem::path file) : file_(std::move(file)) {}
  std::unique_ptr<PrintDevice> DefaultPrinter() override;
  std::unique_ptr<PrintDevice> ChoosePrinter(bool* cancelled) override;

 private:
  std::filesystem::path file_;
};

// The printer the user chose with "Print Setup" for the whole program (its name, empty for the
// system's default printer) or the PDF file chosen there instead of a printer; the paper and
// orientation it was given there.
struct PrinterSetup {
  std::string printerName;
  std::string pdfFile;  // the file reports are printed into, empty to print on a printer
  bool landscape = false;
  std::string paperName;  // the page size's name, empty for the printer's own
};
PrinterSetup& ProgramPrinterSetup();

// The printers the system knows (CUPS). The default printer: the PDF file "Print Setup" or a
// print dialog chose (a numbered file of its own beside it, NumberedReportFile), else the
// printer chosen there while that is installed, else the system's default one, none when no
// printer is installed. Choosing one runs the print dialog over `parent` (the active window
// when none is given), starting with the program's printer and offering printing into a PDF
// file, the one choice where no printer is installed; what the user picks becomes the
// program's printer, as with "Print Setup".
class SystemPrinterProvider : public PrinterProvider {
 public:
  explicit SystemPrinterProvider(QWidget* parent = nullptr) : parent_(parent) {}
  std::unique_ptr<PrintDevice> DefaultPrinter() override;
  std::unique_ptr<PrintDevice> ChoosePrinter(bool* cancelled) override;

 private:
  QWidget* parent_;
};

// Where a print without a dialog goes while prints go into the PDF file `chosen`: never that
// file, which holds what the user printed there, but the first of "<name>-1.pdf",
// "<name>-2.pdf", ... beside it that does not exist yet.
std::filesystem::path NumberedReportFile(const std::filesystem::path& chosen);

// The file a report is printed into when none was chosen before: "Tolvan report.pdf" in the
// user's documents folder (the home folder when there is none).
std::filesystem::path DefaultReportFile();

// A print the user asked for from a window, on the system's printers (`printers` instead,
// when given: tests print into PDF files).
PrintResult PrintAskedFrom(PrintJob& job, QWidget* parent, PrinterProvider* printers = nullptr);

// The pages PrintAskedFrom would print, in the print preview over `parent`, on the program's
// printer and paper (a PDF file's where no printer is installed): the same job runs through
// the same print loop, so the preview cannot show other pages than the print. A print from
// the preview is told as PrintAskedFrom tells it, and the printer chosen in its print dialog
// becomes the program's; kCancelled when the preview closed without printing.
PrintResult PreviewAskedFrom(PrintJob& job, QWidget* parent);

}  // namespace tolvan
