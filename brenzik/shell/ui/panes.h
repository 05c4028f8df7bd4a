#pragma once
// The pane fonts as Qt and the canvas use them. The spectrum pane is spectrum_view.h, the
// structure pane structure_pane.h.

#include <QFont>

#include "brenzik/document/interpreter_settings.h"
#include "common/canvas/canvas.h"

namespace brenzik {

// A pane font as Qt draws it; a font of size 0 (none stored) is 8-point sans serif.
QFont PaneFontToQFont(const PaneFont& font);
PaneFont QFontToPaneFont(const QFont& font);
// The canvas font of a pane font at the screen's resolution.
canvas::FontSpec PaneCanvasFont(const QFont& font);

}  // namespace brenzik
