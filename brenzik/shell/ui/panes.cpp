/*
 * Converts fonts between the stored pane form, Qt and the canvas, and runs the dialogs that write
 * a pane's screen or printer font into the document. A stored size of 0 or less means that no font
 * was chosen: the conversion to Qt then gives a default, and the printer lookup gives none.
 * Printed pages get a painter scale that lets the drawing code work in screen pixels.
 */
#include "brenzik/shell/ui/panes.h"

#include <QFontInfo>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/widgets/font_dialog.h"

namespace brenzik {
namespace {

constexpr int kDefaultPointSize = 8;

}  // namespace

QFont PaneFontToQFont(const PaneFont& f) {
  QFont font("Liberation Sans");
  font.setStyleHint(QFont::SansSerif);
  // Without a size the other stored fields are ignored as well, even a face name.
  if (f.sizeTenths <= 0) {
    font.setPointSize(kDefaultPointSize);
    return font;
  }
  if (!f.face.empty()) font.setFamily(QString::fromStdString(f.face));
  font.setPointSizeF(f.sizeTenths / 10.0);
  // Weights are reduced to two steps: 500 becomes normal and 600 bold, and storing the font again
  // gives 400 or 700.
  font.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(f.italic != 0);
  font.setUnderline(f.underline != 0);
  font.setStrikeOut(f.strikeOut != 0);
  return font;
}

canvas::FontSpec PaneCanvasFont(const QFont& font) {
  canvas::FontSpec wanted;
  wanted.family = font.family().toStdString();
  // A font sized in points reports -1 as its own pixel size, so the size is taken from the font Qt
  // resolved, and held to at least 6.
  const QFontInfo info(font);
  wanted.pixelHeight = std::max(info.pixelSize(), 6);
  wanted.bold = font.bold();
  wanted.italic = font.italic();
  return wanted;
}

PaneFont QFontToPaneFont(const QFont& font) {
  PaneFont f;
  // Qt gives -1 points for a font sized in pixels; such a font is stored as 8 points.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : kDefaultPointSize;
  f.sizeTenths = static_cast<int32_t>(std::lround(points * 10));
  // A logical font's negative height is the character height in pixels at 96 dots per inch.
  f.height = -static_cast<int32_t>(std::lround(points * 96 / 72));
  f.weight = font.bold() ? 700 : 400;
  f.italic = font.italic() ? 1 : 0;
  f.underline = font.underline() ? 1 : 0;
  f.strikeOut = font.strikeOut() ? 1 : 0;
  // A logical font's face name has room for 31 characters and the terminator.
  f.face = font.family().left(31).toStdString();
  return f;
}

bool ChangeFontOfView(QWidget* parent, BrenzikDoc& doc, Pane pane, const QString& title, DocView* sender) {
  PaneFont& own = doc.paneFonts[static_cast<size_t>(pane)];
  ChooseFontDlg dialog(PaneFontToQFont(own), parent);
  dialog.SetTitle(title);
  dialog.SetShowCheckBox(true);
  dialog.SetApplyToAll(doc.values.options.applyFontToAllViews);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  // The check box is remembered even when the dialog is cancelled; the font is not.
  doc.values.options.applyFontToAllViews = dialog.applyToAll();
  if (!chosen) return false;
  own = QFontToPaneFont(dialog.selectedFont());
  if (dialog.applyToAll()) {
    HintPayload payload;
    payload.font = own;
    doc.UpdateAllViews(sender, kHintViewFont, payload);
  }
  return true;
}

QSize ScalePageToScreenPixels(QPainter& painter, int resolution) {
  const double scale = static_cast<double>(resolution) / kScreenDotsPerInch;
  painter.scale(scale, scale);
  const QPaintDevice* device = painter.device();
  // At 300 dots per inch the scale is 3.125, so a page of 2480 by 3508 dots gives 793 by 1122
  // screen pixels, fractions dropped.
  return QSize(static_cast<int>(device->width() / scale), static_cast<int>(device->height() / scale));
}

bool ChoosePrinterFont(QWidget* parent, BrenzikDoc& doc, Pane pane, const QString& title) {
  PaneFont& printer = doc.printerFonts[static_cast<size_t>(pane)];
  // The screen font is only the dialog's starting point; cancelling leaves the printer font unset.
  ChooseFontDlg dialog(PaneFontToQFont(printer.sizeTenths > 0 ? printer : doc.paneFonts[static_cast<size_t>(pane)]),
                       parent);
  dialog.SetTitle(title);
  dialog.SetShowCheckBox(false);
  if (dialog.exec() != QDialog::Accepted) return false;
  printer = QFontToPaneFont(dialog.selectedFont());
  return true;
}

std::optional<QFont> PrinterFontOf(const BrenzikDoc& doc, Pane pane) {
  const PaneFont& printer = doc.printerFonts[static_cast<size_t>(pane)];
  if (printer.sizeTenths <= 0) return std::nullopt;
  return PaneFontToQFont(printer);
}

}  // namespace brenzik
