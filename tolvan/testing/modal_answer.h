#pragma once
// Answers a modal dialog a test is about to open: the answer runs as soon as the dialog is up.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tolvan {

// Runs `answer` on the next modal dialog as soon as it is up; the caller then opens it.
inline void WhenModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start();
}

}  // namespace tolvan
