/*
 * Drives the modal dialogs, the folder chooser and the splash window through the exported
 * functions a program calls. Those functions block while their dialog is open, so a test first
 * hands AnswerNextModal a callback that reads the dialog and then presses a button or key, and
 * only afterwards makes the call. What the callback noted is checked once the call has returned,
 * together with the result and the caller's buffer. The splash does not block: its tests hold a
 * handle and turn it back into a widget to see whether the window still exists.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "corvash/ask3_dialog.h"
#include "corvash/comment_dialog.h"
#include "corvash/corvash_ui.h"
#include "corvash/splash_window.h"
#include "corvash/tests/gui_test_support.h"
#include "corvash/warning_dialog.h"
#include "corvash/window_handles.h"
#include "platform/testing/test_support.h"

namespace {

using corvash_test::AnswerNextModal;
using corvash_test::App;

// The key goes to the dialog itself, whichever child has the focus.
void PressEscape(QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }

// Buttons are numbered from 1, and the number of the pressed one is the result, which leaves 0
// free for a dialog closed without a choice.
TEST(Ask3, ShowsTheCallersTextsAndAnswersWithTheButton) {
  App();
  for (int pressed = 1; pressed <= 3; ++pressed) {
    QString title, question, texts[3];
    bool hasIcon = false;
    AnswerNextModal<corvash::CDlgAsk3>([&](corvash::CDlgAsk3* d) {
      title = d->windowTitle();
      question = d->Question();
      for (int i = 0; i < 3; ++i) texts[i] = d->Button(i + 1)->text();
      hasIcon = !d->Icon()->pixmap().isNull();
      // The click comes last because it ends the dialog; everything to be compared has been copied
      // out by then.
      QTest::mouseClick(d->Button(pressed), Qt::LeftButton);
    });
    EXPECT_EQ(Ask3(u"Library", u"Replace the spectrum?", u"&Replace", u"&Add", u"&Skip"), pressed);
    EXPECT_EQ(title, "Library");
    EXPECT_EQ(question, "Replace the spectrum?");
    EXPECT_EQ(texts[0], "&Replace");
    EXPECT_EQ(texts[1], "&Add");
    EXPECT_EQ(texts[2], "&Skip");
    EXPECT_TRUE(hasIcon);
  }
}

TEST(Ask3, EscapeAndTheCloseBoxAnswerZero) {
  App();
  AnswerNextModal<corvash::CDlgAsk3>(PressEscape);
  EXPECT_EQ(Ask3(u"c", u"q", u"1", u"2", u"3"), 0);
  AnswerNextModal<corvash::CDlgAsk3>([](corvash::CDlgAsk3* d) { d->close(); });
  EXPECT_EQ(Ask3(u"c", u"q", u"1", u"2", u"3"), 0);
  // Enter presses the first, default button.
  AnswerNextModal<corvash::CDlgAsk3>([](corvash::CDlgAsk3* d) { QTest::keyClick(d, Qt::Key_Return); });
  EXPECT_EQ(Ask3(u"c", u"q", u"1", u"2", u"3"), 1);
}

// A comment is accepted when its length plus the terminator is still below the buffer size. With
// size 10, eight characters need 9 and pass, while nine need exactly 10 and are refused with
// result 0. An empty comment that was saved counts as success.
TEST(GetComment, SavedCommentIsCopiedOnlyWithRoomToSpare) {
  App();
  const struct {
    std::u16string typed;
    int32_t size;
    int32_t result;
  } cases[] = {
      {u"12345678", 10, 1},
      {u"123456789", 10, 0},  // fits with its terminator, but the buffer keeps one more free
      {u"", 10, 1},
      {u"\u03b1-pinene", 16, 1},
      {u"x", 1, 0},
  };
  for (const auto& c : cases) {
    // One element more than the size passed on is allocated and set to zero. A refused call leaves
    // the '#' filling, which then reads as a terminated string of exactly c.size characters.
    std::vector<char16_t> buffer(static_cast<size_t>(c.size) + 1, u'#');
    buffer.back() = u'\0';
    AnswerNextModal<corvash::DlgComment>([&](corvash::DlgComment* d) {
      d->Editor()->setText(QString::fromStdU16String(c.typed));
      QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
    });
    EXPECT_EQ(GetComment(7, nullptr, buffer.data(), c.size), c.result) << c.size;
    const std::u16string expected = c.result == 1 ? c.typed : std::u16string(static_cast<size_t>(c.size), u'#');
    EXPECT_EQ(std::u16string(buffer.data()), expected);
  }
}

TEST(GetComment, ShowsNumberAndCurrentCommentAndLimitsTheLength) {
  App();
  QString number, current, startText;
  AnswerNextModal<corvash::DlgComment>([&](corvash::DlgComment* d) {
    number = d->NumberText();
    current = d->CurrentCommentText();
    startText = d->Editor()->text();
    // Of the 200 characters typed, 128 are kept, although the buffer of 300 would hold them all;
    // the limit is the editor's own.
    QTest::keyClicks(d->Editor(), QString(200, 'c'));
    QTest::keyClick(d->Editor(), Qt::Key_Return);  // Save is the default button
  });
  std::vector<char16_t> buffer(300, u'\0');
  EXPECT_EQ(GetComment(123456, u"old <b>comment</b>", buffer.data(), 300), 1);
  EXPECT_EQ(number, "KESPNO 123456");
  EXPECT_EQ(current, "old <b>comment</b>");
  EXPECT_EQ(startText, "");
  EXPECT_EQ(std::u16string(buffer.data()), std::u16string(128, u'c'));

  AnswerNextModal<corvash::DlgComment>([](corvash::DlgComment* d) {
    QTest::keyClicks(d->Editor(), "kept?");
    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
  });
  // The buffer still holds the 128 characters of the first call. Emptying it lets the check below
  // show that the cancelled "kept?" was not copied.
  buffer[0] = u'\0';
  EXPECT_EQ(GetComment(1, nullptr, buffer.data(), 300), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

// Records the logs the warning asks to show instead of starting a viewer.
class DisplayWarningTest : public ::testing::Test {
 protected:
  // The replaced viewer is kept so that TearDown can put it back. The new one captures this
  // fixture, so it must not stay installed after the test has ended.
  void SetUp() override {
    App();
    previous_ = corvash::SetLogViewer([this](const QString& file) { shown_.push_back(file); });
  }
  void TearDown() override { corvash::SetLogViewer(previous_); }
  std::vector<QString> shown_;
  corvash::LogViewer previous_;
};

// A flag of 0 opens the dialog with the box already checked. Answering No leaves it so, and the
// flag comes back as 0.
TEST_F(DisplayWarningTest, NoWithTheBoxCheckedShowsNothing) {
  bool checked = false;
  QString title, message;
  AnswerNextModal<corvash::CDlgWarning>([&](corvash::CDlgWarning* d) {
    checked = d->DoNotRepeat()->isChecked();
    title = d->windowTitle();
    message = d->Message();
    QTest::mouseClick(d->NoButton(), Qt::LeftButton);
  });
  EXPECT_EQ(DisplayWarning(u"/work/TOLVAN20.WRN", 0), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(title, "Library Initialization");
  EXPECT_EQ(message, "Warnings were issued during libraries initialization.\nWould you like to display them?");
  EXPECT_TRUE(shown_.empty());
}

// The result follows the box as it stands when Yes is pressed: checked gives 0, unchecked gives 1.
// For example, flag 0 starts checked, one toggle unchecks it, and the result is 1. The log is
// shown in all four cases.
TEST_F(DisplayWarningTest, YesShowsTheLogAndTheBoxDecidesTheFlag) {
  const struct {
    int32_t showAgain;
    bool toggle;
    int32_t result;
  } cases[] = {{1, false, 1}, {1, true, 0}, {0, true, 1}, {0, false, 0}};
  for (const auto& c : cases) {
    // The fixture lives through the whole loop, so without this the count of one below would fail
    // from the second case on.
    shown_.clear();
    AnswerNextModal<corvash::CDlgWarning>([&](corvash::CDlgWarning* d) {
      EXPECT_EQ(d->DoNotRepeat()->isChecked(), c.showAgain == 0);
      if (c.toggle) QTest::mouseClick(d->DoNotRepeat(), Qt::LeftButton);
      QTest::mouseClick(d->YesButton(), Qt::LeftButton);
    });
    EXPECT_EQ(DisplayWarning(u"/work/log folder/TOLVAN20.WRN", c.showAgain), c.result);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "/work/log folder/TOLVAN20.WRN");
  }
}

// The flag 0 starts the box checked and the click unchecks it. Escape then returns 1, so the
// changed box is read even though no button was pressed, and no log is shown.
TEST_F(DisplayWarningTest, EscapeReadsTheBoxAsNoDoes) {
  AnswerNextModal<corvash::CDlgWarning>([](corvash::CDlgWarning* d) {
    QTest::mouseClick(d->DoNotRepeat(), Qt::LeftButton);  // unchecked now
    PressEscape(d);
  });
  EXPECT_EQ(DisplayWarning(u"/work/TOLVAN20.WRN", 0), 1);
  EXPECT_TRUE(shown_.empty());
}

// Looks the widget up anew at each use. For a splash already closed the result is null, which is
// how the tests below see that it is gone.
corvash::SplashWindow* Splash(CorvashWindow handle) {
  return corvash::WindowOfHandleAs<corvash::SplashWindow>(handle);
}

TEST(Splash, OneSplashAtATimeClosedOnlyByItsHandle) {
  App();
  QMainWindow main;
  main.show();
  CorvashWindow first = CreateSplash(&main, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(Splash(first), nullptr);
  EXPECT_TRUE(Splash(first)->isVisible());
  EXPECT_EQ(Splash(first)->Bitmap(), 173);
  EXPECT_FALSE(Splash(first)->pixmap().isNull());

  // The handle passed here belongs to a live window that is not the splash, so closing must depend
  // on which window it is and not just on a handle being valid.
  CloseSplash(reinterpret_cast<CorvashWindow>(&main));  // not its handle
  CloseSplash(nullptr);
  ASSERT_NE(Splash(first), nullptr);
  QTest::mouseClick(Splash(first), Qt::LeftButton);  // a click does not close it
  EXPECT_TRUE(Splash(first)->isVisible());

  // A second splash closes the first rather than leaving it on the screen.
  CorvashWindow second = CreateSplash(nullptr, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The first handle no longer leads to a window. Closing through it afterwards must leave the
  // second splash alone, so a late close by an earlier owner does no harm.
  EXPECT_EQ(Splash(first), nullptr);
  EXPECT_EQ(Splash(second)->Bitmap(), 104);
  CloseSplash(first);
  EXPECT_NE(Splash(second), nullptr);
  CloseSplash(second);
  EXPECT_EQ(Splash(second), nullptr);
  // Looks at the application's own list of windows, which also holds hidden ones, so a splash that
  // was merely hidden would be found.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QSplashScreen*>(w), nullptr);
}

TEST(Splash, AQuestionOfTheStartIsInFrontAndHasTheKeyboardThenTheSplashComesBack) {
  App();
  CorvashWindow splash = CreateSplash(nullptr, 0);
  ASSERT_NE(Splash(splash), nullptr);
  SetSplashText(splash, u"Restoring the Spec List: 10 of 40");
  EXPECT_EQ(Splash(splash)->message(), "Restoring the Spec List: 10 of 40");
  // The second round shows that the splash forgot the first dialog when it was hidden. If it
  // stayed in the splash's list, the splash would not come back.
  for (int question = 0; question < 2; ++question) {
    // The starting values are the failing ones, so the test cannot pass if the callback never
    // runs.
    bool splashShown = true, boxActive = false, keyboardInBox = false;
    AnswerNextModal<corvash::CDlgWarning>([&](corvash::CDlgWarning* d) {
      splashShown = Splash(splash)->isVisible();
      // The box takes the keyboard once it is on the screen, a moment after it opened.
      boxActive = QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 2000);
      // Any child of the box may hold the focus. The null check comes first because no widget at
      // all may have it.
      keyboardInBox = QApplication::focusWidget() != nullptr && d->isAncestorOf(QApplication::focusWidget());
      PressEscape(d);  // "No": no viewer is started
    });
    // Returns after Escape has hidden the box. That hide event empties the splash's list of
    // dialogs and shows the splash again, so it can be checked straight away.
    DisplayWarning(u"/work/TOLVAN20.WRN", 1);
    SCOPED_TRACE(question);
    EXPECT_FALSE(splashShown);
    EXPECT_TRUE(boxActive);
    EXPECT_TRUE(keyboardInBox);
    EXPECT_TRUE(Splash(splash)->isVisible());
  }
  CloseSplash(splash);
}

// The splash constructor calls isVisible() on any parent that is not null, so CreateSplash has to
// find out that the widget is gone before passing the pointer on. The splash must still appear,
// only without a parent to centre over.
TEST(Splash, ParentThatIsNoLiveWidgetIsNotFollowed) {
  App();
  auto* stale = new QWidget;
  QWidget* gone = stale;
  delete stale;
  CorvashWindow splash = CreateSplash(gone, 0);
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(Splash(splash)->isVisible());
  CloseSplash(splash);
}

// Chooses `folder` in the next folder dialog, noting where it opened.
void ChooseFolder(const QString& folder, QString* openedAt, QString* title) {
  // The callback copies the folder and the two pointers, since it runs after this function has
  // returned. The strings they point to must therefore live until the dialog has closed.
  AnswerNextModal<QFileDialog>([=](QFileDialog* d) {
    *openedAt = d->directory().absolutePath();
    *title = d->windowTitle();
    // Moves the dialog away from where it opened, so the opening folder has to be noted before
    // this.
    d->setDirectory(folder);
    d->selectFile(folder);
    // accept() is virtual, so the call still runs the file dialog's own handling of the selection.
    static_cast<QDialog*>(d)->accept();  // through the public slot of QDialog
  });
}

TEST(SelectDir, ChosenFolderIsCopiedAndCancelLeavesTheBuffer) {
  App();
  testing_support::TempDir dir;
  const QString start = QString::fromStdString(dir.path().string());
  QDir(start).mkdir("chosen one");
  const QString chosen = start + "/chosen one";
  QString openedAt, title;

  // Filled with '#' so that the zero found in the last element afterwards can only have been
  // written by the call.
  std::vector<char16_t> buffer(512, u'#');
  ChooseFolder(chosen, &openedAt, &title);
  const std::u16string start16 = start.toStdU16String();
  EXPECT_EQ(SelectDir(u"Library folder", start16.c_str(), buffer.data(), 512), 1);
  EXPECT_EQ(openedAt, start);
  EXPECT_EQ(title, "Library folder");
  EXPECT_EQ(QString::fromStdU16String(buffer.data()), chosen);
  EXPECT_EQ(buffer.back(), u'\0');  // the whole buffer is cleared first

  std::fill(buffer.begin(), buffer.end(), u'\0');
  // A marker that must survive both the cancelled call and the refused one: the buffer is cleared
  // only when a folder is really copied.
  buffer[0] = u'k';
  AnswerNextModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(SelectDir(u"Library folder", start16.c_str(), buffer.data(), 512), 0);
  EXPECT_EQ(std::u16string(buffer.data()), u"k");

  // A folder too long for the buffer is refused, not cut to another folder's name.
  ChooseFolder(chosen, &openedAt, &title);
  // The size equals the path length, one short of what is needed; the call with size + 1 further
  // down is the smallest that succeeds.
  const auto size = static_cast<int32_t>(chosen.size());  // no room for the terminator
  EXPECT_EQ(SelectDir(nullptr, start16.c_str(), buffer.data(), size), 0);
  EXPECT_EQ(std::u16string(buffer.data()), u"k");
  EXPECT_EQ(title, "Select Directory");
  ChooseFolder(chosen, &openedAt, &title);
  EXPECT_EQ(SelectDir(nullptr, start16.c_str(), buffer.data(), size + 1), 1);
  EXPECT_EQ(QString::fromStdU16String(buffer.data()), chosen);
}

TEST(SelectDir, MissingInitialFolderOpensAtTheCurrentFolder) {
  App();
  testing_support::TempDir dir;
  const QString current = QString::fromStdString(dir.path().string());
  const QString before = QDir::currentPath();
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  ASSERT_TRUE(QDir::setCurrent(current));
  std::vector<char16_t> buffer(512, u'\0');
  // A folder that does not exist and a null pointer must lead to the same place.
  for (const char16_t* initial : {static_cast<const char16_t*>(u"/no/such/folder"), static_cast<const char16_t*>(nullptr)}) {
    QString openedAt, title;
    ChooseFolder(current, &openedAt, &title);
    EXPECT_EQ(SelectDir(u"Pick", initial, buffer.data(), 512), 1);
    EXPECT_EQ(openedAt, current);
  }
  QDir::setCurrent(before);
}

}  // namespace
