#pragma once
// The three views of a hit list in the search windows: the names list (one row per hit or
// replicate, the columns of the list's search type), the structure grid (the compound's
// structure with its rank, name and scores in each cell) and the score histogram (the
// scores of the visible hits in bins, the current hit's bin highlighted; a click on a bar
// makes the best hit of that bin current).

#include <QString>
#include <functional>
#include <map>

#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/plot/score_histogram.h"
#include "tolvan/views/ui/row_list_view.h"
#include "tolvan/views/ui/struct_list_view.h"

namespace tolvan {

class CHitsCB;
class HitListServices;

class CHitsNamesView : public CRowListView {
 public:
  CHitsNamesView(CHitsCB& hits, HitListServices& services, QWidget* parent = nullptr);

  // Takes the set; the columns are built again when it differs.
  void ApplyViewProp(const CHitsViewProp& prop);
  const CHitsViewProp& Prop() const { return prop_; }
  // The list changed as a whole (a search, a history choice, a filter): columns and rows again.
  void ReloadList();

  int RowCount() const override;
  std::string GetCellText(int row, int listColumn) const override;
  bool SortByColumn(int columnId, bool* descending, int* focusedRow) override;

  // With `keepNamesReadable` set, the list asks for room for every column and a name of
  // kReadableNameChars characters in the last one: the splitters give it that much before the
  // plots, so that names stay readable in a small window.
  QSize minimumSizeHint() const override;
  static constexpr int kReadableNameChars = 22;
  void SetKeepNamesReadable(bool keep);

  // A click on the number cell of a hit with replicates opens or closes them.
  std::function<void(int row)> toggleReplicates;
  // A header click sorted the hits: the other views of the list follow the new order.
  std::function<void()> hitsSorted;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildColumns();

  CHitsCB& hits_;
  HitListServices& services_;
  CHitsViewProp prop_;
  std::vector<int32_t> builtColumns_;
  bool keepNamesReadable_ = false;
};

class CHitsStructsView : public CHitsSpecListStructsView {
 public:
  CHitsStructsView(const CHitsCB& hits, HitListServices& services, QWidget* parent = nullptr);

  void ReloadList();
  void DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) override;
  QString GetItemTooltip(int item) const override;
  // "n. name" and the row's scores, one per line.
  std::string CellCaption(int item) const;
  // The replicate box of cell `item` on the screen: a plus on the cell of a hit whose
  // replicates are closed, a minus on the first cell of one whose replicates are open; empty
  // for a hit of one spectrum, a replicate's cell and a cell off the page.
  canvas::Rect ReplicateBox(int item) const;

  // A press on a replicate box opens or closes the replicates of the cell's hit.
  std::function<void(int row)> toggleReplicates;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const MoleculeRef& RowStructure(int row) const;
  bool HasReplicateBox(int item) const;

  const CHitsCB& hits_;
  HitListServices& services_;
  // Structures read once per list: the grid repaints often, the engine read is not free.
  mutable std::map<int, MoleculeRef> structures_;
};

// Keeps a window's names list and structure grid of one hit list on one current row: shows
// `row` (of `rows`) in both, the view not clicked following quietly. `following` is the
// window's guard: false, with nothing done, while it is set (the followed view's own
// notification coming back).
bool FollowHitRow(CHitsNamesView& names, CHitsStructsView& structs, int row, int rows, bool& following);

// The histogram view's two parts: on top the libraries line (the libraries searched, with
// their spectrum counts) wrapped to the width, below it the bars. A text taller than the view
// takes it all and leaves no bars.
struct HistogramAreas {
  canvas::Rect libraries{};
  std::vector<std::string> libraryLines;
  canvas::Rect bars{};
};
HistogramAreas SplitHistogramRect(canvas::Canvas& c, const canvas::Rect& area, const std::string& libraries);

class CHistogramView : public CTolvanView {
 public:
  explicit CHistogramView(const CHitsCB& hits, QWidget* parent = nullptr);

  void ApplyViewProp(const CHistogramViewProp& prop);
  const CHistogramViewProp& Prop() const { return prop_; }
  // Counts the hit list's scores again and repaints.
  void Rebuild();
  // The bin shown highlighted: the one holding `score`, none when negative.
  void SetSelectedScore(int32_t score);
  const HistogramData& Data() const { return data_; }
  bool HasData() const { return hasData_; }

  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;
  // The libraries line shown above the bars: empty while "Libraries" is off.
  std::string LibrariesLine() const;

  // A click on a bar: the upper score of its bin.
  std::function<void(int32_t score)> scoreClicked;
  // The context menu: the histogram on one page of the printer the user picks (of
  // `printers`, else the system's), that page previewed, and the window's view properties.
  PrintResult Print();
  void PrintPreview();
  std::function<void()> showProperties;
  std::function<PrinterProvider*()> printers;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  const CHitsCB& hits_;
  CHistogramViewProp prop_;
  HistogramData data_;
  bool hasData_ = false;
  int32_t selectedScore_ = -1;
};

}  // namespace tolvan
