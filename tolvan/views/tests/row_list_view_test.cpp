/*
 * Runs a row list widget over a small in-memory table with real clicks and keys. The list asks its
 * subclass for the row count, cell texts and sorting, and reports back through selectItem and
 * selectionChanged. The tests follow the focus, selection, column layout, clipboard text and
 * printout through sorting, deletion and restoring. Entries stay put in names_; only order_, which
 * maps rows to entries, changes.
 */
#include "tolvan/views/ui/row_list_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

#include "common/canvas/recording_canvas.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

// Rows of a number (column id 1), a library (id 2, not sortable) and a name (id 3).
class CompoundList : public CRowListView {
 public:
  // order_ is filled first because RowCount reads it, and the columns are inserted before their
  // order is applied. RowsReset comes last, when rows and columns are both ready.
  explicit CompoundList(std::vector<std::string> names) : names_(std::move(names)) {
    order_.resize(names_.size());
    std::iota(order_.begin(), order_.end(), 0);
    for (int id : {1, 2, 3}) InsertColumn(id);
    ApplyColumnOrder();
    RowsReset();
  }
  int RowCount() const override { return static_cast<int>(order_.size()); }
  // A negative row asks for the caption. listColumn is a place in columnIds, not an id, and
  // dragging a column does not change it.
  std::string GetCellText(int row, int listColumn) const override {
    const int id = Columns().columnIds[static_cast<size_t>(listColumn)];
    if (row < 0) return id == 1 ? "#" : id == 2 ? "Lib" : "Name";
    // The number shown belongs to the entry, so it travels with the name when rows are sorted.
    const int entry = order_[static_cast<size_t>(row)];
    return id == 1 ? std::to_string(entry + 1) : id == 2 ? "mainref" : names_[static_cast<size_t>(entry)];
  }
  // Returning false leaves the order and both outputs untouched. Otherwise focusedRow goes in as
  // the row before the sort and comes out as the same entry's new row; -1 stays -1.
  bool SortByColumn(int columnId, bool* descending, int* focusedRow) override {
    if (columnId == 2) return false;
    *descending = columnId == lastSorted_ && !lastDescending_;
    // Taken before sorting, since afterwards the old row number points at another entry.
    const int focusedEntry = *focusedRow >= 0 ? order_[static_cast<size_t>(*focusedRow)] : -1;
    // Descending swaps the operands instead of reversing the result, so equal names keep their
    // earlier order in both directions and the comparison stays strict.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      const bool less = columnId == 1 ? a < b : names_[static_cast<size_t>(a)] < names_[static_cast<size_t>(b)];
      const bool greater = columnId == 1 ? b < a : names_[static_cast<size_t>(b)] < names_[static_cast<size_t>(a)];
      return *descending ? greater : less;
    });
    if (focusedEntry >= 0) {
      *focusedRow = static_cast<int>(std::find(order_.begin(), order_.end(), focusedEntry) - order_.begin());
    }
    lastSorted_ = columnId;
    lastDescending_ = *descending;
    return true;
  }
  // order_ shrinks before DeleteRows so that RowCount already gives the new count when the list
  // reacts. names_ is left whole because order_ holds indexes into it.
  void RemoveEntries(int first, int count) {
    order_.erase(order_.begin() + first, order_.begin() + first + count);
    DeleteRows(first, count);
  }

 private:
  std::vector<std::string> names_;
  std::vector<int> order_;
  // Zero is no column's id here, so the first sort on any column is ascending.
  int lastSorted_ = 0;
  bool lastDescending_ = false;
};

const std::vector<std::string> kNames = {"Toluene", "Acetone", "Benzene", "Phenol", "Ethanol"};

class RowListViewTest : public ::testing::Test {
 protected:
  RowListViewTest() {
    list_.resize(500, 300);
    list_.show();
    list_.selectItem = [this](int row) { told_.push_back(row); };
  }
  // Works on the list column even after a drag, as the header looks up its present position. The
  // middle of the section keeps clear of the edges, where a press would start resizing.
  void ClickHeader(int listColumn) {
    QHeaderView* header = list_.horizontalHeader();
    const int x = header->sectionViewportPosition(listColumn) + header->sectionSize(listColumn) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    const QRect cell = list_.visualRect(list_.model()->index(row, 0));
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, modifiers, cell.center());
  }
  std::string Name(int row) const { return list_.GetCellText(row, 2); }

  QApplication& app_ = GuiTestApp();  // before any widget
  CompoundList list_{kNames};
  std::vector<int> told_;
};

