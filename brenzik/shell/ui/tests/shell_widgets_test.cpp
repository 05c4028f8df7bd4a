// The caption strips, the splash's closing and the two small dialogs, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/quality_dialog.h"
#include "brenzik/shell/ui/splash.h"
#include "brenzik/testing/widget_test_app.h"

namespace brenzik {
namespace {

// Renders the whole widget into an image and samples one pixel, so the point has to lie inside the
// strip and clear of the caption text. For the 300 pixel wide view below that is x = 300 / 2 - 40
// = 110, y = 5.
QColor StripColour(ZCaptionView& view) {
  QImage image(view.size(), QImage::Format_RGB32);
  view.render(&image);
  return image.pixelColor(view.width() / 2 - 40, 5);
}

TEST(CaptionStrip, ActivePaneShowsTheActiveColoursAndAClickOnTheStripActivates) {
  brenzik_test::EnsureWidgetTestApp();
  auto* content = new QLabel("content");
  ZCaptionView view(content, 15);
  view.resize(300, 100);
  view.SetCaptionText("Structure");
  view.show();
  EXPECT_EQ(content->geometry().top(), 15);
  const QColor inactive = StripColour(view);
  view.SetActive(true);
  const QColor active = StripColour(view);
  EXPECT_NE(active, inactive);
  // The Active group is named outright, so the expected colour does not depend on whether the
  // offscreen window counts as active.
  EXPECT_EQ(active, view.palette().color(QPalette::Active, QPalette::Highlight));

  int activations = 0;
  QObject::connect(&view, &ZCaptionView::activated, [&activations](ZCaptionView*) { ++activations; });
  // y = 7 falls in the 15 pixel strip, above the content. The view is already active by now, so
  // the signal has to come from the click and not from a change of state.
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 7));
  EXPECT_EQ(activations, 1);

  // With a strip height of 0 the content takes the pane from the top, yet the caption text is
  // still stored.
  ZCaptionView plain(new QLabel("x"), 0);
  plain.resize(100, 50);
  plain.SetCaptionText("kept");
  plain.show();
  EXPECT_EQ(plain.content()->geometry().top(), 0);
  EXPECT_EQ(plain.captionText(), "kept");
}

TEST(EditCommands, FollowTheFocusedEntryField) {
  brenzik_test::EnsureWidgetTestApp();
  // Paste depends on the clipboard holding text, so it is filled before the field is asked.
  QApplication::clipboard()->setText("12");
  QLineEdit edit("abc");
  edit.setSelection(0, 2);
  EditCommandState s = EditCommandsFor(&edit);
  EXPECT_TRUE(s.cut);
  EXPECT_TRUE(s.copy);
  EXPECT_TRUE(s.paste);
  // The selection "ab" survives the switch to read-only, so copy stays on while paste goes off
  // with the clipboard still full.
  edit.setReadOnly(true);
  s = EditCommandsFor(&edit);
  EXPECT_TRUE(s.copy);
  EXPECT_FALSE(s.paste);
  edit.deselect();
  EXPECT_FALSE(EditCommandsFor(&edit).copy);
  QPushButton button;
  s = EditCommandsFor(&button);
  EXPECT_FALSE(s.undo || s.cut || s.copy || s.paste);
  EXPECT_FALSE(EditCommandsFor(nullptr).paste);
}

TEST(SplashWindow, StandsOverItsWindowsMiddleAndTheLastCloseRequestCounts) {
  brenzik_test::EnsureWidgetTestApp();
  QWidget owner;
  owner.setGeometry(100, 80, 1000, 700);
  int gone = 0;
  auto* splash = new Splash(&owner);
  QObject::connect(splash, &Splash::gone, [&gone] { ++gone; });
  EXPECT_EQ(Splash::Current(), splash);
  // The owner's middle is 100 + 1000 / 2 = 600 across and 80 + 700 / 2 = 430 down; the tolerance
  // of 1 absorbs QRect's integer rounding.
  EXPECT_NEAR(splash->geometry().center().x(), 600, 1);
  EXPECT_NEAR(splash->geometry().center().y(), 430, 1);
  splash->CloseAfter(5000);
  // Replaces the 5000 ms request: had the first one stayed in force, the 1000 ms wait below would
  // run out.
  splash->CloseAfter(30);
  QTRY_COMPARE_WITH_TIMEOUT(gone, 1, 1000);
  EXPECT_EQ(Splash::Current(), nullptr);

  auto* second = new Splash(nullptr);
  // QPointer turns null when the object is destroyed, which proves that the splash deletes itself
  // after CloseNow; the test never deletes it.
  QPointer<Splash> watch(second);
  second->CloseNow();
  QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 1000);
  EXPECT_EQ(Splash::Current(), nullptr);
}

