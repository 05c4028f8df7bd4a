#include "tolvan/views/row_list_columns.h"

#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"
#include "tolvan/views/row_list_printing.h"

namespace tolvan {

namespace {

// A list showing ids 1, 2, 4 and 3 (inserted in that order) after the default order applied.
RowListColumns FourColumns() {
  RowListColumns columns;
  columns.columnIds = {1, 2, 4, 3};
  columns.ApplyColumnOrder();
  return columns;
}

std::vector<int32_t> Without(std::vector<int32_t> order, std::initializer_list<int32_t> ids) {
  std::erase_if(order, [&](int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
  return order;
}

TEST(RowListColumns, ApplyOrdersTheListColumnsByTheirPlacesInTheOrder) {
  RowListColumns columns;
  columns.columnIds = {3, 1, 99, 2};  // 99 is in no order: last
  EXPECT_EQ(columns.ApplyColumnOrder(), (std::vector<int>{1, 3, 0, 2}));
  EXPECT_EQ(columns.visibleOrder, (std::vector<int32_t>{1, 2, 3, 99}));
}

TEST(RowListColumns, DraggedOrderFoldsIntoTheFullOrderKeepingHiddenIdsInPlace) {
  RowListColumns columns = FourColumns();
  // Default order starts 1, 2, 4, 5, 7, 6 ... and has 3 at place 20; shown: 1 2 4 3.
  ASSERT_EQ(columns.visibleOrder, (std::vector<int32_t>{1, 2, 4, 3}));
  const std::vector<int32_t> before = columns.columnOrder;

  // The user drags the third visible column (id 4, list column 2) to the front.
  const std::vector<int> widths = {40, 50, 60, 200};
  const std::vector<int> dragged = {2, 0, 1, 3};
  columns.ReadColumnLayout(widths, dragged);
  EXPECT_EQ(columns.visibleOrder, (std::vector<int32_t>{4, 1, 2, 3}));
  EXPECT_EQ(columns.columnOrder[0], 4);
  EXPECT_EQ(columns.columnOrder[1], 1);
  EXPECT_EQ(columns.columnOrder[2], 2);
  EXPECT_EQ(Without(columns.columnOrder, {1, 2, 3, 4}), Without(before, {1, 2, 3, 4}));  // hidden ids stay
  EXPECT_EQ(columns.widthById[3], 60);  // id 4
  EXPECT_EQ(columns.widthById[2], 200);  // id 3

  // Reading again without a change changes nothing; a restored layout shows the same order.
  const std::vector<int32_t> folded = columns.columnOrder;
  columns.ReadColumnLayout(widths, dragged);
  EXPECT_EQ(columns.columnOrder, folded);
  RowListColumns restored;
  restored.SetColumnLayout(columns.widthById, columns.columnOrder);
  restored.columnIds = {1, 2, 4, 3};
  EXPECT_EQ(restored.ApplyColumnOrder(), dragged);
}

TEST(RowListColumns, RotatingEveryVisibleColumnKeepsAPermutation) {
  RowListColumns columns;
  columns.columnIds = {1, 2, 4};
  columns.ApplyColumnOrder();
  const std::vector<int> widths = {10, 10, 10};
  const std::vector<int> rotated = {2, 0, 1};  // ids 4 1 2
  columns.ReadColumnLayout(widths, rotated);
  std::vector<int32_t> sorted = columns.columnOrder;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t i = 0; i < 28; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i + 1);
  EXPECT_EQ(std::vector<int32_t>(columns.columnOrder.begin(), columns.columnOrder.begin() + 3),
            (std::vector<int32_t>{4, 1, 2}));
}

TEST(RowListColumns, CopyTextIsCaptionsThenSelectedRowsTabSeparatedWithCrLf) {
  const std::vector<int> order = {1, 0};
  const CellTextSource cell = [](int row, int column) {
    if (row < 0) return std::string(column == 0 ? "#" : "Name");
    return std::to_string(row) + (column == 0 ? "" : "-name");
  };
  const std::string text =
      CollectSelectedText(5, [](int row) { return row == 1 || row == 3; }, order, cell);
  EXPECT_EQ(text, "Name\t#\r\n1-name\t1\r\n3-name\t3\r\n");
  EXPECT_EQ(BuildRowText(0, {}, cell), "");  // no columns, no line end
}

TEST(RowListColumns, NameColumnPrintsLast) {
  const std::vector<int32_t> ids = {1, 3, 2, 5};
  const std::vector<int> display = {1, 0, 3, 2};
  EXPECT_EQ(PrintedColumns(display, ids), (std::vector<int>{0, 3, 2, 1}));
}

TEST(RowListPrintJob, PagesHoldAPageOfLinesLessTheHeader) {
  // 120 rows on a page of 50 lines: 49 rows a page, 3 pages, the last with 22 rows.
  std::vector<std::string> cells;
  for (int row = 0; row < 120; ++row) {
    cells.push_back(std::to_string(row + 1));
    cells.push_back("compound " + std::to_string(row + 1));
  }
  RowListPrintJob job({"#", "Name"}, cells);
  canvas::RecordingCanvas c(true);
  const int lineHeight = c.Metrics().height;
  PrintInfo info;
  info.drawRect = {100, 100, 1100, 100 + 50 * lineHeight + lineHeight / 2};
  job.Begin(c, info);
  EXPECT_EQ(job.LinesPerPage(), 49);
  EXPECT_EQ(info.maxPage, 3);

  const auto pageTexts = [&](int page) {
    c.Clear();
    info.currentPage = page;
    job.PrintPage(c, info);
    return c.Texts();
  };
  const std::vector<std::string> first = pageTexts(1);
  ASSERT_EQ(first.size(), 2u * 50);
  EXPECT_EQ(first[0], "#");
  EXPECT_EQ(first[2], "1");
  EXPECT_EQ(first.back(), "compound 49");
  const std::vector<std::string> last = pageTexts(3);
  EXPECT_EQ(last.size(), 2u * 23);  // header and rows 99..120
  EXPECT_EQ(last[2], "99");
  EXPECT_EQ(last.back(), "compound 120");

  // The number column is as wide as its widest cell plus five blanks; the last column is
  // not widened by its cells.
  EXPECT_EQ(job.ColumnWidths()[0], c.TextExtent("120").width + c.TextExtent("     ").width);
  EXPECT_EQ(job.ColumnWidths()[1], c.TextExtent("Name").width + c.TextExtent("     ").width);
}

TEST(RowListPrintJob, APageTooSmallStillPrintsARowAPage) {
  RowListPrintJob job({"#"}, {"1", "2", "3"});
  canvas::RecordingCanvas c(true);
  PrintInfo info;
  info.drawRect = {0, 0, 500, 1};
  job.Begin(c, info);
  EXPECT_EQ(info.maxPage, 3);
}

}  // namespace

}  // namespace tolvan
