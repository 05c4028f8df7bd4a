#pragma once
// The splitter of the document windows' panes. Once its fractions are set (a restored
// layout or the default layout) it keeps each pane's share of the whole: resizing scales
// every pane, and a drag of a bar updates the shares. It lays its panes out in one column
// of rows (vertical) or one row of columns (horizontal); Transpose turns one into the other
// and the swaps exchange two panes, which is how the windows switch between side-by-side
// and stacked layouts.

#include <QSplitter>
#include <array>
#include <utility>
#include <vector>

namespace tolvan {

class CResizedSplitter : public QSplitter {
 public:
  static constexpr int kMaxPanes = 16;

  explicit CResizedSplitter(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  int Rows() const;
  int Columns() const;
  bool FractionsOn() const { return fractionsOn_; }

  // The fractions of all rows and all columns; the last of each is 1 minus the others.
  void SetPaneFractions(const double* rows, const double* columns);
  // The shares of the current pane sizes; arrays whose sizes add up to 0 are left alone.
  void ReadPaneFractions(double* rows, double* columns) const;
  // Equal shares, applied at once; derived splitters give their own.
  virtual void SetDefaultLayout();
  void Transpose();
  void SwapRows(int column, int row1, int row2);
  void SwapColumns(int row, int column1, int column2);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyFractions();
  void SwapPanes(int first, int second);

  std::array<double, kMaxPanes> columnFraction_{};
  std::array<double, kMaxPanes> rowFraction_{};
  bool fractionsOn_ = false;
};

// The fractions along the splitter's one direction (the columns of one row, else the rows
// of one column), the other direction taking the whole.
void SetFractionsAlong(CResizedSplitter& splitter, const std::vector<double>& along);
// The fractions of the first two panes along the splitter's one direction.
std::pair<double, double> FirstTwoFractionsAlong(const CResizedSplitter& splitter);

}  // namespace tolvan
