/*
 * Runs a print job page by page on a device and tells the user how it went. PrintAsked and
 * PrintOnDefaultAsked obtain a printer through RunPrintJob, which hands it to RunPrintLoop;
 * TellPrintResult then turns the result into a status text or a message. The loop and the job
 * share one PrintInfo, through which the job sets the page range or stops early.
 */
#include "tolvan/printing/print_job.h"

#include <algorithm>

#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_ui_hooks.h"

namespace tolvan {

namespace {

constexpr unsigned kStringNoPrinter = 4420;    // "No printer is installed: the report was not printed."
constexpr unsigned kStringPrintFailed = 4421;  // "The report could not be printed."

}  // namespace

// Adding 36, half the divisor, rounds to the nearest pixel: 9 points at 100 pixels per inch are
// 12.5, and (900 + 36) / 72 gives 13.
int ArialPixelHeight(int points, int pixelsPerInch) { return (points * pixelsPerInch + 36) / 72; }

canvas::Rect GetPrintableRect(const PrintDevice& device, double left, double right, double top, double bottom) {
  const int ppi = device.PixelsPerInch();
  const canvas::Size paper = device.PaperSize();
  const canvas::Point offset = device.PrintableOffset();
  canvas::Rect r;
  // The offset is taken off both edges, so it moves the rectangle without changing its width: at
  // 300 pixels per inch, paper 2550 wide, offset 50 and 1-inch margins give 250 to 2200. Only the
  // clamp to 0 can narrow it.
  r.left = std::max(static_cast<int>(ppi * left) - offset.x, 0);
  r.top = std::max(static_cast<int>(ppi * top) - offset.y, 0);
  r.right = paper.width - offset.x - static_cast<int>(ppi * right);
  r.bottom = paper.height - offset.y - static_cast<int>(ppi * bottom);
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

PrintResult RunPrintLoop(PrintJob& job, PrintDevice& device, const std::string& documentName) {
  if (!device.StartDoc(documentName)) {
    device.AbortDoc();
    return PrintResult::kFailed;
  }
  canvas::Canvas& c = device.Canvas();
  const canvas::FontSpec savedFont = c.GetFont();
  canvas::FontSpec font;
  font.family = "Arial";
  font.pixelHeight = ArialPixelHeight(9, device.PixelsPerInch());
  // Selected before Begin, because a job measures its text there and its page count depends on the
  // font.
  c.SetFont(font);

  PrintInfo info;
  info.drawRect = GetPrintableRect(device, 1, 1, 1, 1);
  info.pixelsPerInch = device.PixelsPerInch();
  info.continuePrinting = true;
  job.Begin(c, info);
  bool ok = true;
  // The limits are read again on every pass, so a job can change them or clear continuePrinting
  // while printing. A maxPage of 0 prints no page and leaves ok true.
  for (int page = info.minPage; page <= info.maxPage && info.continuePrinting && ok; ++page) {
    ok = device.StartPage();
    if (!ok) break;
    info.currentPage = page;
    job.PrintPage(c, info);
    ok = device.EndPage();
  }
  // End also runs after a failed page, so a job can tidy up there in either case. The font is put
  // back before EndDoc because the canvas is valid only until then.
  job.End(c, info);
  c.SetFont(savedFont);
  if (ok && device.EndDoc()) return PrintResult::kPrinted;
  device.AbortDoc();
  return PrintResult::kFailed;
}

PrintResult RunPrintJob(PrintJob& job, bool useDefaultPrinter, PrinterProvider& printers, std::string* destination) {
  std::unique_ptr<PrintDevice> device;
  if (useDefaultPrinter) {
    device = printers.DefaultPrinter();
    if (!device) return PrintResult::kNoPrinter;
  } else {
    bool cancelled = false;
    device = printers.ChoosePrinter(&cancelled);
    if (!device) return cancelled ? PrintResult::kCancelled : PrintResult::kNoPrinter;
  }
  const PrintResult result = RunPrintLoop(job, *device);
  // Cleared when the run fails, so no old text is taken for a destination. The earlier returns
  // leave it as the caller set it.
  if (destination != nullptr) *destination = result == PrintResult::kPrinted ? device->Destination() : std::string();
  return result;
}

std::string PrintedStatusText(const std::string& destination) {
  return destination.empty() ? std::string("Printed.") : "Printed to " + destination + ".";
}

PrintResult TellPrintResult(PrintResult result, const std::string& destination) {
  switch (result) {
    case PrintResult::kPrinted:
      if (EngineUiHooks* hooks = GetEngineUiHooks()) hooks->ShowStatusText(PrintedStatusText(destination));
      break;
    case PrintResult::kNoPrinter: ShowMessage(kStringNoPrinter); break;
    case PrintResult::kFailed: ShowMessage(kStringPrintFailed); break;
    case PrintResult::kCancelled: break;
  }
  return result;
}

PrintResult PrintAsked(PrintJob& job, PrinterProvider& printers) {
  std::string destination;
  const PrintResult result = RunPrintJob(job, false, printers, &destination);
  return TellPrintResult(result, destination);
}

PrintResult PrintOnDefaultAsked(PrintJob& job, PrinterProvider& printers) {
  std::string destination;
  const PrintResult result = RunPrintJob(job, true, printers, &destination);
  // kNoPrinter is returned before the job has begun, so the job can still be run from the start.
  // Returning here leaves the telling to PrintAsked, and the user gets one message.
  if (result == PrintResult::kNoPrinter) return PrintAsked(job, printers);
  return TellPrintResult(result, destination);
}

}  // namespace tolvan
