/*
 * Moves the split between a lists pane and a spectrum pane in and out of a PaneLayout, and sets
 * the default shares. A share is kept as one number, the first pane's part along whichever way the
 * splitter divides, so reading or setting it looks at Rows() first. The arrangement therefore has
 * to be in place before a share is set, as Apply and ArrangeDefault do.
 */
#include "tolvan/other_search/ui/list_spectrum_panes.h"

#include <algorithm>

#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/views/ui/pane_arrangement.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {

double FirstPaneFraction(const CResizedSplitter& splitter) {
  double rows[CResizedSplitter::kMaxPanes] = {};
  double columns[CResizedSplitter::kMaxPanes] = {};
  splitter.ReadPaneFractions(rows, columns);
  return splitter.Rows() == 1 ? columns[0] : rows[0];
}

void SetFirstPaneFraction(CResizedSplitter& splitter, double fraction) {
  // The two shares add up to 1: 0.3 gives 0.3 and 0.7, while 1.2 is first cut to 1 and leaves the
  // second pane 0.
  const double x = std::clamp(fraction, 0.0, 1.0);
  const double along[] = {x, 1 - x};
  const double across[] = {1};
  if (splitter.Rows() == 1) {
    splitter.SetPaneFractions(across, along);
  } else {
    splitter.SetPaneFractions(along, across);
  }
}

void SetDefaultPaneFractions(CResizedSplitter& splitter, const QWidget* lists, CPlotTextSplitter& plotText) {
  // When the panes are stacked the spectrum may be on top; the first pane then gets 2/3, so that
  // the lists still end up with their third.
  const bool listsFirst = splitter.Rows() == 1 || splitter.widget(0) == lists;
  SetFirstPaneFraction(splitter, listsFirst ? 1.0 / 3 : 2.0 / 3);
  plotText.SetPlotTextLayout(0.5, false);
}

int ListSpectrumPanes::Arrangement() const { return ReadListsPaneArrangement(*splitter, lists); }

void ListSpectrumPanes::Arrange(int arrangement) { SetListsPaneArrangement(*splitter, lists, arrangement); }

void ListSpectrumPanes::SetDefaultShares() { SetDefaultPaneFractions(*splitter, lists, *plotText); }

void ListSpectrumPanes::ArrangeDefault() {
  Arrange(1);
  SetDefaultShares();
}

PaneLayout ListSpectrumPanes::Read() const {
  PaneLayout layout;
  layout.arrangement = Arrangement();
  layout.splitter = FirstPaneFraction(*splitter);
  // A pane that reports a negative tab is saved as showing its first one.
  layout.listTab = std::max(lists->CurrentTab(), 0);
  layout.spectrumTab = std::max(spectrum->CurrentTab(), 0);
  bool sideBySide = true;
  plotText->GetPlotTextLayout(&sideBySide, &layout.plotSplitter);
  layout.plotSplitterVertical = sideBySide;
  return layout;
}

void ListSpectrumPanes::Apply(const PaneLayout& layout) {
  lists->SelectTab(layout.listTab);
  spectrum->SelectTab(layout.spectrumTab);
  Arrange(layout.arrangement);
  SetFirstPaneFraction(*splitter, layout.splitter);
  plotText->SetPlotTextLayout(layout.plotSplitter, layout.plotSplitterVertical);
}

}  // namespace tolvan
