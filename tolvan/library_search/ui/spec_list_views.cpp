/*
 * Shows the collected spectra as a table and as a structure grid, two tabs over one shared list
 * model. The views hold no copy of the entries: text, captions and locators are fetched by row as
 * needed, and only structures are cached. The tab window answers which entries are selected by
 * asking the active view, and carries the selection across when the tab changes. After the list
 * changes, ReloadLists or SelectFirstEntry must run so that both views count their rows again. Row
 * indices are checked against the list size, since a view may still hold older rows.
 */
#include "tolvan/library_search/ui/spec_list_views.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/spec_list_source.h"
#include "tolvan/views/struct_cell_painters.h"

namespace tolvan {

namespace {

// These kinds also serve as column ids: the constructor inserts columns by them, and GetCellText
// switches on the id it finds for a column.
constexpr int kNumberKind = 1;
constexpr int kSourceKind = 2;
constexpr int kNameKind = 3;

bool StructureSearchWanted(const QMouseEvent* event) {
  return (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
}

}  // namespace

CSpecListNamesView::CSpecListNamesView(SpecListModel& list, const SearchContext& context, QWidget* parent)
    : CRowListView(parent), list_(list), context_(context) {
  columns_.optionalColumns = {kNumberKind, kSourceKind};
  for (int position = 0;; ++position) {
    const int kind = GetSpecListColumnKind(columns_, position);
    // Kind 0 marks the position after the last column and ends the loop.
    if (kind == 0) break;
    InsertColumn(kind);
  }
  horizontalHeader()->setStretchLastSection(true);  // the name, always last, takes the rest
  RowsReset();
}

void CSpecListNamesView::ReloadList() { RowsReset(); }

void CSpecListNamesView::SetShortLibraryNames(bool on) {
  if (columns_.shortCaptions == on) return;
  columns_.shortCaptions = on;
  // A repaint is enough, because GetCellText reads the flag each time it is asked; the rows and
  // the selection stay untouched.
  viewport()->update();
}

std::vector<int> CSpecListNamesView::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    if (index.row() < list_.size()) rows.push_back(index.row());
  }
  // The selection model promises no row order, so rows picked as 5, 2, 9 are returned as 2, 5, 9.
  std::sort(rows.begin(), rows.end());
  if (rows.empty() && FocusedRow() >= 0 && FocusedRow() < list_.size()) rows.push_back(FocusedRow());
  return rows;
}

std::string CSpecListNamesView::GetCellText(int row, int listColumn) const {
  const int kind = Columns().columnIds[static_cast<size_t>(listColumn)];
  // A negative row asks for the column's heading instead of an entry.
  if (row < 0) return GetSpecListColumnCaption(kind, columns_);
  if (row >= list_.size()) return {};
  switch (kind) {
    case kNumberKind: return std::to_string(list_.GetNumber(row));
    case kSourceKind: return SpecListSourceText(list_.GetLocator(row), context_.libraries, columns_.shortCaptions);
    case kNameKind: return list_.GetDisplayName(row);
    default: return {};
  }
}

bool CSpecListNamesView::SortByColumn(int columnId, bool* descending, int* focusedRow) {
  // The sort works on local values, so the caller's direction and focused row stay unchanged when
  // the list refuses the column.
  bool desc = false;
  int selected = *focusedRow;
  if (!list_.SortByColumn(desc, columnId, selected)) return false;
  *descending = desc;
  *focusedRow = selected;
  return true;
}

void CSpecListNamesView::mouseDoubleClickEvent(QMouseEvent* event) {
  CRowListView::mouseDoubleClickEvent(event);
  // The index test keeps a double click on the empty area below the rows from starting a search.
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && searchSelected) {
    searchSelected(StructureSearchWanted(event));
  }
}

void CSpecListNamesView::mousePressEvent(QMouseEvent* event) {
  // The base class goes first so that the current row has already moved when the window is told.
  // The hook is called for a press of any button, even on the row that was current before.
  CRowListView::mousePressEvent(event);
  if (activated) activated();
}

