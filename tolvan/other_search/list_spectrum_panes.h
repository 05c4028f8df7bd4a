#pragma once
// The two panes of the "Other Search" and "Names" windows, a lists pane and a spectrum pane
// in one splitter, and their three arrangements: 1 side by side, lists left; 2 stacked,
// lists on top; 3 stacked, spectrum on top. The fraction saved is the first pane's share.

#include <QWidget>

namespace tolvan {

class CPlotTextSplitter;
class CResizedSplitter;

int ReadPaneArrangement(const CResizedSplitter& splitter, const QWidget* lists);
void SetPaneArrangement(CResizedSplitter& splitter, const QWidget* lists, int arrangement);
// The first pane's share along the split.
double FirstPaneFraction(const CResizedSplitter& splitter);
void SetFirstPaneFraction(CResizedSplitter& splitter, double fraction);
// The lists get a third, the spectrum two thirds; plot above text, half each.
void SetDefaultPaneFractions(CResizedSplitter& splitter, const QWidget* lists, CPlotTextSplitter& plotText);

}  // namespace tolvan
