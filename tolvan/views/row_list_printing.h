#pragma once
// A report list printed as a text table over as many pages as it needs: on every page a
// line of captions, then the rows, one text line each, in the report font the print loop
// selects. Every column but the last is right-aligned in a band as wide as its caption or
// widest cell plus five blanks; the last starts one such band from its left and runs to the
// right edge.

#include <string>
#include <vector>

#include "tolvan/printing/print_job.h"

namespace tolvan {

class RowListPrintJob : public PrintJob {
 public:
  // `cells` holds the rows one after the other, each in the order of `captions`.
  RowListPrintJob(std::vector<std::string> captions, std::vector<std::string> cells);

  void Begin(canvas::Canvas& c, PrintInfo& info) override;
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override;

  int RowCount() const;
  int LinesPerPage() const { return linesPerPage_; }
  const std::vector<int>& ColumnWidths() const { return widths_; }

 private:
  void PrintLine(canvas::Canvas& c, const canvas::Rect& area, int y, const std::string* texts) const;

  std::vector<std::string> captions_;
  std::vector<std::string> cells_;
  std::vector<int> widths_;
  int lineHeight_ = 1;
  int linesPerPage_ = 1;
};

}  // namespace tolvan