TEST(SpectrumQualityDialog, ShowsTheCommandsTexts) {
  brenzik_test::EnsureWidgetTestApp();
  // The texts are filled in by position, and each figure differs so that two swapped rows would
  // show. The peak text has CRLF line ends and a trailing one, which come back as a single LF
  // between the peaks.
  QualityDialogTexts t{"1", "2", "3", "4", "5", "6", "7", "mz = 51.12\r\nmz = 78.50\r\n", ""};
  DlgQual dialog(t);
  EXPECT_EQ(dialog.ValueOf("High masses"), "1");
  EXPECT_EQ(dialog.ValueOf("Higher molecular weight impurities"), "2");
  EXPECT_EQ(dialog.ValueOf("Illogical neutral losses"), "3");
  EXPECT_EQ(dialog.ValueOf("Isotopic abundance accuracy"), "4");
  EXPECT_EQ(dialog.ValueOf("Lower mass limit"), "5");
  EXPECT_EQ(dialog.ValueOf("Number of peaks"), "6");
  EXPECT_EQ(dialog.ValueOf("Saturated"), "7");
  EXPECT_EQ(dialog.PeakText(), "mz = 51.12\nmz = 78.50");
  EXPECT_EQ(dialog.NoticeText(), "");
  DlgQual empty(QualityDialogTexts{"0", "0", "0", "0", "0", "0", "0", "", "No formula"});
  EXPECT_EQ(empty.PeakText(), "");
  EXPECT_EQ(empty.NoticeText(), "No formula");
}

TEST(FormulaCalculatorOptions, IonOrLossChoiceComesBackWithFormulas) {
  brenzik_test::EnsureWidgetTestApp();
  {
    DlgFormCalcOpt dialog({0, 0, 1, 0});
    dialog.button(1024)->click();  // Losses
    dialog.button(1026)->click();  // Elements
    // Choosing Elements forces 1023 and locks the pair, but the earlier click on Losses is
    // remembered and restored once Formula is chosen.
    EXPECT_TRUE(dialog.button(1023)->isChecked());
    EXPECT_FALSE(dialog.button(1023)->isEnabled());
    EXPECT_FALSE(dialog.button(1024)->isEnabled());
    dialog.button(1025)->click();  // Formula
    EXPECT_TRUE(dialog.button(1024)->isChecked());
    EXPECT_TRUE(dialog.button(1024)->isEnabled());
    const DlgFormCalcOpt::Values v = dialog.values();
    EXPECT_EQ(v.ionsOrLosses, 1);
    EXPECT_EQ(v.formulaOrElements, 0);
    EXPECT_EQ(v.resultColumn, 1);
    EXPECT_EQ(v.rememberedChoice, 1);
  }
  // The first value is 0 but the remembered choice is 1, so going to Elements and back has to
  // bring up Losses without it ever being clicked here.
  DlgFormCalcOpt handed({0, 0, 3, 1});  // the pane remembers losses
  handed.button(1026)->click();
  handed.button(1025)->click();
  EXPECT_TRUE(handed.button(1024)->isChecked());
  EXPECT_TRUE(handed.button(1033)->isChecked());
  // The dialog is never shown, so isVisible() would be false for every button; isHidden() tells
  // the one hidden on purpose.
  EXPECT_TRUE(handed.button(1029)->isHidden());
}

}  // namespace
}  // namespace brenzik
