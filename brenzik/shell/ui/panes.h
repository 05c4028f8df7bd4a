#pragma once
// The pane fonts as Qt and the canvas use them. The spectrum pane is spectrum_view.h, the
// structure pane structure_pane.h.

#include <QFont>
#include <QString>

#include "brenzik/document/interpreter_settings.h"
#include "common/canvas/canvas.h"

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

}  // namespace brenzik
