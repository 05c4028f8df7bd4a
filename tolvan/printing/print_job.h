#pragma once
// Print jobs and the print loop. A report that is not the picture of one view is a job:
// Begin sets it up on the printer's canvas (and may fix the page count), PrintPage prints
// the page the print information names, End tidies up. RunPrintJob takes a printer (the
// default one, or the one the user picks), selects the 9-point report font and runs the job
// page by page, with every page drawn inside the paper less one inch on every side.
//
// The printer side is reached through PrintDevice and PrinterProvider: Qt's printers and PDF
// writer implement them (ui/qt_print_device.h); nothing here needs Qt.

#include <memory>
#include <string>

#include "common/canvas/canvas.h"

namespace tolvan {

struct PrintInfo {
  int minPage = 1;
  int maxPage = 0xFFFF;  // left open unless Begin sets it
  int currentPage = 0;
  bool continuePrinting = true;
  canvas::Rect drawRect;  // the printable area less the margins
  int pixelsPerInch = 96;  // of the device, for pictures sized in inches
};

class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual void Begin(canvas::Canvas& c, PrintInfo& info) = 0;
  virtual void End(canvas::Canvas& c, PrintInfo& info) {
    (void)c;
    (void)info;
  }
  virtual void PrintPage(canvas::Canvas& c, PrintInfo& info) = 0;
};

// One document on one printer (or PDF file). Coordinates are device pixels of the page, the
// origin at the paper's corner.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual int PixelsPerInch() const = 0;
  // The paper and the part of it the device can print on.
  virtual canvas::Size PaperSize() const = 0;
  virtual canvas::Point PrintableOffset() const { return {}; }
  // Where the pages go, for the user: "the file ...", "the printer ..."; empty when unknown.
  virtual std::string Destination() const { return {}; }
  virtual bool StartDoc(const std::string& name) = 0;
  virtual canvas::Canvas& Canvas() = 0;  // valid between StartDoc and EndDoc/AbortDoc
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDoc() = 0;
  virtual void AbortDoc() = 0;
};

enum class PrintResult {
  kPrinted,
  kCancelled,   // the user cancelled the print dialog
  kNoPrinter,   // no printer is installed, or none could be opened
  kFailed,      // the document or a page could not be finished; the document was aborted
};

class PrinterProvider {
 public:
  virtual ~PrinterProvider() = default;
  // The default printer; null when there is none.
  virtual std::unique_ptr<PrintDevice> DefaultPrinter() = 0;
  // The printer the user picks; null with *cancelled set when the user cancels, null with
  // it clear when no printer is installed.
  virtual std::unique_ptr<PrintDevice> ChoosePrinter(bool* cancelled) = 0;
};

// The pixel height of an Arial font of `points` at `pixelsPerInch`, rounded.
int ArialPixelHeight(int points, int pixelsPerInch);
// The printable part of the paper less the margins (inches); never inverted.
canvas::Rect GetPrintableRect(const PrintDevice& device, double left, double right, double top, double bottom);

// Runs `job` on an opened device: report font, document, pages, end or abort.
PrintResult RunPrintLoop(PrintJob& job, PrintDevice& device, const std::string& documentName = "Tolvan");
// Takes the default printer or asks for one, then runs the print loop; `destination`, when
// given, receives where a printed document went.
PrintResult RunPrintJob(PrintJob& job, bool useDefaultPrinter, PrinterProvider& printers,
                        std::string* destination = nullptr);

// The outcome of a print the user asked for, told, never left silent: the status bar names
// `destination`, where the pages went; a failure says so in a box (4421; 4420 when there was
// no printer to offer). A cancelled print says nothing.
PrintResult TellPrintResult(PrintResult result, const std::string& destination);
// A print the user asked for: the print dialog picks the printer (a PDF file where none is
// installed), the job runs, and the outcome is told (TellPrintResult). Cancel in the dialog
// prints nothing.
PrintResult PrintAsked(PrintJob& job, PrinterProvider& printers);
// A print the user asked for that goes to the default printer without a dialog; where there
// is none, the print dialog offers a PDF file instead. Told as PrintAsked tells it.
PrintResult PrintOnDefaultAsked(PrintJob& job, PrinterProvider& printers);
// The status line after a print to `destination`.
std::string PrintedStatusText(const std::string& destination);

}  // namespace tolvan
