/*
 * Operates the property sheet as a user would and checks what reaches the layout and the ini file.
 * EditViewProperties hands the callback a copy of the layout; the callback builds the sheet,
 * changes controls and reports whether it was accepted, and only then are the layout and profile
 * updated. The other tests build a sheet directly to check copying a font to all pages and
 * correcting a reversed range. Pages are addressed by index, so their order matters here.
 */
#include "tolvan/views/ui/color_list_box.h"
#include "tolvan/views/ui/view_property_sheet.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/testing/test_support.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

// Matches the visible text exactly and returns the first hit, so a changed label makes the test
// fail with that text in the message.
template <class W>
W* Find(QWidget* page, const QString& text) {
  for (W* w : page->findChildren<W*>()) {
    if (w->text() == text) return w;
  }
  ADD_FAILURE() << "no control " << text.toStdString();
  return nullptr;
}

// Spin boxes have no label of their own to search for, so they are found by their order among the
// page's children. A new one placed earlier shifts the indexes used below.
QSpinBox* SpinOf(QWidget* page, int index) { return page->findChildren<QSpinBox*>().at(index); }

// The hit-list page's column list (the page's other list is its colour list).
QListWidget* ColumnList(CAnyViewPropPage* page) {
  for (QListWidget* list : page->findChildren<QListWidget*>()) {
    if (list != static_cast<QListWidget*>(page->ColorList())) return list;
  }
  return nullptr;
}

// Clicks near the left edge, because a check box reacts only on its mark and label and the middle
// of a wide one may miss both.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2)); }

TEST(ViewPropertySheet, OkWritesTheEditedCopyBackCancelLeavesEverything) {
  GuiTestApp();
  testing_support::TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  OtherSearchLayout layout;
  layout.Load(profile);

  const bool cancelled = EditViewProperties<OtherSearchLayout>(layout, profile, [](OtherSearchLayout& copy) {
    CViewPropertySheet sheet("");
    InitForOtherSearch(sheet, copy, false);
    sheet.show();
    Click(Find<QCheckBox>(sheet.Page(1), "Wrap legend"));
    sheet.reject();
    return sheet.result() == QDialog::Accepted;
  });
  EXPECT_FALSE(cancelled);
  EXPECT_FALSE(layout.plot.wrapLegend);
  // No section was written, so a cancelled edit leaves the file untouched as well.
  EXPECT_TRUE(profile.SectionNames().empty());

  const bool accepted = EditViewProperties<OtherSearchLayout>(layout, profile, [](OtherSearchLayout& copy) {
    CViewPropertySheet sheet("");
    InitForOtherSearch(sheet, copy, false);
    EXPECT_EQ(sheet.windowTitle(), "Search (Others) Properties");
    EXPECT_EQ(sheet.PageCount(), 3);
    sheet.show();
    CAnyViewPropPage* plot = sheet.Page(1);
    Click(Find<QCheckBox>(plot, "Wrap legend"));
    Click(Find<QCheckBox>(plot, "Label peaks greater than (%)"));
    // Depends on the click before it, which turns the limit on and enables this field.
    SpinOf(plot, 0)->setValue(12);  // the threshold, editable now
    EXPECT_TRUE(SpinOf(plot, 0)->isEnabled());
    plot->SetRowColor(1, Rgb(0, 200, 0));  // "Peaks (plot)"
    // The hit list: without "Library"; score and name always come first.
    QListWidget* columns = ColumnList(sheet.Page(0));
    EXPECT_EQ(columns->count(), 5);  // no score columns outside the library search
    columns->item(1)->setCheckState(Qt::Unchecked);
    sheet.accept();
    return sheet.result() == QDialog::Accepted;
  });
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(layout.plot.wrapLegend);
  EXPECT_TRUE(layout.plot.limitsOn);
  EXPECT_EQ(layout.plot.threshold, 12);
  EXPECT_EQ(layout.plot.colors[1].color, Rgb(0, 200, 0));
  // Changing a row's colour keeps its id.
  EXPECT_EQ(layout.plot.colors[1].id, 674);
  // Six entries: the two fixed ones, score and name, then four of the five listed columns, since
  // one was unchecked.
  EXPECT_EQ(layout.hits.selectedColumns, (std::vector<int32_t>{4, 3, 1, 9, 10, 23}));
  // A fresh layout read from the profile shows that accepting also saved the settings.
  OtherSearchLayout back;
  back.Load(profile);
  EXPECT_TRUE(back.plot == layout.plot);
  EXPECT_TRUE(back.hits == layout.hits);
}

TEST(ViewPropertySheet, SetForAllViewsCopiesTheFontOnlyWhenConfirmed) {
  GuiTestApp();
  LibrarySearchLayout layout;
  CViewPropertySheet sheet("");
  InitForLibSearch(sheet, layout, true);
  ASSERT_EQ(sheet.PageCount(), 10);
  sheet.show();
  CAnyViewPropPage* histogram = sheet.Page(9);
  // Edits the page's record directly. The button then passes on the font held there.
  histogram->Record().font.SetFaceName("Liberation Mono");
  histogram->Record().font.height = -17;

  // The confirmation is a replaceable function, so the test answers it without a message box.
  // Refusing must leave the other pages' fonts alone.
  histogram->confirmSetForAll = [] { return false; };
  Click(Find<QPushButton>(histogram, "Set for all views"));
  EXPECT_EQ(layout.hits.font.FaceNameUtf8(), "");

  histogram->confirmSetForAll = [] { return true; };
  Click(Find<QPushButton>(histogram, "Set for all views"));
  for (int i = 0; i < sheet.PageCount(); ++i) EXPECT_EQ(sheet.Page(i)->Record().font, histogram->Record().font) << i;
  EXPECT_EQ(layout.hits.colors, CHitsViewProp().colors);  // colours are not copied

  // The library search's hit list offers the score columns too; the Spec List only two rows.
  EXPECT_EQ(ColumnList(sheet.Page(0))->count(), 19);
  EXPECT_EQ(ColumnList(sheet.Page(1))->count(), 2);
}

TEST(ViewPropertySheet, HistogramRangeIsTakenTheRightWayRound) {
  GuiTestApp();
  CHistogramViewProp histogram;
  CViewPropertySheet sheet("");
  CAnyViewPropPage* page = sheet.AddHistogramPage(histogram, "Histogram");
  sheet.show();
  Click(Find<QCheckBox>(page, "Automatic"));  // off: the range is editable
  // The lower limit is deliberately above the upper one. Accepting the sheet swaps them, so 700
  // and 200 are stored as 200 to 700.
  SpinOf(page, 1)->setValue(700);
  SpinOf(page, 2)->setValue(200);
  EXPECT_TRUE(SpinOf(page, 1)->isEnabled());
  sheet.accept();
  EXPECT_FALSE(histogram.automaticX);
  EXPECT_EQ(histogram.xMin, 200);
  EXPECT_EQ(histogram.xMax, 700);
}

}  // namespace

}  // namespace tolvan
