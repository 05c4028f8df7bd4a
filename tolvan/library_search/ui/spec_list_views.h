#pragma once
// The Spec List's two views in a search window: the names list (number, source and name of
// each spectrum the user collected; several rows may be selected) and the structure grid.
// A double click asks the window to search the selected spectra: a library search, or a
// structure similarity search with Shift or Ctrl held.

#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/views/ui/row_list_view.h"
#include "tolvan/views/ui/struct_list_view.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {

struct SearchContext;

class CSpecListNamesView : public CRowListView {
 public:
  CSpecListNamesView(SpecListModel& list, const SearchContext& context, QWidget* parent = nullptr);

  void ReloadList();
  // The source column shows the short tags ("Short Lib" of the list properties), as the
  // structure grid's captions do.
  void SetShortLibraryNames(bool on);
  // The selected rows in row order (the focused one when none is selected).
  std::vector<int> SelectedRows() const;

  int RowCount() const override { return list_.size(); }
  std::string GetCellText(int row, int listColumn) const override;
  bool SortByColumn(int columnId, bool* descending, int* focusedRow) override;

  // Double click: `structures` when Shift or Ctrl was held.
  std::function<void(bool structures)> searchSelected;
  // The user clicked into the list, or a key moved its current row.
  std::function<void()> activated;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SpecListModel& list_;
  const SearchContext& context_;
  SpecListViewColumns columns_;
};

class CSpecListStructsView : public CHitsSpecListStructsView {
 public:
  CSpecListStructsView(SpecListModel& list, SearchContext& context, QWidget* parent = nullptr);

  void ReloadList();
  void DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) override;
  QString GetItemTooltip(int item) const override;
  // The cell's caption: number, source (the short tag under "Short Lib") and name.
  std::string Caption(int item) const;

  std::function<void(bool structures)> searchSelected;
  // The user clicked into the grid, or a key moved its current cell.
  std::function<void()> activated;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SpecListModel& list_;
  SearchContext& context_;
  mutable std::map<int32_t, MoleculeRef> structures_;  // by entry number
};

// The Spec List as names ("Names", tab 0) and as structures ("Structures", tab 1), under the
// caption "Spec List". The selection, current and top item follow the user from tab to tab.
class CSpecListTabsWnd : public CTabbedWnd {
 public:
  CSpecListTabsWnd(SpecListModel& list, SearchContext& context, QWidget* parent = nullptr);

  CSpecListNamesView* Names() const { return names_; }
  CSpecListStructsView* Structs() const { return structs_; }
  bool GridActive() const { return CurrentTab() == 1; }
  // The entries selected in the active tab, ascending; in the names list the focused row
  // counts when none is selected. Every command on "the selected entries" takes them here.
  std::vector<int> SelectedEntries() const;
  // Their spectra, in the same order.
  std::vector<SpectrumLocator> SelectedLocators() const;
  // Whether SelectedEntries would give any, without listing them (the commands ask this as
  // the program idles; a list of 100,000 selected entries must not be made each time).
  bool HasSelectedEntries() const;
  // The current (focused) entry of the active tab; -1 when none.
  int CurrentEntry() const;
  // Both views show the list again; the first entry that was selected (or the one now in its
  // place) is the only selected one.
  void ReloadLists();
  // Entry 0 becomes the current and only selected entry of both views.
  void SelectFirstEntry();

  // Removes entries from the Spec List; the window sets it. While it is set, the Delete key of
  // either view erases the selection.
  std::function<void(std::vector<int>& entries)> eraseEntries;
  // Cut: the selected entries' spectra go to transfer list 0 and the entries leave the list;
  // false when nothing was selected or the window removes nothing.
  bool EraseSelection();

 protected:
  void OnTabChanged(QWidget* newTab, QWidget* previousTab) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SpecListModel& list_;
  CSpecListNamesView* names_;
  CSpecListStructsView* structs_;
};

}  // namespace tolvan
