#pragma once
// Qt's print preview over a program's own page drawing: the function that paints the pages
// of a print paints the preview's pages too, so the preview shows what the print gives.

#include <functional>

class QPrinter;
class QWidget;

namespace desktop {

// Paints every page of the document on `printer` (its first page is open; newPage() starts
// the next).
using PagePainter = std::function<void(QPrinter& printer)>;

// The pages `paintPages` draws, in the print preview window, modal over `parent`; its print
// button prints them on `printer` with the same painter. Needs no printer installed: give a
// printer in PDF mode, which previews (and prints into a file) without one.
// True when the preview's print button printed: that print was the last call of `paintPages`,
// on `printer` as the print dialog left it (the printer, file and paper the user chose).
bool ShowPrintPreview(QWidget* parent, QPrinter& printer, const PagePainter& paintPages);

// Whether a print preview is open; windows hold their timers meanwhile.
bool PrintPreviewShown();
// Closes an open print preview, so that the program can close behind it.
void ClosePrintPreview();

}  // namespace desktop
