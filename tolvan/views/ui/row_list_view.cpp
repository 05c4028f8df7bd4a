/*
 * Feeds a Qt table with texts that a derived view hands out cell by cell. RowListModel turns Qt's
 * requests into GetCellText calls and announces row and column changes to Qt, while CRowListView
 * holds the column ids and tells the model what changed. For rows, the derived view updates its
 * own data first and then calls RowsReset or DeleteRows. Sorting, keys and restored states move
 * the current row from inside the view, and `notifyDocument` mutes the reports to the document
 * where such a move is not the user's choice.
 */
#include "tolvan/views/ui/row_list_view.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

#include "tolvan/views/row_list_printing.h"

namespace tolvan {

// Asks the view for every text it shows; keeps its own row count so that the view can be
// told of removed rows after the derived view dropped them.
class RowListModel : public QAbstractTableModel {
 public:
  explicit RowListModel(CRowListView& view) : QAbstractTableModel(&view), view_(view) {}

  // Cells have no children, so a valid parent has no rows. The count is the one last announced to
  // Qt, which may differ from view_.RowCount() until Reset or Removed runs.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(view_.Columns().columnIds.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return QString::fromStdString(view_.GetCellText(index.row(), index.column()));
  }
  // Captions come through the same GetCellText as the cells, with row -1, so an override has to
  // handle -1 before it indexes its rows.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(view_.GetCellText(-1, section));
  }

  void Reset() {
    beginResetModel();
    rows_ = view_.RowCount();
    endResetModel();
  }
  // Qt takes an inclusive last row: 3 rows from row 5 are announced as 5 to 7. The count drops
  // between the begin and end calls, so that Qt sees the old count before and the new one after.
  void Removed(int first, int count) {
    beginRemoveRows({}, first, first + count - 1);
    rows_ -= count;
    endRemoveRows();
  }
  void ColumnsAdded(int first, int last) {
    beginInsertColumns({}, first, last);
    endInsertColumns();
  }
  void ColumnsGone() {
    beginResetModel();
    endResetModel();
  }

 private:
  CRowListView& view_;
  // Stays 0 until the first Reset: RowCount is pure virtual and cannot be asked while the base
  // constructor builds the model.
  int rows_ = 0;
};

namespace {

// A column without a stored width is its caption's text width plus this many pixels.
constexpr int kCaptionMargin = 20;

}  // namespace

CRowListView::CRowListView(QWidget* parent) : QTableView(parent), model_(new RowListModel(*this)) {
  // Has to come before the connects below: setModel gives the view its selection model, and
  // another setModel call would replace that one and leave these connections behind.
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  // Qt's own sorting would go to the model's sort(); here a click reaches HeaderClicked, which
  // lets the derived view sort its data.
  setSortingEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One fixed height serves all rows, so no row is measured by its contents: a font 16 pixels high
  // gives rows of 20.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  // The last column (the name, by default) takes what the pane has left: names read whole.
  horizontalHeader()->setStretchLastSection(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
  // Fires only when the row changes, not when the current cell moves along its row. An invalid
  // index, as when the list empties, is not reported.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (notifyDocument && current.isValid() && selectItem) selectItem(current.row());
          });
  // Not held back by `notifyDocument`: a listener also hears of selection changes made while the
  // document is muted.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (selectionChanged) selectionChanged();
  });
}

CRowListView::~CRowListView() = default;

std::string CRowListView::GetCellText(int, int) const { return {}; }
bool CRowListView::SortByColumn(int, bool*, int*) { return false; }

void CRowListView::InsertColumn(int columnId) {
  const int column = static_cast<int>(columns_.columnIds.size());
  columns_.columnIds.push_back(columnId);
  model_->ColumnsAdded(column, column);
  // The width can only be set once ColumnsAdded has given the header its new section. A stored 0
  // means none, and then a caption 50 pixels wide gives a column of 70.
  const int stored = StoredWidth(columnId);
  setColumnWidth(column, stored > 0 ? stored : CaptionFittedWidth(column));
}

int CRowListView::CaptionFittedWidth(int column) const {
  return fontMetrics().horizontalAdvance(QString::fromStdString(GetCellText(-1, column))) + kCaptionMargin;
}

int CRowListView::StoredWidth(int columnId) const {
  // Column ids count from 1, so id 3 reads widthById[2]. An id outside the table gives 0, the same
  // as no stored width.
  const auto& widths = columns_.widthById;
  return columnId >= 1 && columnId <= static_cast<int>(widths.size()) ? widths[static_cast<size_t>(columnId - 1)] : 0;
}

void CRowListView::DeleteAllColumns() {
  // The stored widths stay in place, so columns inserted again afterwards find them through
  // StoredWidth.
  columns_.columnIds.clear();
  columns_.visibleOrder.clear();
  model_->ColumnsGone();
}

