/*
 * Converts dialog units to pixels from base sizes measured once, when a DialogUnits is built.
 */
#include "corvash/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace corvash {

QFont DialogFont() {
  QFont font(QStringLiteral("MS Shell Dlg"), 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int width = metrics.horizontalAdvance(kAlphabet);
  // Dividing 52 letters' width by 26 gives twice the average, then halved rounding up: 338 gives
  // 13, then 7.
  if (width > 0) baseX_ = (width / 26 + 1) / 2;
  if (metrics.height() > 0) baseY_ = metrics.height();
}

int DialogUnits::X(int units) const { return (units * baseX_ + 2) / 4; }
int DialogUnits::Y(int units) const { return (units * baseY_ + 4) / 8; }

// Position and size round separately: at base 6, x 1 plus width 1 ends at 4, yet X(2) is 3.
QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const { return QSize(X(width), Y(height)); }

}  // namespace corvash
