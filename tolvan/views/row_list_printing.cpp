/*
 * Prints the table in two steps that share the line height, rows per page and column widths. Begin
 * measures the texts and sets the page count; PrintPage then works out its rows from the page
 * number alone, so pages do not depend on each other. Begin must come first, because PrintLine
 * draws as many columns as there are measured widths.
 */
#include "tolvan/views/row_list_printing.h"

#include <algorithm>

namespace tolvan {

RowListPrintJob::RowListPrintJob(std::vector<std::string> captions, std::vector<std::string> cells)
    : captions_(std::move(captions)), cells_(std::move(cells)) {}

int RowListPrintJob::RowCount() const {
  // The empty check also guards the division; cells that do not fill a whole row are not counted.
  return captions_.empty() ? 0 : static_cast<int>(cells_.size() / captions_.size());
}

void RowListPrintJob::Begin(canvas::Canvas& c, PrintInfo& info) {
  lineHeight_ = std::max(1, c.Metrics().height);
  // A page too small for a header and a row still prints one row under its header.
  linesPerPage_ = std::max(1, info.drawRect.Height() / lineHeight_ - 1);
  const int rows = RowCount();
  // Rounds up: a height of 100 with lines of 12 leaves 7 rows under the captions, so 15 rows take
  // 3 pages.
  info.maxPage = std::max(1, (rows + linesPerPage_ - 1) / linesPerPage_);

  const size_t columns = captions_.size();
  const int blanks = c.TextExtent("     ").width;
  widths_.assign(columns, 0);
  for (size_t k = 0; k < columns; ++k) {
    int width = c.TextExtent(captions_[k]).width;
    // The last column's cells are not measured, since no column follows that they could run into.
    if (k + 1 < columns) {
      for (int row = 0; row < rows; ++row) {
        width = std::max(width, c.TextExtent(cells_[static_cast<size_t>(row) * columns + k]).width);
      }
    }
    widths_[k] = width + blanks;
  }
}

void RowListPrintJob::PrintLine(canvas::Canvas& c, const canvas::Rect& area, int y, const std::string* texts) const {
  int x = area.left;
  for (size_t k = 0; k < widths_.size(); ++k) {
    if (k + 1 < widths_.size()) {
      c.DrawText(x + widths_[k], y, texts[k], canvas::HAlign::kRight, canvas::VAlign::kTop);
      x += widths_[k];
    } else {
      c.DrawText(x + widths_[k], y, texts[k], canvas::HAlign::kLeft, canvas::VAlign::kTop);
    }
  }
}

void RowListPrintJob::PrintPage(canvas::Canvas& c, PrintInfo& info) {
  if (captions_.empty()) return;
  const canvas::Rect& area = info.drawRect;
  int y = area.top;
  PrintLine(c, area, y, captions_.data());
  // Pages count from 1: with 7 rows per page, page 2 prints rows 7 to 13.
  const int first = (info.currentPage - 1) * linesPerPage_;
  const int last = std::min(info.currentPage * linesPerPage_, RowCount());
  for (int row = first; row < last; ++row) {
    y += lineHeight_;
    PrintLine(c, area, y, &cells_[static_cast<size_t>(row) * captions_.size()]);
  }
}

}  // namespace tolvan
