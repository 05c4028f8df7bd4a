#pragma once
// A QApplication for the window tests, and a way to answer the next modal dialog.

#include <QApplication>
#include <QTimer>
#include <functional>

namespace corvash_test {

// Never destroyed: the input devices QTest makes would otherwise outlive it at exit.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "corvash_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs `answer` on the next modal dialog of type T once it is up.
template <class T>
void AnswerNextModal(std::function<void(T*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      AnswerNextModal<T>(answer);
      return;
    }
    answer(dialog);
  });
}

}  // namespace corvash_test
