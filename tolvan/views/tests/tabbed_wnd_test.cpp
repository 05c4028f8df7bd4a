/*
 * Checks that the tabbed window reports tab changes with both the new and the previous page, and
 * that labels and the caption can be set and read back. RecordingTabs overrides the change hook to
 * keep each pair in order.
 */
#include "tolvan/views/ui/tabbed_wnd.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

class RecordingTabs : public CTabbedWnd {
 public:
  struct Change {
    QWidget* next;
    QWidget* previous;
  };
  std::vector<Change> changes;

 protected:
  void OnTabChanged(QWidget* next, QWidget* previous) override { changes.push_back({next, previous}); }
};

TEST(TabbedWnd, TabChangesReportTheNewAndThePreviousWindow) {
  GuiTestApp();
  RecordingTabs tabs;
  auto* names = new QLabel("names");
  auto* structures = new QLabel("structures");
  tabs.AddTabWindow(names, "Names");
  tabs.AddTabWindow(structures, "Structures");
  tabs.resize(400, 200);
  tabs.show();
  // Only the first page added causes a report, with no previous window. Adding the second does not
  // switch to it.
  ASSERT_EQ(tabs.changes.size(), 1u);  // the first tab of a new container
  EXPECT_EQ(tabs.changes[0].next, names);
  EXPECT_EQ(tabs.changes[0].previous, nullptr);

  QTabBar* bar = tabs.Tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  ASSERT_EQ(tabs.changes.size(), 2u);
  EXPECT_EQ(tabs.changes[1].next, structures);
  EXPECT_EQ(tabs.changes[1].previous, names);
  EXPECT_EQ(tabs.CurrentTab(), 1);
}

TEST(TabbedWnd, LabelsAndCaption) {
  GuiTestApp();
  CTabbedWnd tabs;
  // Declared after tabs and so destroyed first. A Qt parent deletes the children it still has,
  // which must not happen to a widget on the stack.
  QLabel plot("plot");
  QLabel stranger("not a tab");
  tabs.AddTabWindow(&plot, "Plot");
  // A widget that is not a page leaves the existing labels alone.
  tabs.SetTabLabel(&stranger, "Renamed");
  EXPECT_EQ(tabs.TabLabel(0), "Plot");
  tabs.SetTabLabel(&plot, "Spectrum");
  EXPECT_EQ(tabs.TabLabel(0), "Spectrum");
  tabs.SetTabLabel(&plot, 999999u);  // no such string: an empty label
  EXPECT_EQ(tabs.TabLabel(0), "");
  tabs.SetCaption("Hits: 12");
  EXPECT_EQ(tabs.Caption(), "Hits: 12");
  tabs.Tabs()->removeTab(0);
}

}  // namespace

}  // namespace tolvan
