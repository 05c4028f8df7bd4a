// The library lists of an option page used as a user does: the lines that say what the
// listed libraries hold, adding in list order without doubles, taking a library out with a
// double-click. The column set-up of report lists.

#include <QLabel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/testing/test_support.h"
#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/ui/library_child.h"
#include "tolvan/options_sheet/ui/list_controls.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

TEST(LibraryChildLists, SummariesFollowTheListsAndDoublesAreNotAdded) {
  GuiTestApp();
  LibraryList libraries = TestLibraries();
  const std::map<std::string, int32_t> spectra{{"mainref", 1000}, {"repref", 1}};  // "mine" cannot be counted
  LibraryChild child(libraries, kSearchSequential, nullptr, [&](const std::string& name) -> std::optional<int32_t> {
    const auto it = spectra.find(name);
    return it == spectra.end() ? std::nullopt : std::optional<int32_t>(it->second);
  });
  child.Load();
  child.show();
  EXPECT_EQ(child.AvailableSummary()->text(), "Available 1001 Spectra in 2 Libraries");
  EXPECT_EQ(child.SelectedSummary()->text(), "1000 Spectra in 1 Library");

  QListWidget* available = child.Available();
  QListWidget* selected = child.Selected();
  ASSERT_EQ(available->count(), 3);
  // Selected from the bottom up, added in the order of the list; the chosen one not twice.
  for (int row = available->count() - 1; row >= 0; --row) available->item(row)->setSelected(true);
  Click(Texted(&child, ">> Add >>"));
  ASSERT_EQ(selected->count(), 3);
  EXPECT_EQ(selected->item(0)->text(), "mainref");
  EXPECT_EQ(selected->item(1)->text(), available->item(1)->text());
  EXPECT_EQ(selected->item(2)->text(), available->item(2)->text());
  EXPECT_EQ(child.SelectedSummary()->text(), "1001 Spectra in 2 Libraries");

  // A double-click on a chosen library takes it out.
  const QRect first = selected->visualItemRect(selected->item(0));
  QTest::mouseClick(selected->viewport(), Qt::LeftButton, {}, first.center());
  QTest::mouseDClick(selected->viewport(), Qt::LeftButton, {}, first.center());
  ASSERT_EQ(selected->count(), 2);
  EXPECT_EQ(child.SelectedSummary()->text(), "1 Spectrum in 1 Library");
  selected->selectAll();
  Click(Texted(&child, "Delete"));
  EXPECT_TRUE(child.SelectedSummary()->text().isEmpty());
  const FieldCheck refused = child.Store();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->id, 4043u);
  EXPECT_EQ(libraries.ListSelectedNames(kSearchSequential), (std::vector<std::string>{"mainref"})) << "order kept";
}

TEST(LibraryChildLists, StructureSearchCountsStoredStructures) {
  GuiTestApp();
  testing_support::TempDir dir;
  LibraryList libraries = TestLibraries();
  for (int i = 0; i < libraries.size(); ++i) {
    const std::filesystem::path folder = dir / libraries.record(i).name;
    std::filesystem::create_directories(folder);
    libraries.record(i).path = folder.string();
  }
  // One structure in the main library's descriptor file; the others have none.
  {
    std::ofstream base(dir / "mainref" / "Cmb_U_base.sdb", std::ios::binary);
    const int32_t one = 1;
    base.write(reinterpret_cast<const char*>(&one), sizeof one);
  }
  LibraryChild child(libraries, kSearchStructureSimilarity);
  child.Load();
  EXPECT_EQ(child.AvailableSummary()->text(), "Available 1 Structure in 1 Library");
  EXPECT_EQ(child.SelectedSummary()->text(), "1 Structure in 1 Library");
}

TEST(ListControls, ColumnsAreMadeOnceWideAsTheirCaptionsOrEqual) {
  GuiTestApp();
  QTreeWidget list;
  list.resize(400, 200);
  SetupListControl(&list, {"m/z", "Abund.", "Annotation"}, false, false);
  list.show();
  ASSERT_EQ(list.columnCount(), 3);
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectItems);
  const QFontMetrics metrics(list.header()->font());
  EXPECT_EQ(list.header()->sectionSize(0), metrics.horizontalAdvance("m/z") + metrics.horizontalAdvance("ww"));
  EXPECT_EQ(list.header()->sectionSize(1), metrics.horizontalAdvance("Abund.") + metrics.horizontalAdvance("ww"));
  EXPECT_GT(list.header()->sectionSize(2), list.header()->sectionSize(1)) << "the last takes the rest";
  // A second set-up of the same list changes nothing.
  SetupListControl(&list, {"Type", "m/z", "From", "To"}, true, true);
  EXPECT_EQ(list.columnCount(), 3);
  EXPECT_EQ(list.headerItem()->text(0), "m/z");

  QTreeWidget equal;
  SetupListControl(&equal, {"Type", "m/z", "From", "To"}, true, true);
  equal.resize(400, 200);
  equal.show();
  ASSERT_EQ(equal.columnCount(), 4);
  EXPECT_EQ(equal.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_LE(std::abs(equal.header()->sectionSize(0) - equal.header()->sectionSize(3)), 1);
}

}  // namespace

}  // namespace tolvan
