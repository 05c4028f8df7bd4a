#include "tolvan/printing/print_job.h"

#include <algorithm>

namespace tolvan {

int ArialPixelHeight(int points, int pixelsPerInch) { return (points * pixelsPerInch + 36) / 72; }

canvas::Rect GetPrintableRect(const PrintDevice& device, double left, double right, double top, double bottom) {
  const int ppi = device.PixelsPerInch();
  const canvas::Size paper = device.PaperSize();
  const canvas::Point offset = device.PrintableOffset();
  canvas::Rect r;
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
  c.SetFont(font);

  PrintInfo info;
  info.drawRect = GetPrintableRect(device, 1, 1, 1, 1);
  info.pixelsPerInch = device.PixelsPerInch();
  info.continuePrinting = true;
  job.Begin(c, info);
  bool ok = true;
  for (int page = info.minPage; page <= info.maxPage && info.continuePrinting && ok; ++page) {
    ok = device.StartPage();
    if (!ok) break;
    info.currentPage = page;
    job.PrintPage(c, info);
    ok = device.EndPage();
  }
  job.End(c, info);
  c.SetFont(savedFont);
  if (ok && device.EndDoc()) return PrintResult::kPrinted;
  device.AbortDoc();
  return PrintResult::kFailed;
}

PrintResult RunPrintJob(PrintJob& job, bool useDefaultPrinter, PrinterProvider& printers) {
  std::unique_ptr<PrintDevice> device;
  if (useDefaultPrinter) {
    device = printers.DefaultPrinter();
    if (!device) return PrintResult::kNoPrinter;
  } else {
    bool cancelled = false;
    device = printers.ChoosePrinter(&cancelled);
    if (!device) return cancelled ? PrintResult::kCancelled : PrintResult::kNoPrinter;
  }
  return RunPrintLoop(job, *device);
}

}  // namespace tolvan