TEST_F(RowListViewTest, HeaderClicksSortAndFlipTheMarkUnsortableColumnsChangeNothing) {
  QHeaderView* header = list_.horizontalHeader();
  ClickRow(0);  // Toluene has the focus
  ClickHeader(2);
  EXPECT_EQ(Name(0), "Acetone");
  EXPECT_EQ(Name(4), "Toluene");
  // Toluene went from row 0 to row 4, the last name in the alphabet.
  EXPECT_EQ(list_.FocusedRow(), 4);  // the focus follows its entry
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

  ClickHeader(2);
  EXPECT_EQ(Name(0), "Toluene");
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  // SortByColumn refuses id 2, so the mark must stay on the name column with its direction as it
  // was.
  ClickHeader(1);  // the library column cannot sort
  EXPECT_EQ(Name(0), "Toluene");
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(RowListViewTest, ColumnsTakeTheirStoredWidthElseTheirCaptionWidthPlusTwenty) {
  const QFontMetrics metrics = list_.fontMetrics();
  EXPECT_EQ(list_.columnWidth(0), metrics.horizontalAdvance("#") + 20);
  // The last column also takes what the view has left.
  EXPECT_GE(list_.columnWidth(2), metrics.horizontalAdvance("Name") + 20);
  // The last column stretches, so it enters the sum with its fitted width; the header is that sum
  // or the viewport's width, whichever is larger.
  EXPECT_EQ(list_.horizontalHeader()->length(), std::max(list_.viewport()->width(),
                                                          list_.columnWidth(0) + list_.columnWidth(1) +
                                                              metrics.horizontalAdvance("Name") + 20));

  // A saved layout: widths by column number; a zero keeps the fitted width.
  ColumnWidths saved{};
  // Widths are stored at id - 1, so index 2 belongs to the name, id 3.
  saved[2] = 310;
  list_.SetColumnLayout(saved, list_.Columns().columnOrder);
  // A stored width is taken when a column is inserted, so the columns are removed and put in
  // again.
  list_.DeleteAllColumns();
  for (int id : {1, 2, 3}) list_.InsertColumn(id);
  EXPECT_GE(list_.columnWidth(2), 310);
  EXPECT_EQ(list_.columnWidth(1), metrics.horizontalAdvance("Lib") + 20);
}

TEST_F(RowListViewTest, CopySelectedGivesCaptionsAndRowsWithTabsAndCrLf) {
  ClickRow(1);
  ClickRow(3, Qt::ControlModifier);
  QTest::keyClick(&list_, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "#\tLib\tName\r\n2\tmainref\tAcetone\r\n4\tmainref\tPhenol\r\n");

  QTest::keyClick(&list_, Qt::Key_A, Qt::ControlModifier);
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(list_.IsRowSelected(row));
}

TEST_F(RowListViewTest, KeysMoveTheFocusAndTellTheDocument) {
  ClickRow(0);
  QTest::keyClick(list_.viewport(), Qt::Key_Down);
  QTest::keyClick(list_.viewport(), Qt::Key_Down);
  EXPECT_EQ(list_.FocusedRow(), 2);
  EXPECT_EQ(told_, (std::vector<int>{0, 1, 2}));
}

// A window enables its commands by the selected rows: whatever the click, the last word it
// hears must come after the selection has followed the click.
TEST_F(RowListViewTest, TheLastNoticeOfAClickSeesTheSelectionItMade) {
  const auto selectedRows = [this] {
    std::vector<int> rows;
    for (int row = 0; row < list_.RowCount(); ++row) {
      if (list_.IsRowSelected(row)) rows.push_back(row);
    }
    return rows;
  };
  // How many notices a click sends is left open; only the last snapshot is compared.
  std::vector<std::vector<int>> seen;  // the selected rows at each notice
  list_.selectItem = [&](int) { seen.push_back(selectedRows()); };
  list_.selectionChanged = [&] { seen.push_back(selectedRows()); };

  struct Click {
    int row;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> selected;
  };
  const Click clicks[] = {
      {0, {}, {0}},
      {2, Qt::ShiftModifier, {0, 1, 2}},
      {4, {}, {4}},                       // one row again after several
      {1, Qt::ControlModifier, {1, 4}},   // added to the selection
      {1, Qt::ControlModifier, {4}},      // taken out again; the focus stays on row 1
  };
  // The clicks build on each other, so their order matters: the first Ctrl click adds row 1 to the
  // {4} left by the click before.
  for (const Click& click : clicks) {
    seen.clear();
    ClickRow(click.row, click.modifiers);
    ASSERT_FALSE(seen.empty()) << "row " << click.row;
    EXPECT_EQ(seen.back(), click.selected) << "row " << click.row;
  }
}

TEST_F(RowListViewTest, DeletingRowsTellsTheDocumentOnlyWhenTheFocusedRowWent) {
  ClickRow(3);
  told_.clear();
  // Phenol keeps the focus while its row drops from 3 to 2; a mere shift in number is not
  // reported.
  list_.RemoveEntries(0, 1);  // not the focused one
  EXPECT_TRUE(told_.empty());
  ASSERT_EQ(list_.FocusedRow(), 2);
  list_.RemoveEntries(2, 1);  // the focused row: told once, after the deletion
  ASSERT_EQ(told_.size(), 1u);
  // The row told must be the focus as it stands after the deletion, not the row that went.
  EXPECT_EQ(told_[0], list_.FocusedRow());
  EXPECT_EQ(list_.model()->rowCount(), 3);
}

TEST_F(RowListViewTest, ADraggedColumnOrderSurvivesCopyingAndARestoredLayout) {
  QHeaderView* header = list_.horizontalHeader();
  // moveSection takes places on screen, while setColumnWidth below takes the list column, so 2
  // still means the name after the move.
  header->moveSection(2, 0);  // the user drags the name to the front
  list_.setColumnWidth(2, 222);
  ClickRow(0);
  QTest::keyClick(&list_, Qt::Key_K, Qt::ControlModifier);
  // Copying a second time shows that the first copy did not apply the dragged order twice.
  QTest::keyClick(&list_, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Name\t#\tLib\r\nToluene\t1\tmainref\r\n");
  // Brings the header's present order and widths into Columns(), from which the second list is
  // restored.
  list_.ReadColumnLayout();

  CompoundList restored(kNames);
  restored.DeleteAllColumns();
  // The layout has to be in place before the columns are inserted, and the order is applied once
  // all of them exist.
  restored.SetColumnLayout(list_.Columns().widthById, list_.Columns().columnOrder);
  for (int id : {1, 2, 3}) restored.InsertColumn(id);
  restored.ApplyColumnOrder();
  EXPECT_EQ(restored.DisplayOrder(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(restored.columnWidth(2), 222);
}

TEST_F(RowListViewTest, SavedStatesComeBack) {
  ClickRow(1);
  ClickRow(4, Qt::ControlModifier);
  ItemSelection saved;
  list_.SaveItemStates(&saved);
  // 2 is selected and 3 is selected plus current, so row 1 is only selected while row 4 also has
  // the focus.
  EXPECT_EQ(saved.flags, (std::vector<uint32_t>{0, 2, 0, 0, 3}));
  // Replaces the saved selection, so restoring must also clear row 2 again.
  ClickRow(2);
  list_.RestoreItemStates(&saved);
  EXPECT_TRUE(list_.IsRowSelected(1));
  EXPECT_TRUE(list_.IsRowSelected(4));
  EXPECT_FALSE(list_.IsRowSelected(2));
  EXPECT_EQ(list_.FocusedRow(), 4);
}

TEST_F(RowListViewTest, PrintedTableHasTheNameLast) {
  std::unique_ptr<PrintJob> job = list_.MakePrintJob();
  canvas::RecordingCanvas c(true);
  PrintInfo info;
  info.drawRect = {0, 0, 2000, 2000};
  job->Begin(c, info);
  info.currentPage = 1;
  job->PrintPage(c, info);
  const std::vector<std::string> texts = c.Texts();
  // A header and five rows of three cells each make 18 texts on the one page.
  ASSERT_EQ(texts.size(), 18u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6),
            (std::vector<std::string>{"#", "Lib", "Name", "1", "mainref", "Toluene"}));
}

}  // namespace

}  // namespace tolvan
