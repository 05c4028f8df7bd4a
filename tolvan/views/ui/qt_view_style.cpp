/*
 * Translates between the view properties' own font and colour types and those of Qt and the
 * canvas. ToFontSpec goes through ToQFont, so text drawn on a canvas gets the same fallbacks as
 * text in widgets.
 */
#include "tolvan/views/ui/qt_view_style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

namespace tolvan {

namespace {
constexpr int kSmallestPixels = 4;
constexpr int kLargestPixels = 400;
ColorRef FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
}  // namespace

// Red sits in the lowest byte: 0x0000FF gives red 255, green 0 and blue 0.
QColor ToQColor(ColorRef color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Right and bottom are computed because QRect::right() is left + width - 1, one less than the edge
// wanted here.
canvas::Rect ToCanvasRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QFont ToQFont(const LogFont& font) {
  QFont q = QApplication::font();
  const std::string face = font.FaceNameUtf8();
  if (!face.empty()) q.setFamily(QString::fromStdString(face));
  // The sign is dropped, so -13 and 13 both give 13 pixels, while 0 keeps the application font's
  // size.
  const int pixels = std::abs(font.height);
  if (pixels >= kSmallestPixels && pixels <= kLargestPixels) q.setPixelSize(pixels);
  if (font.weight > 0) q.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
  q.setItalic(font.italic != 0);
  q.setUnderline(font.underline != 0);
  q.setStrikeOut(font.strikeOut != 0);
  return q;
}

canvas::FontSpec ToFontSpec(const LogFont& font) {
  const QFont q = ToQFont(font);
  canvas::FontSpec drawing;
  drawing.family = q.family().toStdString();
  // pixelSize() is -1 for a font sized in points, so the height is then measured.
  drawing.pixelHeight = q.pixelSize() > 0 ? q.pixelSize() : QFontMetrics(q).height();
  drawing.bold = q.weight() >= QFont::DemiBold;
  drawing.italic = q.italic();
  return drawing;
}

void TakeViewScreenFromSystem() {
  ViewScreenInfo& screen = ViewScreen();
  // Without a primary screen the resolution keeps its earlier value.
  if (const QScreen* primary = QGuiApplication::primaryScreen(); primary != nullptr) {
    screen.pixelsPerInchY = std::max(1, static_cast<int>(primary->logicalDotsPerInchY() + 0.5));
  }
  const QPalette palette = QApplication::palette();
  screen.windowColor = FromQColor(palette.color(QPalette::Base));
  screen.windowTextColor = FromQColor(palette.color(QPalette::Text));
  const QFont dialog = QApplication::font();
  LogFont font;
  font.height = -QFontMetrics(dialog).ascent();
  font.weight = dialog.weight();
  font.italic = dialog.italic() ? 1 : 0;
  font.underline = dialog.underline() ? 1 : 0;
  font.strikeOut = dialog.strikeOut() ? 1 : 0;
  font.SetFaceName(dialog.family().toStdString());
  screen.dialogFont = font;
}

}  // namespace tolvan
