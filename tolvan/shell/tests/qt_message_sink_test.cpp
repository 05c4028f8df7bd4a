/*
 * Checks the message sink with real message boxes: what a box shows, and how a fatal message ends
 * the event loop. ShowMessage blocks while its box is up, so each test first arms a timer that
 * reads and closes the box from inside the box's own loop. The pending fatal exit outlives a
 * single test, so it is cleared before each one.
 */
#include "tolvan/shell/ui/qt_message_sink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "tolvan/base/show_message.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

QApplication& App() { return GuiTestApp(); }

struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool seen = false;
};

// Closes the next modal box with OK, noting what it showed.
void AnswerNextBox(SeenBox& seen) {
  // The timer holds a reference, so the caller's SeenBox must live until a box has been answered.
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      AnswerNextBox(seen);  // not up yet
      return;
    }
    // Copied before the click, which closes the box.
    seen = {box->windowTitle(), box->text(), box->icon(), true};
    box->button(QMessageBox::Ok)->click();
  });
}

TEST(QtMessageSink, WarningBoxWithInformationIcon) {
  App();
  ClearPendingFatalExit();
  QtMessageSink sink;
  ScopedMessageSink installed(sink);
  SeenBox seen;
  AnswerNextBox(seen);
  const MessageResult r = ShowMessage(4204, 12);
  ASSERT_TRUE(seen.seen);
  EXPECT_FALSE(r.fatal);
  EXPECT_EQ(seen.title, "Tolvan 2.3");
  EXPECT_EQ(seen.text, "Warning: 12 obsolete entries were removed from the hit list");
  EXPECT_EQ(seen.icon, QMessageBox::Information);
}

// The fatal box returns to its caller; the event loop then ends with the status.
TEST(QtMessageSink, FatalMessageEndsTheEventLoopWithItsStatus) {
  App();
  ClearPendingFatalExit();
  QtMessageSink sink;
  ScopedMessageSink installed(sink);
  SeenBox seen;
  bool callerFinished = false;
  // Queued rather than called, so that the fatal message comes up while ExecApplicationLoop is
  // already running.
  QTimer::singleShot(0, [&] {
    AnswerNextBox(seen);
    ShowMessage(4305, "/srv/tolvan");
    callerFinished = true;
  });
  const int status = ExecApplicationLoop(5000);
  EXPECT_TRUE(callerFinished);
  EXPECT_EQ(status, 5);
  // Read while the fatal exit is still pending, hence the clearing comes last.
  EXPECT_EQ(ProgramExitStatus(status), 5);
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.text, "Error: read only working folder\n/srv/tolvan\nThis is the fatal error, now terminating.");
  ClearPendingFatalExit();
}

}  // namespace

}  // namespace tolvan