void CRowListView::SetColumnLayout(const ColumnWidths& widths, const std::vector<int32_t>& order) {
  columns_.SetColumnLayout(widths, order);
  // Columns already shown take their stored widths now: a later rebuild reads the shown
  // widths back first, and would otherwise keep the fitted ones instead of the stored.
  for (size_t column = 0; column < columns_.columnIds.size(); ++column) {
    const int stored = StoredWidth(columns_.columnIds[column]);
    if (stored > 0) setColumnWidth(static_cast<int>(column), stored);
  }
}

std::vector<int> CRowListView::DisplayOrder() const {
  // Turns places on screen into list columns: with columns 0, 1, 2 and the last one dragged to the
  // front, the result is {2, 0, 1}.
  std::vector<int> order;
  const QHeaderView* header = horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) order.push_back(header->logicalIndex(visual));
  return order;
}

void CRowListView::ReadColumnLayout() {
  // Widths are indexed by list column, not by place on screen. With the display order {2, 0, 1}
  // the last place belongs to column 1, so widths[1] is handed on as 0.
  std::vector<int> widths;
  for (int column = 0; column < horizontalHeader()->count(); ++column) widths.push_back(columnWidth(column));
  // The last column shows the rest of the pane, not a width the user chose: kept, the width of
  // a wider pane would push it past the edge of a narrower one.
  const std::vector<int> order = DisplayOrder();
  if (!order.empty()) widths[static_cast<size_t>(order.back())] = 0;
  columns_.ReadColumnLayout(widths, order);
}

void CRowListView::ApplyColumnOrder() {
  const std::vector<int> order = columns_.ApplyColumnOrder();
  QHeaderView* header = horizontalHeader();
  // Places are filled from left to right, so a section is taken from the right of those already
  // placed and leaves them alone. Its present place is looked up at each step because earlier
  // moves shift it. From 0, 1, 2 to {2, 0, 1}, the first step moves section 2 to the front and the
  // others then stand right.
  for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
    header->moveSection(header->visualIndex(order[static_cast<size_t>(visual)]), visual);
  }
}

void CRowListView::RowsReset() {
  // A model reset drops the current row and the selection, so a caller that wants them kept uses
  // SaveItemStates before the change and RestoreItemStates after it. The old flag is put back
  // rather than set, so a caller that had muted the document stays muted.
  const bool notify = notifyDocument;
  notifyDocument = false;
  model_->Reset();
  notifyDocument = notify;
}

void CRowListView::DeleteRows(int first, int count) {
  // Checked against the model's count, which still includes the removed rows; the derived view's
  // own count is already smaller.
  if (count <= 0 || first < 0 || first + count > model_->rowCount({})) return;
  const int focused = FocusedRow();
  notifyDocument = false;
  model_->Removed(first, count);
  notifyDocument = true;
  // Qt picks another current row when the focused one is removed. The document hears of it once,
  // after the removal, with its new number, or -1 when no row is current. If the focused row lies
  // outside the range, nothing is reported: its entry is still the same even if its number
  // changed.
  if (focused >= first && focused < first + count && selectItem) selectItem(FocusedRow());
}

