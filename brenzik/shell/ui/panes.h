#pragma once
// The pane fonts as Qt and the canvas use them. The spectrum pane is spectrum_view.h, the
// structure pane structure_pane.h.

#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

#include "brenzik/document/interpreter_settings.h"
#include "common/canvas/canvas.h"

class QPainter;
class QWidget;

namespace brenzik {

class BrenzikDoc;
class DocView;

// A pane font as Qt draws it; a font of size 0 (none stored) is 8-point sans serif.
QFont PaneFontToQFont(const PaneFont& font);
PaneFont QFontToPaneFont(const QFont& font);
// The canvas font of a pane font at the screen's resolution.
canvas::FontSpec PaneCanvasFont(const QFont& font);

// A pane's "Font" command: the font dialog titled `title` on the pane's font. The chosen
// font becomes the pane's; with "Apply to all views" checked it goes to the other panes too
// (hint 1159 from `sender`). False when the dialog was cancelled.
bool ChangeFontOfView(QWidget* parent, BrenzikDoc& doc, Pane pane, const QString& title, DocView* sender);

// Printed pages are laid out in screen pixels, 96 to the inch, and scaled to the printer's
// resolution: lines, bars and the room around labels keep the proportions they have on the
// screen instead of shrinking to device pixels. Scales `painter`, which paints on a device
// of `resolution` dots per inch, and gives the device's page in screen pixels.
inline constexpr int kScreenDotsPerInch = 96;
// The resolution, in dots per inch, of the pages the panes print and write as PDF.
inline constexpr int kPrintResolution = 300;
QSize ScalePageToScreenPixels(QPainter& painter, int resolution);

// "Choose font before printing": the font dialog titled `title` on the pane's printer font
// (its screen font until one was chosen); the chosen font prints that pane from then on.
// False when the dialog was cancelled.
bool ChoosePrinterFont(QWidget* parent, BrenzikDoc& doc, Pane pane, const QString& title);
// The font a pane prints with: the printer font chosen for it, else none.
std::optional<QFont> PrinterFontOf(const BrenzikDoc& doc, Pane pane);

}  // namespace brenzik
