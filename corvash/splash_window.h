#pragma once
// The splash window shown while a program starts: a picture without a frame that stays
// until it is closed, with a line of text under the title for what the start is doing.
//
// It stays on top of the program's windows, except of a dialog opened while it shows (a
// question or a warning of the start): the splash steps aside until that dialog has closed,
// so that the dialog is seen and has the keyboard.

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>

namespace corvash {

// The picture of splash `kind`: 104 for kind 2, 173 for any other.
int SplashBitmapOfKind(int kind);

class SplashWindow : public QSplashScreen {
  Q_OBJECT

 public:
  // Centred over `parent` when it is given (a live widget), else over its screen.
  SplashWindow(int kind, QWidget* parent);
  ~SplashWindow() override;
  int Bitmap() const { return bitmap_; }
  // The line under the title; shown at once, also while the caller keeps the event loop busy.
  void SetText(const QString& text);
  // Whether a dialog has made the splash step aside.
  bool SteppedAside() const { return !dialogs_.isEmpty(); }

 protected:
  // A click does not close it: it stays until CloseSplash.
  void mousePressEvent(QMouseEvent* event) override;
  // Watches the application's windows for dialogs shown and hidden.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int bitmap_;
  QList<QPointer<QWidget>> dialogs_;  // the dialogs open since the splash stepped aside
};

}  // namespace corvash
