// Every page of every sheet at its opening size: no control is cut off by its parent, none
// is narrower than its text needs, and no two controls side by side overlap. With
// TOLVAN_SHEET_SCREENSHOTS naming a folder, each page is also saved there as a picture.

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/ui/search_summary_sheet.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

// Measures the sheets as Qt has laid them out. Each test brings one tab after another to the
// front, lets pending events run so that sizes are final, and passes the page to ExpectLaidOut,
// which walks down the widget tree and compares each visible control with its parent, its siblings
// and, where NeedsItsText says so, its minimum size hint. Line edits, lists and word-wrapped
// labels are exempt from the size check, since they can scroll or wrap their content.
bool NeedsItsText(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
         (qobject_cast<const QLabel*>(w) != nullptr && !static_cast<const QLabel*>(w)->wordWrap());
}

// Reports with EXPECT, so one run lists all misplaced controls of a page. While parent changes
// with each level, top stays the same, and where grows into a path that names the control in the
// message.
void ExpectLaidOut(QWidget* parent, const QWidget* top, const std::string& where) {
  std::vector<QWidget*> shown;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Passes over layouts and other children that are not widgets, hidden controls, and windows
    // such as popups, whose position is not relative to this parent.
    if (w == nullptr || !w->isVisibleTo(top) || w->isWindow()) continue;
    shown.push_back(w);
    const std::string name = where + "/" + w->metaObject()->className() + " '" +
                             (qobject_cast<QAbstractButton*>(w) ? static_cast<QAbstractButton*>(w)->text()
                              : qobject_cast<QLabel*>(w)        ? static_cast<QLabel*>(w)->text()
                                                                : w->objectName())
                                 .toStdString() +
                             "'";
    // Both rectangles are in the parent's coordinates, so they can be compared directly.
    EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " is cut off";
    if (NeedsItsText(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << " is too narrow for its text";
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name << " is too low for its text";
    }
    ExpectLaidOut(w, top, name);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    // Takes each pair of siblings once. Controls that merely touch pass: one at x 0 with width 100
    // covers 0 to 99 and does not meet a neighbour that starts at 100.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << where << ": " << shown[i]->metaObject()->className() << " '" << shown[i]->objectName().toStdString()
          << "' overlaps " << shown[j]->metaObject()->className() << " '" << shown[j]->objectName().toStdString()
          << "'";
    }
  }
}

TEST_F(SheetTest, EveryPageIsLaidOutWithoutClippingOrOverlap) {
  const QString shots = qEnvironmentVariable("TOLVAN_SHEET_SCREENSHOTS");
  if (!shots.isEmpty()) QDir().mkpath(shots);
  for (int32_t type : {2, 4, 5, 7, 8, 11, 12}) {
    Open(type, [](SheetRecords& r) {
      r.exactMass.value = "180.0634";
      r.precursor.value = "181.07";
    });
    for (int i = 0; i < sheet->PageCount(); ++i) {
      OptionPage* page = sheet->Page(i);
      ClickTab(page->Id());
      // If the sheet stays on the old page, the test stops here and shows the last message, as
      // going on would measure the wrong page.
      ASSERT_EQ(sheet->CurrentPage(), page) << (sink.messages.empty() ? "" : sink.messages.back().text);
      // Lets the layout of the page just shown take effect before it is measured.
      QApplication::processEvents();
      const std::string where = "type " + std::to_string(type) + " " + sheet->Tabs()->tabText(i).toStdString();
      ExpectLaidOut(page, sheet.get(), where);
      if (!shots.isEmpty()) {
        const QString file = QString("%1/type%2-%3.png").arg(shots).arg(type).arg(i);
        EXPECT_TRUE(sheet->grab().save(file)) << file.toStdString();
      }
    }
    // Ends this sheet before the next Open replaces it, without asking the last page to accept its
    // values.
    ClickCancel();
  }
}

TEST_F(SheetTest, SummaryPagesAreLaidOutWithoutClippingOrOverlap) {
  const QString shots = qEnvironmentVariable("TOLVAN_SHEET_SCREENSHOTS");
  for (int32_t type : {kSearchLibrarySpectrum, kSearchAnyPeaks}) {
    SearchSummaryInput in;
    in.searchType = type;
    in.libraries = {"mainref", "mine"};
    in.peakConditions = {PeakCondition{.mz = 77, .lowIntensity = 5, .highIntensity = 100, .kind = u'N'}};
    // Adds the Constraints tab, and the peak and tag below give it content to lay out.
    in.constraintsUsed = true;
    in.constraints.peaksActive = true;
    in.constraints.peaks = {{91, 10, 100, u'N'}};
    in.constraints.tagsActive = true;
    in.constraints.tags = "SOLVENT=water";
    CSpectSrchShowPropertySheet summary(in, [](const ExactMassOptions&, uint32_t&, uint32_t&) { return false; });
    summary.show();
    for (int i = 0; i < summary.Tabs()->count(); ++i) {
      // The tab is set directly, without the click and the page check that the options sheet
      // needs.
      summary.Tabs()->setCurrentIndex(i);
      QApplication::processEvents();
      ExpectLaidOut(summary.Tabs()->widget(i), &summary, "summary of type " + std::to_string(type));
      if (!shots.isEmpty()) summary.grab().save(QString("%1/summary%2-%3.png").arg(shots).arg(type).arg(i));
    }
  }
}

}  // namespace

}  // namespace tolvan
