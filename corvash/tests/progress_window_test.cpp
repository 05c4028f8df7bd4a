/*
 * Drives progress windows through the Progress_ calls and checks the CDlgProgress behind each
 * handle. The percentage arithmetic is tested alone first; the fixture tests then follow a handle
 * from Progress_Create to Progress_Close while a shown main window serves as owner and is disabled
 * in between. Progress_ calls also run pending Qt events, so posted keys and timers take effect
 * inside such a call, and several tests depend on that. The last test runs without an owner and
 * needs the others to have left no visible window.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <climits>

#include "corvash/corvash_ui.h"
#include "corvash/progress_percentage.h"
#include "corvash/progress_window.h"
#include "corvash/tests/gui_test_support.h"
#include "corvash/window_handles.h"

namespace {

using corvash::CDlgProgress;
using corvash_test::App;

// Gives null once the window behind the handle is gone, so a pointer taken from here must not be
// used after Progress_Close.
CDlgProgress* Window(CorvashWindow handle) { return corvash::WindowOfHandleAs<CDlgProgress>(handle); }

// A shown main window that progress windows take as their owner.
class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() : app_(App()) {}
  void SetUp() override {
    owner_.resize(400, 300);
    owner_.show();
    // Progress_Create has no owner argument, so this window is shown and activated for it to find.
    owner_.activateWindow();
  }
  // Declared before owner_ because members are constructed in this order and a QWidget needs an
  // existing QApplication.
  QApplication& app_;
  QMainWindow owner_;
};

// The percentage is the distance from the minimum over the width of the range, cut to a whole
// number: 199 of 200 is 99.5 and gives 99. Exactly 100 stays, but larger values wrap, so 400 of
// 200 is 200 percent and gives 0. Negative values keep their sign.
TEST(ProgressPercentage, OfPositionsInAndOutsideTheRange) {
  const struct {
    int32_t position, minimum, maximum, percent;
  } cases[] = {
      {50, 0, 200, 25},    {200, 0, 200, 100},  {250, 0, 200, 25},  // 125 shows as 25
      {-20, 0, 200, -10},  {0, 0, 200, 0},      {199, 0, 200, 99},
      {400, 0, 200, 0},    {7, 7, 7, 0},        {99, 7, 7, 0},       // an empty range shows 0
      {0, INT_MIN, INT_MAX, 50}, {INT_MAX, INT_MIN, INT_MAX, 100},    // no overflow on wide ranges
      {-150, -200, -100, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corvash::ProgressPercentage(c.position, c.minimum, c.maximum), c.percent)
        << c.position << " of " << c.minimum << ".." << c.maximum;
  }
  EXPECT_EQ(corvash::ProgressPercentageText(50, 0, 200), "25%");
  EXPECT_EQ(corvash::ProgressPercentageText(-20, 0, 200), "-10%");
}

TEST_F(ProgressTest, CreateDisablesTheOwnerAndCloseEnablesItAgain) {
  CorvashWindow handle = Progress_Create(0, 1, u"Importing", 0, 200, 10);
  ASSERT_NE(handle, nullptr);
  CDlgProgress* window = Window(handle);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Importing");
  // The starting text has spaces; text worked out from a position, such as "0%", has none.
  EXPECT_EQ(window->PercentageText(), " 0 %");
  // The second argument of Progress_Create selects the clip: in these tests 0 gives 0, 1 gives
  // 176, 2 gives 178, 3 gives 161 and 4 gives 164.
  EXPECT_EQ(window->Clip(), 176);
  EXPECT_EQ(window->Owner(), &owner_);
  EXPECT_FALSE(owner_.isEnabled());
  // The progress window must stay enabled while its owner is not, or its Cancel button could not
  // be clicked.
  EXPECT_TRUE(window->isEnabled());

  EXPECT_EQ(Progress_Close(handle), 1);
  EXPECT_TRUE(owner_.isEnabled());
  EXPECT_EQ(Window(handle), nullptr);
  // The old handle is refused by every function.
  EXPECT_EQ(Progress_Close(handle), 0);
  EXPECT_EQ(Progress_SetString(handle, 1, u"x"), 0);
  EXPECT_EQ(Progress_SetRange(handle, 0, 10), 0);
  EXPECT_EQ(Progress_SetStep(handle, 1), 0);
  EXPECT_EQ(Progress_SetPos(handle, 1), 0);
  EXPECT_EQ(Progress_OffsetPos(handle, 1), 0);
  EXPECT_EQ(Progress_StepIt(handle), 0);
  EXPECT_EQ(Progress_IsCanceled(handle), 0);
  // So are handles the library never gave out.
  EXPECT_EQ(Progress_SetPos(nullptr, 1), 0);
  EXPECT_EQ(Progress_SetPos(reinterpret_cast<CorvashWindow>(&owner_), 1), 0);
}

TEST_F(ProgressTest, PositionsStepsAndOffsetsMoveBarAndPercentage) {
  CorvashWindow handle = Progress_Create(0, 0, nullptr, 0, 200, 30);
  ASSERT_NE(handle, nullptr);
  CDlgProgress* window = Window(handle);
  // A null title falls back to this text.
  EXPECT_EQ(window->windowTitle(), "Progress...");
  EXPECT_EQ(window->Clip(), 0);
  auto* bar = window->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 200);

  EXPECT_EQ(Progress_SetPos(handle, 50), 1);
  EXPECT_EQ(window->PercentageText(), "25%");
  EXPECT_EQ(bar->value(), 50);
  EXPECT_EQ(Progress_StepIt(handle), 1);  // 80
  EXPECT_EQ(window->PercentageText(), "40%");
  EXPECT_EQ(Progress_OffsetPos(handle, 120), 1);  // 200
  EXPECT_EQ(window->PercentageText(), "100%");
  EXPECT_EQ(bar->value(), 200);
  // Past the maximum the bar stays full and the label wraps.
  EXPECT_EQ(Progress_SetPos(handle, 250), 1);
  EXPECT_EQ(window->PercentageText(), "25%");
  EXPECT_EQ(bar->value(), 200);
  EXPECT_EQ(Progress_SetPos(handle, -20), 1);
  EXPECT_EQ(window->PercentageText(), "-10%");
  EXPECT_EQ(bar->value(), 0);

  // Stepping past the end differs from setting the position. 150 plus 100 gives the same 250 and
  // "25%" as above, but the bar drops to its minimum instead of staying at 200.
  EXPECT_EQ(Progress_SetStep(handle, 100), 1);
  EXPECT_EQ(Progress_SetPos(handle, 150), 1);
  EXPECT_EQ(Progress_StepIt(handle), 1);  // label for 250; the bar starts again
  EXPECT_EQ(window->PercentageText(), "25%");
  EXPECT_EQ(bar->value(), 0);

  EXPECT_EQ(Progress_SetRange(handle, 1000, 2000), 1);
  EXPECT_EQ(bar->minimum(), 1000);
  EXPECT_EQ(bar->maximum(), 2000);
  EXPECT_EQ(Progress_SetPos(handle, 1500), 1);
  EXPECT_EQ(window->PercentageText(), "50%");

  // An empty range shows 0% and keeps the bar a bar.
  EXPECT_EQ(Progress_SetRange(handle, 5, 5), 1);
  EXPECT_EQ(Progress_SetPos(handle, 5), 1);
  EXPECT_EQ(window->PercentageText(), "0%");
  // The bar gets limits of its own that differ, although 5..5 was asked for. A QProgressBar with
  // both limits at 0 turns into a busy indicator.
  EXPECT_NE(bar->minimum(), bar->maximum());
  EXPECT_EQ(Progress_Close(handle), 1);
}

TEST_F(ProgressTest, TextLinesAndTheExtendedBlock) {
  CorvashWindow normal = Progress_Create(0, 2, u"Normal", 0, 10, 1);
  CorvashWindow extended = Progress_Create(1, 3, u"Extended", 0, 10, 1);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(extended, nullptr);
  EXPECT_GT(Window(extended)->height(), Window(normal)->height());
  for (CorvashWindow handle : {normal, extended}) {
    EXPECT_EQ(Progress_SetString(handle, 1, u"Reading spectra"), 1);
    EXPECT_EQ(Progress_SetString(handle, 2, u"caf\u00e9 \u03b1-pinene"), 1);
    EXPECT_EQ(Progress_SetString(handle, 3, u"3 of 10"), 1);
    EXPECT_EQ(Progress_SetString(handle, 4, u"Building the index"), 1);
    EXPECT_EQ(Progress_SetString(handle, 5, u"no such line"), 0);
    EXPECT_EQ(Progress_SetString(handle, 0, u"no such line"), 0);
    EXPECT_EQ(Window(handle)->LineText(1), "Reading spectra");
    EXPECT_EQ(Window(handle)->LineText(2), QString::fromUtf8("caf\xC3\xA9 \xCE\xB1-pinene"));
    EXPECT_EQ(Window(handle)->LineText(3), "3 of 10");
  }
  // The normal layout has no fourth block: nothing shows it.
  EXPECT_EQ(Window(normal)->LineText(4), "");
  for (auto* label : Window(normal)->findChildren<QLabel*>()) EXPECT_NE(label->text(), "Building the index");
  EXPECT_EQ(Window(extended)->LineText(4), "Building the index");
  auto labels = Window(extended)->findChildren<QLabel*>();
  auto block = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Building the index"; });
  ASSERT_NE(block, labels.end());
  EXPECT_TRUE((*block)->font().bold());
  EXPECT_EQ(Window(normal)->Clip(), 178);
  EXPECT_EQ(Window(extended)->Clip(), 161);
  EXPECT_EQ(Progress_Close(extended), 1);
  EXPECT_EQ(Progress_Close(normal), 1);
}

TEST_F(ProgressTest, CancelRaisesTheFlagAndLeavesTheWindowOpen) {
  CorvashWindow handle = Progress_Create(0, 4, u"Search", 0, 100, 1);
  ASSERT_NE(handle, nullptr);
  CDlgProgress* window = Window(handle);
  EXPECT_EQ(window->Clip(), 164);
  EXPECT_EQ(Progress_IsCanceled(handle), 0);
  auto* cancel = window->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Cancel");
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The second click checks that the flag is set and not toggled.
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(Progress_IsCanceled(handle), 1);
  // Cancelling stops nothing by itself: calls still succeed and the flag stays up, so the caller
  // has to ask for it and close the window.
  EXPECT_EQ(Progress_SetPos(handle, 10), 1);
  EXPECT_EQ(Progress_IsCanceled(handle), 1);
  EXPECT_EQ(Progress_Close(handle), 1);
}

TEST_F(ProgressTest, EscapeAndTheCloseBoxCancelThroughThePump) {
  for (int way = 0; way < 2; ++way) {
    CorvashWindow handle = Progress_Create(0, 0, u"Pump", 0, 100, 1);
    ASSERT_NE(handle, nullptr);
    CDlgProgress* window = Window(handle);
    // Posted, not sent: only the pump inside the next call delivers it.
    if (way == 0) {
      QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    } else {
      QCoreApplication::postEvent(window, new QCloseEvent());
    }
    // The member only reads the flag, so the posted event is still waiting. Progress_IsCanceled
    // delivers pending events before it answers, and so reports the cancel in the same call.
    EXPECT_FALSE(window->IsCanceled());
    EXPECT_EQ(Progress_IsCanceled(handle), 1) << way;
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Progress_Close(handle), 1);
  }
}

TEST_F(ProgressTest, CallsRunTheProgramsPendingWorkWhileTheOwnerStaysDisabled) {
  CorvashWindow handle = Progress_Create(0, 1, u"Work", 0, 100, 1);
  ASSERT_NE(handle, nullptr);
  int ran = 0;
  // Starts as true so that the check below fails if the callback does not run.
  bool ownerEnabledInside = true;
  // The callback runs inside the outer Progress_SetPos. Its nested call sets 70, then the outer
  // one goes on and sets 10, which is why the label ends at "10%".
  QTimer::singleShot(0, &owner_, [&] {
    ++ran;
    ownerEnabledInside = owner_.isEnabled();
    // Re-entry: the caller's handler moves the bar itself.
    EXPECT_EQ(Progress_SetPos(handle, 70), 1);
  });
  EXPECT_EQ(Progress_SetPos(handle, 10), 1);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_EQ(Window(handle)->PercentageText(), "10%");  // the outer call sets its position last
  EXPECT_EQ(Progress_Close(handle), 1);
}

TEST_F(ProgressTest, WindowClosedByTheCallerDuringThePumpIsNotTouched) {
  CorvashWindow handle = Progress_Create(0, 1, u"Work", 0, 100, 1);
  ASSERT_NE(handle, nullptr);
  QTimer::singleShot(0, &owner_, [&] { EXPECT_EQ(Progress_Close(handle), 1); });
  // The timer closes the window while this call runs pending events. The call must notice that the
  // handle has died and answer 0 without using the window again.
  EXPECT_EQ(Progress_StepIt(handle), 0);
  EXPECT_TRUE(owner_.isEnabled());
  EXPECT_EQ(Progress_IsCanceled(handle), 0);
}

// The second window finds the owner already disabled and does not count itself as the one that
// disabled it. Closing it therefore changes nothing for the owner; only closing the first enables
// it.
TEST_F(ProgressTest, OwnerDisabledByAnEarlierWindowStaysDisabledUntilThatOneCloses) {
  CorvashWindow first = Progress_Create(0, 0, u"First", 0, 10, 1);
  CorvashWindow second = Progress_Create(0, 0, u"Second", 0, 10, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Window(first)->DisabledOwner());
  EXPECT_FALSE(Window(second)->DisabledOwner());
  EXPECT_EQ(Window(second)->Owner(), &owner_);
  EXPECT_EQ(Progress_Close(second), 1);
  EXPECT_FALSE(owner_.isEnabled());
  EXPECT_EQ(Progress_Close(first), 1);
  EXPECT_TRUE(owner_.isEnabled());
}

TEST_F(ProgressTest, DestroyedAnotherWayTheWindowEnablesTheOwnerAndItsHandleDies) {
  CorvashWindow handle = Progress_Create(0, 0, u"Gone", 0, 10, 1);
  ASSERT_NE(handle, nullptr);
  // This goes past Progress_Close, so enabling the owner and retiring the handle must hang on the
  // window's destruction.
  delete Window(handle);
  EXPECT_TRUE(owner_.isEnabled());
  EXPECT_EQ(Progress_SetPos(handle, 1), 0);
  EXPECT_EQ(Progress_Close(handle), 0);
}

TEST_F(ProgressTest, HiddenWhileTheOwnerIsMinimised) {
  // Minimised before the window is created, so the window starts hidden with a valid handle. It
  // then follows the owner's state without any Progress_ call in between.
  owner_.showMinimized();
  CorvashWindow handle = Progress_Create(0, 0, u"Hidden", 0, 10, 1);
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(Window(handle)->isVisible());
  owner_.showNormal();
  EXPECT_TRUE(Window(handle)->isVisible());
  owner_.showMinimized();
  EXPECT_FALSE(Window(handle)->isVisible());
  owner_.showNormal();
  EXPECT_EQ(Progress_Close(handle), 1);
  EXPECT_TRUE(owner_.isEnabled());
}

TEST(ProgressWithoutOwner, WorksWithNoWindowToDisable) {
  App();
  // A visible window left by another test could be taken as the owner and spoil the null check
  // below. The fixture is not used here for the same reason.
  for (QWidget* w : QApplication::topLevelWidgets()) ASSERT_FALSE(w->isVisible()) << "a window is left over";
  CorvashWindow handle = Progress_Create(0, 0, u"Alone", 0, 10, 1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Window(handle)->Owner(), nullptr);
  EXPECT_EQ(Progress_SetPos(handle, 5), 1);
  EXPECT_EQ(Window(handle)->PercentageText(), "50%");
  EXPECT_EQ(Progress_Close(handle), 1);
}

}  // namespace