void CSpecListNamesView::keyPressEvent(QKeyEvent* event) {
  // A row reached by a key is shown as a click on it shows it.
  const int before = FocusedRow();
  CRowListView::keyPressEvent(event);
  if (FocusedRow() != before && activated) activated();
}

CSpecListStructsView::CSpecListStructsView(SpecListModel& list, SearchContext& context, QWidget* parent)
    : CHitsSpecListStructsView(parent), list_(list), context_(context) {
  ResetItems(list_.size());
}

void CSpecListStructsView::ReloadList() {
  // The cache goes by entry number, not by cell position, so a changed order alone would not spoil
  // it. Emptying it makes each cell read its structure anew when it is next drawn.
  structures_.clear();
  ResetItems(list_.size());
}

void CSpecListStructsView::DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) {
  if (item < 0 || item >= list_.size()) return;
  // Without the view's colours everything is drawn black, whatever colours the user has set.
  const auto color = [&](int32_t id) { return useViewColors ? LookupColor(prop_.colors, id) : canvas::kBlack; };
  const std::string caption = prop_.structureOnly ? std::string() : Caption(item);
  // Without a read, the cell shows its caption and says nothing of a structure.
  if (!StructuresReadableNow()) {
    DrawStructureCell(cell, c, "", MoleculeRef(), caption, color(679), color(680), color(681));
    return;
  }
  const int32_t number = list_.GetNumber(item);
  auto found = structures_.find(number);
  if (found == structures_.end()) {
    MoleculeRef structure;
    // An empty result is cached too, so an entry without a structure is not read again at every
    // repaint until ReloadList.
    list_.GetStructure(item, context_, structure);
    found = structures_.emplace(number, structure).first;
  }
  DrawStructureCell(cell, c, found->second.IsEmptyNode() ? "no structure" : "", found->second, caption, color(679),
                    color(680), color(681));
}

std::string CSpecListStructsView::Caption(int item) const {
  // Built at each call, so a change of the short-name property shows in the next caption drawn.
  const SpecListViewColumns view{{kSpecListColumnNumber, kSpecListColumnSource}, prop_.shortLibraryNames};
  return SpecListCellCaption(list_, item, context_.libraries, view);
}

QString CSpecListStructsView::GetItemTooltip(int item) const {
  if (item < 0 || item >= list_.size()) return {};
  // The caption is given even when the cells show structures only, so the tooltip still tells
  // which entry a cell is.
  return QString::fromStdString(Caption(item));
}

void CSpecListStructsView::mouseDoubleClickEvent(QMouseEvent* event) {
  // HitTest is negative when no cell lies under the pointer, and then no search is asked for.
  if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()) >= 0 && searchSelected) {
    searchSelected(StructureSearchWanted(event));
  }
}

void CSpecListStructsView::mousePressEvent(QMouseEvent* event) {
  CHitsSpecListStructsView::mousePressEvent(event);
  if (activated) activated();
}

void CSpecListStructsView::keyPressEvent(QKeyEvent* event) {
  const int before = GetCurrentItem();
  CHitsSpecListStructsView::keyPressEvent(event);
  // A key that leaves the current cell where it was stays silent, so the window is not made to
  // show the same entry again.
  if (GetCurrentItem() != before && activated) activated();
}

CSpecListTabsWnd::CSpecListTabsWnd(SpecListModel& list, SearchContext& context, QWidget* parent)
    : CTabbedWnd(parent),
      list_(list),
      names_(new CSpecListNamesView(list, context)),
      structs_(new CSpecListStructsView(list, context)) {
  // The names must be added first, because GridActive takes tab 1 for the structure grid.
  AddTabWindow(names_, QStringLiteral("Names"));
  AddTabWindow(structs_, QStringLiteral("Structures"));
  SetCaption(QStringLiteral("Spec List"));
  names_->installEventFilter(this);
  structs_->installEventFilter(this);
}

