#pragma once
// The windows' arrangements are made of these. PlaceTwoPanes puts the two panes of
// `splitter` side by side (`oneRow`) or stacked, `leading` first (left, or on top); nothing
// when the splitter does not hold two panes, one of them `leading`.

class QWidget;

namespace tolvan {

class CResizedSplitter;

void PlaceTwoPanes(CResizedSplitter& splitter, bool oneRow, const QWidget* leading);
// A lists pane (or a tree) and a spectrum pane, numbered as the windows save them: 1 side
// by side, lists left; 2 stacked, lists on top; 3 stacked, the spectrum on top. Other numbers
// change nothing.
void SetListsPaneArrangement(CResizedSplitter& splitter, const QWidget* lists, int arrangement);
int ReadListsPaneArrangement(const CResizedSplitter& splitter, const QWidget* lists);

}  // namespace tolvan
