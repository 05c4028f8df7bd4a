#pragma once
// The property sets' fonts and colours in Qt's terms, and the screen facts the property sets
// read (resolution, window colours, dialog font) taken from the running application.

#include <QColor>
#include <QFont>
#include <QRect>

#include "common/canvas/canvas.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

QColor ToQColor(ColorRef color);
canvas::Rect ToCanvasRect(const QRect& r);
// A face name or height that no screen font could have (a damaged profile) gives the
// application's font, or its size: never an invisible or giant text.
QFont ToQFont(const LogFont& font);
canvas::FontSpec ToFontSpec(const LogFont& font);

// Fills ViewScreen() from the application's screen, palette and font; call once at start.
void TakeViewScreenFromSystem();

}  // namespace tolvan
