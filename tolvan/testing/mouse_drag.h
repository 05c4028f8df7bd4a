#pragma once
// A user's drag with the left button for GUI tests: the press at `from`, a move to `to` and
// the release there. Views that track a rubber band run their own event loop on the press,
// so the move and the release come from a timer that fires inside that loop; a press that
// starts nothing gets them afterwards, which does no harm. The test program links Qt6::Test.

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

namespace tolvan {

inline void DragWithLeftButton(QWidget* widget, QPoint from, QPoint to) {
  QTimer::singleShot(0, widget, [widget, to] {
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  });
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  QCoreApplication::processEvents();
}

}  // namespace tolvan
