#pragma once
// The column model of a report list: which column id each list column shows, the widths by
// id, and the order of all 28 ids, hidden ones included. The user's header drags fold into
// that order so that hidden ids keep their places; the same fold runs before every save,
// copy and print, and reading twice without a change in between changes nothing.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tolvan/views/window_layouts.h"

namespace tolvan {

inline constexpr int32_t kNameColumnId = 3;  // always printed last

class RowListColumns {
 public:
  RowListColumns();

  // A restored window layout: widths by id and the order of all ids.
  void SetColumnLayout(const ColumnWidths& widths, const std::vector<int32_t>& order);
  // Folds the header's state: `widths` by list column, `displayOrder` the list columns in
  // the order the header shows them.
  void ReadColumnLayout(std::span<const int> widths, std::span<const int> displayOrder);
  // The list columns sorted by the places of their ids in the order (insertion order among
  // equals, ids not in the order last); `visibleOrder` becomes their ids.
  std::vector<int> ApplyColumnOrder();

  std::vector<int32_t> columnIds;     // by list column, filled as the derived view inserts them
  std::vector<int32_t> visibleOrder;  // ids in display order, as last applied or read
  ColumnWidths widthById{};
  std::vector<int32_t> columnOrder;
};

// Text of a cell; row -1 asks for the caption.
using CellTextSource = std::function<std::string(int row, int listColumn)>;

// One row as tab-separated cells in display order, with CR LF when not empty.
std::string BuildRowText(int row, std::span<const int> displayOrder, const CellTextSource& cell);
// The captions, then every row whose `selected` is set, in row order.
std::string CollectSelectedText(int rowCount, const std::function<bool(int)>& selected,
                                std::span<const int> displayOrder, const CellTextSource& cell);

// Printed column order: display order with the name column moved to the end.
std::vector<int> PrintedColumns(std::span<const int> displayOrder, std::span<const int32_t> columnIds);

}  // namespace tolvan
