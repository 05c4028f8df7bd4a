// The main window's splitter, fixed and free, dragged offscreen as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include "brenzik/testing/widget_test_app.h"
#include "brenzik/widgets/lockable_splitter.h"

namespace brenzik {
namespace {

class Splitter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { brenzik_test::EnsureWidgetTestApp(); }
};

// Drags the first bar 60 pixels to the right; returns the first pane's new width.
int DragFirstBar(LockableSplitter& s) {
  QSplitterHandle* bar = s.handle(1);
  const QPoint middle = bar->rect().center();
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, middle);
  QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(60, 0)), bar->mapToGlobal(QPointF(middle + QPoint(60, 0))),
                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, middle + QPoint(60, 0));
  return s.sizes().front();
}

TEST_F(Splitter, AFixedSplitterDoesNotMove) {
  LockableSplitter s(Qt::Horizontal);
  s.addWidget(new QLabel("spectrum"));
  s.addWidget(new QLabel("structure"));
  s.resize(600, 300);
  s.setSizes({300, 300});
  s.show();

  s.SetLocked(true);
  EXPECT_EQ(s.handle(1)->cursor().shape(), Qt::ArrowCursor);
  const int before = s.sizes().front();
  EXPECT_EQ(DragFirstBar(s), before);

  s.SetLocked(false);
  EXPECT_EQ(s.handle(1)->cursor().shape(), Qt::SplitHCursor);
  EXPECT_GT(DragFirstBar(s), before + 30);

  // A pane added while fixed gets a fixed bar too.
  s.SetLocked(true);
  s.addWidget(new QLabel("formulas"));
  EXPECT_FALSE(s.handle(2)->isEnabled());
}

TEST_F(Splitter, EditControls) {
  QLineEdit line;
  QTextEdit rich;
  QLabel label;
  EXPECT_TRUE(IsEditControl(&line));
  EXPECT_FALSE(IsEditControl(&rich));
  EXPECT_FALSE(IsEditControl(&label));
  EXPECT_FALSE(IsEditControl(nullptr));
}

}  // namespace
}  // namespace brenzik
