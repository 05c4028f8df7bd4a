#include "corvash/splash_window.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include "common/product_version.h"

namespace corvash {
namespace {

// The two pictures are drawn: a title over a band of spectrum-like peaks.
QPixmap SplashPicture(int bitmap) {
  QPixmap picture(420, 240);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, picture.height());
  const bool second = bitmap == 104;
  background.setColorAt(0, second ? QColor(30, 70, 60) : QColor(25, 45, 95));
  background.setColorAt(1, second ? QColor(10, 30, 25) : QColor(10, 15, 40));
  p.fillRect(picture.rect(), background);

  static constexpr int kPeaks[] = {12, 30, 8, 55, 20, 90, 35, 15, 60, 25, 10, 45, 18, 70, 22, 9, 38, 14};
  p.setPen(QPen(QColor(200, 220, 255, 160), 3));
  const int base = picture.height() - 30;
  for (size_t i = 0; i < std::size(kPeaks); ++i) {
    const int x = 30 + static_cast<int>(i) * 20;
    p.drawLine(x, base, x, base - kPeaks[i]);
  }
  p.setPen(Qt::white);
  QFont title(QStringLiteral("Liberation Sans"), 28, QFont::Bold);
  p.setFont(title);
  const QString name = QString::fromLatin1(kTolvanTitle.data(), static_cast<qsizetype>(kTolvanTitle.size()));
  p.drawText(QRect(0, 30, picture.width(), 60), Qt::AlignCenter, name);
  return picture;
}

}  // namespace

int SplashBitmapOfKind(int kind) { return kind == 2 ? 104 : 173; }

SplashWindow::SplashWindow(int kind, QWidget* parent)
    : QSplashScreen(SplashPicture(SplashBitmapOfKind(kind)), Qt::WindowStaysOnTopHint),
      bitmap_(SplashBitmapOfKind(kind)) {
  if (parent != nullptr && parent->isVisible()) {
    const QRect over = parent->window()->frameGeometry();
    move(over.center() - rect().center());
  }
  qApp->installEventFilter(this);
  show();
}

SplashWindow::~SplashWindow() { qApp->removeEventFilter(this); }

void SplashWindow::SetText(const QString& text) {
  showMessage(text, Qt::AlignHCenter | Qt::AlignBottom, Qt::white);
}

void SplashWindow::mousePressEvent(QMouseEvent*) {}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::Hide) return false;
  auto* window = qobject_cast<QWidget*>(watched);
  if (window == nullptr || window == this || !window->isWindow()) return false;
  const bool dialog = window->isModal() || qobject_cast<QDialog*>(window) != nullptr;
  if (!dialog) return false;
  if (type == QEvent::Show) {
    // A window that stays on top would cover the box and keep the keyboard from it: a start
    // waiting on a question nobody can see looks hung.
    if (!dialogs_.contains(window)) dialogs_.append(window);
    hide();
    // Once the dialog is on the screen: the keyboard goes to it, not to what lay under the splash.
    QTimer::singleShot(0, window, [dialog = QPointer<QWidget>(window)] {
      if (dialog.isNull() || !dialog->isVisible()) return;
      dialog->raise();
      dialog->activateWindow();
    });
  } else {
    dialogs_.removeAll(window);
    dialogs_.removeAll(nullptr);
    if (dialogs_.isEmpty()) show();
  }
  return false;
}

}  // namespace corvash
