/*
 * Shows a small frameless window while the program starts and keeps track of which one is current.
 * The constructor records the new splash in a static QPointer and shows it. CloseNow and
 * CloseAfter both end in Destroy, the second by way of a single-shot timer. Destroy closes the
 * window, and the delete-on-close attribute then frees it, so a splash has to be created with new.
 */
#include "brenzik/shell/ui/splash.h"

#include <QLabel>
#include <QRect>
#include <QVBoxLayout>

#include "brenzik/shell/frame_layout.h"

namespace brenzik {
namespace {
QPointer<Splash>& CurrentSplash() {
  static QPointer<Splash> current;
  return current;
}
}  // namespace

Splash::Splash(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(192, 192, 192));
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setStyleSheet("Splash { border: 1px solid black; }");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("Brenzik is starting...", this);
  text->setAlignment(Qt::AlignCenter);
  QFont font = text->font();
  font.setPointSize(12);
  text->setFont(font);
  layout->addWidget(text);
  resize(sizeHint().expandedTo(QSize(140, 60)));
  // Over the middle of its window; without one, of where the window first stood.
  const QRect window = owner != nullptr ? owner->geometry() : QRect(0, 0, 640, 480);
  const Extent corner = SplashTopLeft({width(), height()}, {window.width(), window.height()});
  move(window.left() + corner.width, window.top() + corner.height);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (CurrentSplash() != nullptr && closing_) Destroy();
  });
  CurrentSplash() = this;
  show();
}

Splash::~Splash() {
  // A later splash may have taken the place, so only its own entry is cleared.
  if (CurrentSplash() == this) CurrentSplash() = nullptr;
  emit gone();
}

Splash* Splash::Current() { return CurrentSplash(); }

void Splash::Destroy() {
  timer_.stop();
  // The flag lets the closing happen once. The current pointer is cleared before close(), so
  // Current() already gives null while the window goes away.
  if (destroyed_) return;
  destroyed_ = true;
  CurrentSplash() = nullptr;
  close();
}

void Splash::CloseNow() {
  if (CurrentSplash() == nullptr) return;
  closing_ = true;
  Destroy();
}

void Splash::CloseAfter(int milliseconds) {
  if (CurrentSplash() == nullptr) return;
  closing_ = true;
  timer_.start(milliseconds);
}

}  // namespace brenzik
