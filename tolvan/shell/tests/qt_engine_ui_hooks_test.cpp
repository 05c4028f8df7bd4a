// The engine's on-screen hooks: progress windows of the common library by handle, the names
// edit's modified state, and the key pump that lets only the edit's keys through.

#include "tolvan/shell/ui/qt_engine_ui_hooks.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "corvash/corvash_ui.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

TEST(QtEngineUiHooks, InstallsItselfAndDrivesProgressWindowsByHandle) {
  GuiTestApp();
  {
    // The hooks register themselves on construction, and leaving this block destroys them, so the
    // check after it sees the registration gone.
    QtEngineUiHooks hooks;
    EXPECT_EQ(GetEngineUiHooks(), &hooks);
    // Declared after the hooks, so it is destroyed before them: the hooks' destructor runs when
    // the frame they were given no longer exists.
    CMainFrame frame;
    hooks.SetMainFrame(&frame);
    hooks.ShowStatusText("Searching...");
    EXPECT_EQ(frame.StatusText(), QStringLiteral("Searching..."));

    const intptr_t window = hooks.CreateProgressWindow("Updating structures indexes", 0, 100, true);
    ASSERT_NE(window, 0);
    hooks.SetProgressPosition(window, 40);
    hooks.SetProgressLine3(window, "C\u00e9ne");
    EXPECT_FALSE(hooks.IsProgressCancelled(window));
    // The close goes through the library's own call with the same handle cast to its window type,
    // so the hooks must hand out handles the library accepts too.
    EXPECT_EQ(Progress_Close(reinterpret_cast<CorvashWindow>(window)), 1);
    EXPECT_FALSE(hooks.IsProgressCancelled(window)) << "a closed window's handle is refused, never followed";
  }
  EXPECT_EQ(GetEngineUiHooks(), nullptr);
}

TEST(QtEngineUiHooks, KeyPumpLetsOnlyTheEditsKeysThrough) {
  GuiTestApp();
  QtEngineUiHooks hooks;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton(QStringLiteral("Search"), &window);
  layout->addWidget(edit);
  layout->addWidget(button);
  // Shown before the events are made, so that the layout has given the button the size its centre
  // is computed from.
  window.show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

  const intptr_t handle = QtEngineUiHooks::EditHandle(edit);
  EXPECT_FALSE(hooks.IsEditModified(handle));
  // Posted events only wait in the queue, which owns them, until something dispatches it. The key,
  // the press and the release are thus all waiting when the pump starts, and the one call has to
  // sort them.
  QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
  const QPointF centre(button->width() / 2.0, button->height() / 2.0);
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  // A click needs a press and a release inside the button; the release names the left button but
  // reports none still held.
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  hooks.PumpEditKeyEvents(handle);
  EXPECT_EQ(edit->text(), QStringLiteral("b"));
  EXPECT_TRUE(hooks.IsEditModified(handle));
  EXPECT_EQ(clicks, 0) << "the button's click was dropped while the engine reads";

  // Outside the pump the button works again.
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  // The count goes from 0 to 1, not to 2, which also shows that the pump discarded the first press
  // and release instead of leaving them queued for later.
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);
  // Handle 0 stands for no edit and answers false, even though the real edit is still modified.
  EXPECT_FALSE(hooks.IsEditModified(0));
}

}  // namespace

}  // namespace tolvan