bool CSpecListTabsWnd::EraseSelection() {
  if (!eraseEntries || list_.empty()) return false;
  std::vector<int> entries = SelectedEntries();
  // Leaving before the transfer list is cleared keeps what an earlier cut or copy put there when
  // nothing is selected.
  if (entries.empty()) return false;
  std::vector<SpectrumLocator>& kept = SpectrumTransferList(0);
  kept.clear();
  // The locators are taken before the erase, because the indices no longer name the same entries
  // once the list has shrunk.
  for (const int entry : entries) kept.push_back(list_.GetLocator(entry));
  eraseEntries(entries);
  return true;
}

bool CSpecListTabsWnd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Delete without modifiers is taken, and it is consumed even if nothing was erased. While
    // the hook is unset the key goes on to the view.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && eraseEntries) {
      EraseSelection();
      return true;
    }
  }
  return CTabbedWnd::eventFilter(watched, event);
}

std::vector<int> CSpecListTabsWnd::SelectedEntries() const {
  if (!GridActive()) return names_->SelectedRows();
  std::vector<int> cells;
  const ItemSelection& items = structs_->Grid().items;
  // Bounded by both counts, since the grid's item count is only brought in line with the list by a
  // reload. Walking upward gives the entries in ascending order.
  for (int i = 0; i < items.Count() && i < list_.size(); ++i) {
    if (items.IsSelected(i)) cells.push_back(i);
  }
  return cells;
}

std::vector<SpectrumLocator> CSpecListTabsWnd::SelectedLocators() const {
  std::vector<SpectrumLocator> locators;
  for (const int entry : SelectedEntries()) locators.push_back(list_.GetLocator(entry));
  return locators;
}

bool CSpecListTabsWnd::HasSelectedEntries() const {
  if (list_.empty()) return false;
  if (!GridActive()) {
    const int focused = names_->FocusedRow();
    // Follows the same rule as SelectedRows: with no row selected, a focused row inside the list
    // counts as the selection.
    return names_->selectionModel()->hasSelection() || (focused >= 0 && focused < list_.size());
  }
  const ItemSelection& items = structs_->Grid().items;
  // Stops at the first selected cell, so with everything selected a single test is enough.
  for (int i = 0; i < items.Count() && i < list_.size(); ++i) {
    if (items.IsSelected(i)) return true;
  }
  return false;
}

int CSpecListTabsWnd::CurrentEntry() const {
  const int current = GridActive() ? structs_->GetCurrentItem() : names_->FocusedRow();
  return current >= 0 && current < list_.size() ? current : -1;
}

void CSpecListTabsWnd::ReloadLists() {
  // Taken before the views are reset. If entries 2 and 3 of six were erased, four remain and row 2
  // still lies in the list, so keep is min(2, 3) = 2, the entry that followed the erased ones.
  const std::vector<int> selected = SelectedEntries();
  names_->ReloadList();
  structs_->ReloadList();
  if (list_.empty()) return;
  // The first entry that was selected, or the one that took its place.
  const int keep = std::min(selected.empty() ? 0 : selected.front(), list_.size() - 1);
  names_->SelectOnly(keep);
  structs_->SelectAndNotify(keep);
}

void CSpecListTabsWnd::SelectFirstEntry() {
  names_->ReloadList();
  structs_->ReloadList();
  if (list_.empty()) return;
  names_->SelectOnly(0);
  structs_->SelectAndNotify(0);
}

void CSpecListTabsWnd::OnTabChanged(QWidget* newTab, QWidget* previousTab) {
  ItemSelection state;
  // The state is copied only between these two views; for another pair, such as no previous tab,
  // nothing is carried over. The base class is told last, when the new view already has its
  // selection.
  if (newTab == structs_ && previousTab == names_) {
    names_->SaveItemStates(&state);
    structs_->RestoreState(&state);
  } else if (newTab == names_ && previousTab == structs_) {
    structs_->SaveState(&state);
    names_->RestoreItemStates(&state);
  }
  CTabbedWnd::OnTabChanged(newTab, previousTab);
}

}  // namespace tolvan
