#pragma once
// The base of every row list (hit lists, names lists, the Librarian's list): a report list
// whose derived view keeps the rows and hands out cell texts on demand, so a list of a
// million rows costs no more than a page. The base owns the column model (ids shown, their
// order and widths, folded into the order of all 28 ids), header-click sorting with its
// direction mark, the current row reported to the document, Select All (Ctrl+A), "Copy
// Selected to Clipboard" as tab-separated text (Ctrl+K) and printing as a paged text table.

#include <QTableView>
#include <functional>
#include <memory>
#include <string>

#include "tolvan/printing/print_job.h"
#include "tolvan/views/row_list_columns.h"
#include "tolvan/views/struct_grid.h"

namespace tolvan {

class RowListModel;

class CRowListView : public QTableView {
 public:
  explicit CRowListView(QWidget* parent = nullptr);
  ~CRowListView() override;

  // --- what derived views supply
  virtual int RowCount() const = 0;
  // Row -1 asks for the caption of the list column.
  virtual std::string GetCellText(int row, int listColumn) const;
  // Sorts the data by the column; `descending` receives the new direction, `focusedRow`
  // (in: the focused row) the row where that entry now stands. False: cannot sort by it.
  virtual bool SortByColumn(int columnId, bool* descending, int* focusedRow);

  // --- columns
  // Appends a list column showing `columnId`, as wide as the stored width, or fitted to
  // its caption when none is stored.
  void InsertColumn(int columnId);
  // The width of list column `column` fitted to its caption.
  int CaptionFittedWidth(int column) const;
  void DeleteAllColumns();
  // Also gives the columns shown now their stored widths.
  void SetColumnLayout(const ColumnWidths& widths, const std::vector<int32_t>& order);
  void ReadColumnLayout();
  void ApplyColumnOrder();
  const RowListColumns& Columns() const { return columns_; }
  std::vector<int> DisplayOrder() const;  // list columns in the order shown

  // --- rows
  // The derived view changed its rows wholesale (new list, sorted data).
  void RowsReset();
  // The derived view removed `count` rows from `first`.
  void DeleteRows(int first, int count);
  void SelectOnly(int row);
  int FocusedRow() const;
  bool IsRowSelected(int row) const;
  void SaveItemStates(ItemSelection* saved) const;
  void RestoreItemStates(const ItemSelection* saved);
  void SelectAllRows();

  // --- copy and print
  std::string BuildRowText(int row);
  std::string CollectSelectedText();
  void CopySelectedToClipboard();
  std::unique_ptr<PrintJob> MakePrintJob();

  // The document hears of the focused row while `notifyDocument` is set.
  std::function<void(int row)> selectItem;
  // Told after the set of selected rows changed, also when the focused row stayed; a click
  // tells `selectItem` before the selection has followed it.
  std::function<void()> selectionChanged;
  bool notifyDocument = true;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The stored width of a column id, 0 when none is stored.
  int StoredWidth(int columnId) const;
  void HeaderClicked(int listColumn);

  RowListModel* model_;
  RowListColumns columns_;
  int sortColumn_ = -1;
  bool sortDescending_ = false;
};

}  // namespace tolvan
