#pragma once
// Dialog layouts are given in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its height down.

#include <QFont>
#include <QRect>

namespace corvash {

// The font of the library's dialogs: 8-point "MS Shell Dlg", or the sans-serif face the
// system puts in its place.
QFont DialogFont();

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;

 private:
  int baseX_ = 6;
  int baseY_ = 13;
};

}  // namespace corvash
