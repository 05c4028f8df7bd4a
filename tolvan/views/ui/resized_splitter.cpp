/*
 * Keeps the panes of a splitter at fixed shares of its length. SetPaneFractions switches this on
 * and stores the shares; from then on each resize turns them into pixel sizes, and each drag of a
 * bar turns the pixel sizes back into shares. Only the array along the current orientation
 * describes the panes, while the other holds a single 1. Transposing and swapping must therefore
 * keep arrays, widgets and sizes in step.
 */
#include "tolvan/views/ui/resized_splitter.h"

#include <QResizeEvent>
#include <algorithm>

namespace tolvan {

namespace {

// Copies n - 1 shares and gives the last what is left (1 for a single pane).
void StoreShares(std::array<double, CResizedSplitter::kMaxPanes>& target, const double* given, int n) {
  // With n = 3 and 0.2 and 0.5 given, the last share becomes 0.3. given[n - 1] is not read, so
  // callers may leave it out.
  double sum = 0;
  for (int i = 0; i + 1 < n; ++i) {
    target[static_cast<size_t>(i)] = given[i];
    sum += given[i];
  }
  if (n > 0) target[static_cast<size_t>(n - 1)] = 1 - sum;
}

}  // namespace

CResizedSplitter::CResizedSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, [this](int, int) {
    // Setting sizes from code does not emit this signal, so ApplyFractions does not overwrite the
    // shares with its own rounded pixels.
    if (fractionsOn_) ReadPaneFractions(rowFraction_.data(), columnFraction_.data());
  });
}

int CResizedSplitter::Rows() const { return orientation() == Qt::Vertical ? count() : std::min(count(), 1); }
int CResizedSplitter::Columns() const { return orientation() == Qt::Horizontal ? count() : std::min(count(), 1); }

void CResizedSplitter::SetPaneFractions(const double* rows, const double* columns) {
  fractionsOn_ = true;
  StoreShares(columnFraction_, columns, Columns());
  StoreShares(rowFraction_, rows, Rows());
  ApplyFractions();
}

void CResizedSplitter::ReadPaneFractions(double* rows, double* columns) const {
  const QList<int> current = sizes();
  double sum = 0;
  for (int size : current) sum += size;
  // Panes that have no size yet would lead to a division by zero; the caller's arrays keep their
  // contents instead.
  if (sum <= 0) return;
  double* along = orientation() == Qt::Vertical ? rows : columns;
  double* across = orientation() == Qt::Vertical ? columns : rows;
  for (int i = 0; i < current.size() && i < kMaxPanes; ++i) along[i] = current[i] / sum;
  if (!current.isEmpty()) across[0] = 1;
}

void CResizedSplitter::SetDefaultLayout() {
  std::array<double, kMaxPanes> rows{};
  std::array<double, kMaxPanes> columns{};
  rows.fill(1.0 / std::max(1, Rows()));
  columns.fill(1.0 / std::max(1, Columns()));
  SetPaneFractions(rows.data(), columns.data());
}

void CResizedSplitter::ApplyFractions() {
  const int n = count();
  if (n == 0) return;
  const bool vertical = orientation() == Qt::Vertical;
  const int whole = vertical ? contentsRect().height() : contentsRect().width();
  // Handles take room that no pane gets: 610 pixels with three panes and handles of 5 leave 600,
  // and shares of 0.25, 0.25 and 0.5 give 150, 150 and 300.
  const int available = whole - (n - 1) * handleWidth();
  if (available <= 0) return;
  const auto& shares = vertical ? rowFraction_ : columnFraction_;
  QList<int> panes;
  for (int i = 0; i < n; ++i) panes.append(std::max(0, static_cast<int>(available * shares[static_cast<size_t>(i)])));
  setSizes(panes);
}

void CResizedSplitter::Transpose() {
  if (fractionsOn_) ReadPaneFractions(rowFraction_.data(), columnFraction_.data());
  // Copies are needed because SetPaneFractions writes to the members while reading its arguments.
  // Rows and columns change places in that call, so a pane with 0.3 of the height gets 0.3 of the
  // width.
  const auto oldRows = rowFraction_;
  const auto oldColumns = columnFraction_;
  setOrientation(orientation() == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
  if (fractionsOn_) SetPaneFractions(oldColumns.data(), oldRows.data());
}

void CResizedSplitter::SwapPanes(int first, int second) {
  if (first == second) return;
  const int low = std::min(first, second);
  const int high = std::max(first, second);
  // Read before the widgets move, since inserting them can change the sizes.
  QList<int> panes = sizes();
  QWidget* lowWidget = widget(low);
  QWidget* highWidget = widget(high);
  insertWidget(low, highWidget);   // moves it to `low`; the old one moves to low + 1
  // For panes A B C with low 0 and high 2, the first insert gives C A B and this one C B A.
  insertWidget(high, lowWidget);
  std::swap(panes[low], panes[high]);
  auto& shares = orientation() == Qt::Vertical ? rowFraction_ : columnFraction_;
  if (fractionsOn_) std::swap(shares[static_cast<size_t>(low)], shares[static_cast<size_t>(high)]);
  setSizes(panes);
}

void CResizedSplitter::SwapRows(int column, int row1, int row2) {
  if (column < 0 || column >= Columns() || row1 < 0 || row1 >= Rows() || row2 < 0 || row2 >= Rows()) return;
  // In a horizontal splitter the checks above let only row 0 through, and there is nothing to
  // swap.
  if (orientation() == Qt::Vertical) SwapPanes(row1, row2);
}

void CResizedSplitter::SwapColumns(int row, int column1, int column2) {
  if (row < 0 || row >= Rows() || column1 < 0 || column1 >= Columns() || column2 < 0 || column2 >= Columns()) return;
  if (orientation() == Qt::Horizontal) SwapPanes(column1, column2);
}

void CResizedSplitter::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  // A minimised window gets no resize, so its shares stay as they were.
  if (fractionsOn_) ApplyFractions();
}

void SetFractionsAlong(CResizedSplitter& splitter, const std::vector<double>& along) {
  // One entry is enough: for a single pane StoreShares sets the share to 1 without reading it. The
  // other list needs at least one entry fewer than there are panes.
  const double across[] = {1};
  if (splitter.Rows() == 1 && splitter.count() > 1) {
    splitter.SetPaneFractions(across, along.data());
  } else {
    splitter.SetPaneFractions(along.data(), across);
  }
}

std::pair<double, double> FirstTwoFractionsAlong(const CResizedSplitter& splitter) {
  // Starting from zeros makes the second value 0 for a single pane, and both 0 while the panes
  // have no size.
  double rows[CResizedSplitter::kMaxPanes] = {};
  double columns[CResizedSplitter::kMaxPanes] = {};
  splitter.ReadPaneFractions(rows, columns);
  const double* along = splitter.Rows() == 1 ? columns : rows;
  return {along[0], along[1]};
}

}  // namespace tolvan
