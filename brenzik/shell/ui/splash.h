#pragma once
// The small grey window "Brenzik is starting..." that stands on top while the program
// starts. It closes a while after the main window is up (CloseAfter), or at once when the
// start fails (CloseNow); one splash at most is current, and closing requests are ignored
// once it is gone. Its owner hears of it through `gone`.

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace brenzik {

class Splash : public QWidget {
  Q_OBJECT
 public:
  // Shown at once, its centre on the point (320, 240).
  explicit Splash(QWidget* owner);
  ~Splash() override;
  static Splash* Current();

  void CloseNow();
  // Closes after `milliseconds`; a second request restarts the wait with its own delay.
  void CloseAfter(int milliseconds);
  bool closing() const { return closing_; }

 signals:
  void gone();

 private:
  void Destroy();
  QTimer timer_;
  bool closing_ = false;
  bool destroyed_ = false;
};

}  // namespace brenzik
