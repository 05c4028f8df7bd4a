#pragma once
// The "Names" tab of the Names window: the rows of the current names page that fit the
// height, one selected, and a scroll bar over places of the whole names list (not of the
// page). Keys, the wheel, the scroll bar and clicks move through the list by NamesListPager;
// the spectrum follows when a move ends (a key let go, a wheel step, a click, the thumb let
// go), not for every repeated key.

#include <QWidget>
#include <functional>
#include <string>

#include "tolvan/names_window/names_list_pager.h"
#include "tolvan/views/view_properties.h"

class QScrollBar;

namespace tolvan {

class CIncrementalView : public QWidget {
 public:
  CIncrementalView(NamesPageSource& source, QWidget* parent = nullptr);

  NamesListPager& Pager() { return pager_; }
  const NamesListPager& Pager() const { return pager_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  void ApplyViewProp(const CIncrViewProp& prop);
  const CIncrViewProp& Prop() const { return prop_; }
  // The page was replaced: repaint from `top` with `selection` (the key copied when `copy`).
  void ShowPage(int top, int selection, bool copy);
  int VisibleRows() const;
  // Handles a list key (Page Up/Down, Up, Down, Home, End); false for other keys. The name
  // edit forwards these here.
  bool HandleKey(int key);
  // A forwarded key was let go: the spectrum follows when it was a moving key.
  void KeyReleased(int key);
  void Wheel(int delta);

  // The display text of page entry `entry`.
  std::function<std::string(int entry)> entryName;
  // A move selected `entry`: its key goes into the name edit.
  std::function<void(int entry)> selectionMoved;
  // The entry's spectrum is to be shown (the document's SelectItem).
  std::function<void(int entry)> showEntry;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int RowHeight() const;
  void MoveEnded();
  void Refresh();
  void ScrollAction(int action);

  NamesListPager pager_;
  CIncrViewProp prop_;
  QScrollBar* scrollBar_;
  bool settingScrollBar_ = false;
};

}  // namespace tolvan
