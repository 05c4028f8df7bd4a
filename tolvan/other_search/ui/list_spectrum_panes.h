#pragma once
// The two panes of the "Other Search" and "Names" windows, a lists pane and a spectrum pane
// in one splitter (arranged as tolvan/views/ui/pane_arrangement.h numbers it): the first pane's
// share along the split, which their layouts save, and the default shares.

#include <QWidget>

namespace tolvan {

class CPlotTextSplitter;
class CResizedSplitter;

// The first pane's share along the split.
double FirstPaneFraction(const CResizedSplitter& splitter);
void SetFirstPaneFraction(CResizedSplitter& splitter, double fraction);
// The lists get a third, the spectrum two thirds; plot above text, half each.
void SetDefaultPaneFractions(CResizedSplitter& splitter, const QWidget* lists, CPlotTextSplitter& plotText);

}  // namespace tolvan