void CRowListView::SelectOnly(int row) {
  // Rows out of range are ignored, so -1 for "no focused row" can be passed in as it is.
  if (row < 0 || row >= model_->rowCount({})) return;
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int CRowListView::FocusedRow() const {
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

bool CRowListView::IsRowSelected(int row) const { return selectionModel()->isRowSelected(row, {}); }

void CRowListView::SaveItemStates(ItemSelection* saved) const {
  const int rows = model_->rowCount({});
  // One word per row, with old contents wiped. Selected and current are separate bits, since the
  // current row need not be selected.
  saved->flags.assign(static_cast<size_t>(rows), 0u);
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    saved->flags[static_cast<size_t>(index.row())] |= ItemSelection::kSelected;
  }
  if (const int focused = FocusedRow(); focused >= 0) saved->flags[static_cast<size_t>(focused)] |= ItemSelection::kCurrent;
  // rowAt gives -1 when no row stands at the top edge, and RestoreItemStates then leaves the
  // scroll position alone.
  saved->top = rowAt(0);
}

void CRowListView::RestoreItemStates(const ItemSelection* saved) {
  // States are matched by row number, not by entry. If 100 rows were saved and 80 remain, the
  // flags of rows 80 to 99 are dropped.
  const int rows = std::min(saved->Count(), model_->rowCount({}));
  QItemSelection selection;
  int current = -1;
  for (int row = 0; row < rows; ++row) {
    const uint32_t word = saved->flags[static_cast<size_t>(row)];
    if ((word & ItemSelection::kSelected) != 0) selection.select(model_->index(row, 0), model_->index(row, 0));
    if ((word & ItemSelection::kCurrent) != 0) current = row;
  }
  const bool notify = notifyDocument;
  notifyDocument = false;
  // NoUpdate moves the current row without touching the selection; the select call after it then
  // replaces the whole selection with the saved one.
  if (current >= 0) selectionModel()->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  notifyDocument = notify;
  if (saved->top >= 0 && saved->top < rows) scrollTo(model_->index(saved->top, 0), QAbstractItemView::PositionAtTop);
}

void CRowListView::SelectAllRows() {
  if (model_->rowCount({}) > 0) selectAll();
}

std::string CRowListView::BuildRowText(int row) {
  ReadColumnLayout();
  // The qualifier is needed: inside the class the plain name finds the member of the same name and
  // hides the free function.
  return tolvan::BuildRowText(row, DisplayOrder(), [this](int r, int c) { return GetCellText(r, c); });
}

std::string CRowListView::CollectSelectedText() {
  ReadColumnLayout();
  return tolvan::CollectSelectedText(
      model_->rowCount({}), [this](int row) { return IsRowSelected(row); }, DisplayOrder(),
      [this](int r, int c) { return GetCellText(r, c); });
}

void CRowListView::CopySelectedToClipboard() {
  QApplication::clipboard()->setText(QString::fromStdString(CollectSelectedText()));
}

std::unique_ptr<PrintJob> CRowListView::MakePrintJob() {
  ReadColumnLayout();
  const std::vector<int> printed = PrintedColumns(DisplayOrder(), columns_.columnIds);
  // The job gets finished texts, so it does not need the view or its rows later. The price is that
  // every row is asked for its texts now, selected or not. Cells lie row by row: with 2 printed
  // columns, row 3, second column, is cells[3 * 2 + 1], number 7.
  std::vector<std::string> captions;
  for (int column : printed) captions.push_back(GetCellText(-1, column));
  std::vector<std::string> cells;
  const int rows = model_->rowCount({});
  cells.reserve(static_cast<size_t>(rows) * printed.size());
  for (int row = 0; row < rows; ++row) {
    for (int column : printed) cells.push_back(GetCellText(row, column));
  }
  return std::make_unique<RowListPrintJob>(std::move(captions), std::move(cells));
}

void CRowListView::keyPressEvent(QKeyEvent* event) {
  // Modifiers are compared for equality, so Ctrl+Shift+K is no copy, and keys that carry the
  // keypad modifier go on to QTableView.
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_K) {
    CopySelectedToClipboard();
    return;
  }
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
    SelectAllRows();
    return;
  }
  // The keys that move through the rows move the selection with them, Ctrl or not: Home and
  // End go to the first and last row (not column), and Ctrl does not leave the highlighted
  // row behind the current one.
  const Qt::KeyboardModifiers mods = event->modifiers();
  const int key = event->key();
  if ((mods == Qt::NoModifier || mods == Qt::ControlModifier) && (key == Qt::Key_Home || key == Qt::Key_End)) {
    // An empty list gives -1 for End, and the key is then swallowed without effect. RowCount must
    // agree with the model here, since SelectOnly checks against the model.
    const int row = key == Qt::Key_Home ? 0 : RowCount() - 1;
    if (row >= 0) {
      SelectOnly(row);
      scrollTo(model_->index(row, 0));
    }
    return;
  }
  if (mods == Qt::ControlModifier &&
      (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
    // QTableView reads the modifiers from the event to decide whether the selection follows, so it
    // gets a copy without Ctrl.
    QKeyEvent plain(event->type(), key, Qt::NoModifier, event->text(), event->isAutoRepeat(), event->count());
    QTableView::keyPressEvent(&plain);
    return;
  }
  QTableView::keyPressEvent(event);
}

// The header reports clicks of the left button only.
void CRowListView::HeaderClicked(int listColumn) {
  if (listColumn < 0 || listColumn >= static_cast<int>(columns_.columnIds.size())) return;
  bool descending = false;
  int focusedRow = FocusedRow();
  QHeaderView* header = horizontalHeader();
  // focusedRow goes in as the entry's row before the sort and comes back as its row after it. The
  // sort mark is remembered only when the sort succeeds.
  if (!SortByColumn(columns_.columnIds[static_cast<size_t>(listColumn)], &descending, &focusedRow)) {
    // The header moves its mark on every click; a column that cannot sort keeps the old one.
    if (sortColumn_ >= 0) {
      header->setSortIndicator(sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
      header->setSortIndicatorShown(false);
    }
    return;
  }
  sortColumn_ = listColumn;
  sortDescending_ = descending;
  header->setSortIndicatorShown(true);
  header->setSortIndicator(listColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  // The current index is a position and may stand for another entry until SelectOnly has run, so
  // the document is muted meanwhile.
  const bool notify = notifyDocument;
  notifyDocument = false;
  emit model_->layoutChanged();
  notifyDocument = notify;
  // Runs with reports on again, so a new row number reaches the document. A selection of several
  // rows shrinks to this one entry.
  SelectOnly(focusedRow);
  if (focusedRow >= 0) scrollTo(model_->index(focusedRow, 0));
  viewport()->update();
}

}  // namespace tolvan
