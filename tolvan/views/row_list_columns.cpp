/*
 * Keeps the columns' display order in step with the header and turns rows into text.
 * ApplyColumnOrder derives the list columns from `columnOrder` and records their ids in
 * `visibleOrder`; ReadColumnLayout later compares the header with that record to fold in the
 * user's drags. The fold therefore needs `visibleOrder` to be filled first. The text and print
 * functions hold no state and take the display order from the caller.
 */
#include "tolvan/views/row_list_columns.h"

#include <algorithm>

#include "tolvan/base/profile_values.h"

namespace tolvan {

RowListColumns::RowListColumns() : columnOrder(kDefaultColumnOrder.begin(), kDefaultColumnOrder.end()) {}

void RowListColumns::SetColumnLayout(const ColumnWidths& widths, const std::vector<int32_t>& order) {
  widthById = widths;
  columnOrder = order;
}

void RowListColumns::ReadColumnLayout(std::span<const int> widths, std::span<const int> displayOrder) {
  const size_t n = std::min(widths.size(), columnIds.size());
  // Without columns or widths there is nothing to learn, and the stored order stays untouched.
  if (n == 0) return;
  for (size_t i = 0; i < n; ++i) {
    const int32_t id = columnIds[i];
    // Ids count from 1, the width array from 0.
    if (id >= 1 && id <= static_cast<int32_t>(widthById.size())) widthById[static_cast<size_t>(id - 1)] = widths[i];
  }
  std::vector<int32_t> shown;
  for (int column : displayOrder) {
    if (column >= 0 && static_cast<size_t>(column) < columnIds.size()) shown.push_back(columnIds[static_cast<size_t>(column)]);
  }
  // The places of the visible ids are found before any is overwritten: looking each one up
  // after earlier ones moved would find a moved id at its new place and scramble the order.
  std::vector<std::ptrdiff_t> places;
  for (size_t j = 0; j < std::min(visibleOrder.size(), shown.size()); ++j) {
    const auto at = std::find(columnOrder.begin(), columnOrder.end(), visibleOrder[j]);
    places.push_back(at == columnOrder.end() ? -1 : at - columnOrder.begin());
  }
  for (size_t j = 0; j < places.size(); ++j) {
    // The new ids go into the slots the visible ids held before. With order {1,2,3,4}, visible
    // {1,3,4} and a header showing {4,1,3}, slots 0, 2 and 3 are refilled, giving {4,2,1,3};
    // hidden id 2 has not moved.
    if (places[j] >= 0) columnOrder[static_cast<size_t>(places[j])] = shown[j];
  }
  visibleOrder = std::move(shown);
}

std::vector<int> RowListColumns::ApplyColumnOrder() {
  std::vector<int> columns(columnIds.size());
  std::vector<size_t> place(columnIds.size());
  for (size_t i = 0; i < columnIds.size(); ++i) {
    columns[i] = static_cast<int>(i);
    // An id that is not found gets the place one past the end, which sorts it last.
    place[i] = static_cast<size_t>(std::find(columnOrder.begin(), columnOrder.end(), columnIds[i]) - columnOrder.begin());
  }
  std::stable_sort(columns.begin(), columns.end(),
                   [&](int a, int b) { return place[static_cast<size_t>(a)] < place[static_cast<size_t>(b)]; });
  visibleOrder.clear();
  for (int column : columns) visibleOrder.push_back(columnIds[static_cast<size_t>(column)]);
  return columns;
}

std::string BuildRowText(int row, std::span<const int> displayOrder, const CellTextSource& cell) {
  std::string text;
  for (size_t i = 0; i < displayOrder.size(); ++i) {
    if (i > 0) text += '\t';
    text += cell(row, displayOrder[i]);
  }
  // A row with a single empty cell gives no line at all, while two empty cells still give a tab
  // and a line end.
  if (!text.empty()) text += "\r\n";
  return text;
}

std::string CollectSelectedText(int rowCount, const std::function<bool(int)>& selected,
                                std::span<const int> displayOrder, const CellTextSource& cell) {
  std::string text = BuildRowText(-1, displayOrder, cell);
  for (int row = 0; row < rowCount; ++row) {
    if (selected(row)) text += BuildRowText(row, displayOrder, cell);
  }
  return text;
}

std::vector<int> PrintedColumns(std::span<const int> displayOrder, std::span<const int32_t> columnIds) {
  std::vector<int> printed;
  int nameColumn = -1;
  for (int column : displayOrder) {
    if (column >= 0 && static_cast<size_t>(column) < columnIds.size() &&
        columnIds[static_cast<size_t>(column)] == kNameColumnId) {
      nameColumn = column;
    } else {
      printed.push_back(column);
    }
  }
  // Ids {1,3,5} shown as columns {1,0,2} print as {0,2,1}.
  if (nameColumn >= 0) printed.push_back(nameColumn);
  return printed;
}

}  // namespace tolvan
