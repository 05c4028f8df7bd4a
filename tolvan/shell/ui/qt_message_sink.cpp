/*
 * Shows a message request as a modal box over the window in use and, after a fatal one, queues the
 * end of the event loop.
 */
#include "tolvan/shell/ui/qt_message_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>

namespace tolvan {

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromStdString(request.caption));
  box->setText(QString::fromStdString(request.text));
  // Keeps Qt from detecting markup, so text containing angle brackets appears literally.
  box->setTextFormat(Qt::PlainText);
  box->setStandardButtons(QMessageBox::Ok);
  box->setIcon(request.icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::Warning);
  return box;
}

void QtMessageSink::Show(const MessageBoxRequest& request) {
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  const std::unique_ptr<QMessageBox> box = MakeMessageBox(request, owner);
  box->exec();
  if (request.kind == MessageKind::Fatal && QCoreApplication::instance() != nullptr) {
    // Copied because the queued call runs after Show has returned, when the request may no longer
    // exist.
    const int status = request.exitCode;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
  }
}

}  // namespace tolvan
