#pragma once
// The splash window shown while a program starts: a picture without a frame that stays
// until it is closed.

#include <QPixmap>
#include <QSplashScreen>

namespace corvash {

// The picture of splash `kind`: 104 for kind 2, 173 for any other.
int SplashBitmapOfKind(int kind);

class SplashWindow : public QSplashScreen {
  Q_OBJECT

 public:
  // Centred over `parent` when it is given (a live widget), else over its screen.
  SplashWindow(int kind, QWidget* parent);
  int Bitmap() const { return bitmap_; }

 protected:
  // A click does not close it: it stays until CloseSplash.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int bitmap_;
};

}  // namespace corvash
