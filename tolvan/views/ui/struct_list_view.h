#pragma once
// The structure grids: a list of compounds shown as a grid of structure pictures from a top
// item on. CStructListView owns the grid, painting with the selection marks, printing over
// pages and tooltips; the derived view draws one item, says how big a cell should be and
// gives an item's tooltip. CHitsSpecListStructsView adds the hit list's property set and the
// interaction of the hit and Spec List grids: keys, clicks with Ctrl and Shift, the scroll
// bar, the wheel, Select All and the top item kept sensible on a resize.

#include <QString>
#include <functional>
#include <memory>

#include "tolvan/views/struct_grid.h"
#include "tolvan/views/ui/tolvan_view.h"

namespace tolvan {

class CStructListView : public CTolvanView {
 public:
  explicit CStructListView(QWidget* parent = nullptr);

  // Draws item `item` into `cell` (inset by 3 pixels); nothing for an item past the last.
  virtual void DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) = 0;
  // The preferred side of a square cell at `pixelsPerInch`.
  virtual int GetCellSize(int pixelsPerInch) const = 0;
  virtual QString GetItemTooltip(int item) const = 0;

  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;

  const StructGrid& Grid() const { return grid_; }
  int GetCurrentItem() const { return grid_.items.GetCurrent(); }
  int HitTest(QPoint point) const;
  QRect GetItemRect(int item) const;
  // The rectangle DrawItem gets for `item` on the screen.
  canvas::Rect GetItemDrawRect(int item) const;
  void ResetItems(int count);
  void RemoveItems(int first, int count);
  void EnsureVisible(int item);
  void SaveState(ItemSelection* out) const;
  void RestoreState(const ItemSelection* saved);
  // The document hears of a new current item.
  void SetSelectItem(std::function<void(int)> selectItem) { grid_.selectItem = std::move(selectItem); }

  // Pages of rows x columns cells inside the one-inch margins, no selection marks.
  std::unique_ptr<PrintJob> MakePrintJob();
  // The pictures of item `item`'s cell alone, without selection marks, added to `copy` as
  // the view's copies make them; nothing for an item not shown.
  void AddItemPictures(QMimeData& copy, int item, bool colour);
  void DrawBitmapCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;
  void DrawMetafileCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;

 protected:
  bool viewportEvent(QEvent* event) override;
  // The shown area changed size (the window, or the scroll bar came or went).
  virtual void GridResized();
  void UpdateScrollBar();
  void UpdateGridArea();
  // Shows what a grid operation changed.
  void Show(StructGrid::Repaint repaint);

  // Whether the cells may read their structures now: not while the engine works and its
  // status procedure lets the window paint, when every read fails. A cell drawn meanwhile
  // keeps no answer, and the grid paints again shortly.
  bool StructuresReadableNow();

  StructGrid grid_;
  bool syncingScrollBar_ = false;

 private:
  bool repaintPending_ = false;
  int copiedItem_ = -1;  // the one cell the copy being made shows; -1: the whole view
};

class CHitsSpecListStructsView : public CStructListView {
 public:
  explicit CHitsSpecListStructsView(QWidget* parent = nullptr);

  void ApplyViewProp(const CHitsViewProp& p);
  const CHitsViewProp& Prop() const { return prop_; }
  // The screen's inches times (structure size / 100 + 1): 1.1 to 2 inches, 1.5 by default.
  int GetCellSize(int pixelsPerInch) const override;
  void SelectAndNotify(int item);
  void SelectAll();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void GridResized() override;

  CHitsViewProp prop_;
};

}  // namespace tolvan
