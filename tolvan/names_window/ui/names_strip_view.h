#pragma once
// The "Structures" tab of the Names window: the current names page as a grid of structure
// cells, each under its entry's name, one cell current. Keys, the wheel, the scroll bar (over
// places of the whole names list) and clicks move through the list by NamesStripPager; the
// spectrum follows when a move ends (a key let go, a wheel step, a click, the thumb let go).

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/names_window/names_strip_pager.h"
#include "tolvan/views/ui/struct_list_view.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

class CIncrementalStructsView : public CStructListView {
 public:
  CIncrementalStructsView(NamesPageSource& source, QWidget* parent = nullptr);

  NamesStripPager& Pager() { return pager_; }
  const NamesStripPager& Pager() const { return pager_; }
  void ApplyViewProp(const CIncrViewProp& prop);
  const CIncrViewProp& Prop() const { return prop_; }
  // A new page (a new search, another library): shown from `top` with `current` current
  // (its key copied when `copy`); the structures read for the old one are dropped.
  void ShowPage(int top, int current, bool copy);
  // The strip keys (Page Up/Down, Home, End, the arrows); false for other keys. The name
  // edit forwards these here while the strip is the shown tab.
  bool HandleKey(int key);
  // A forwarded key was let go: the spectrum follows when it was a moving key.
  void KeyReleased(int key);
  void Wheel(int delta);

  // The display name of page entry `entry` (caption and tooltip).
  std::function<std::string(int entry)> entryName;
  // The structure and formula of page entry `entry`; false when it has none.
  std::function<bool(int entry, MoleculeRef& structure, std::string& formula)> readStructure;
  // A move made `entry` current: its key goes into the name edit.
  std::function<void(int entry)> currentMoved;
  // The entry's spectrum is to be shown (the document's SelectItem).
  std::function<void(int entry)> showEntry;

  // The screen's inches times (1 + structure size / 100): 1.5 inches by default.
  int GetCellSize(int pixelsPerInch) const override;
  void DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) override;
  QString GetItemTooltip(int item) const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void GridResized() override;

 private:
  struct CellStructure {
    MoleculeRef structure;
    std::string formula;
  };

  void Refresh(NamesStripPager::Change change);
  void RefreshScrollBar();
  void MoveEnded();
  void ScrollAction(int action);
  const CellStructure& StructureOf(int entry) const;

  NamesStripPager pager_;
  CIncrViewProp prop_;
  // Read once per list place: a move inside the page repaints without asking the engine.
  mutable std::unordered_map<int32_t, CellStructure> structures_;
  NamesPageSource& source_;
};

}  // namespace tolvan
