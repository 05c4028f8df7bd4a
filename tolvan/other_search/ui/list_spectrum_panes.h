#pragma once
// The two panes of the "Other Search" and "Names" windows, a lists pane and a spectrum pane
// in one splitter (arranged as tolvan/views/ui/pane_arrangement.h numbers it): the first pane's
// share along the split, which their layouts save, and the default shares; the arrangements
// and the panes' part of either window's layout (ListSpectrumPanes).

#include <QWidget>

namespace tolvan {

class CPlotTextSplitter;
class CResizedSplitter;
class CTabbedWnd;

// The first pane's share along the split.
double FirstPaneFraction(const CResizedSplitter& splitter);
void SetFirstPaneFraction(CResizedSplitter& splitter, double fraction);
// The lists get a third, the spectrum two thirds; plot above text, half each.
void SetDefaultPaneFractions(CResizedSplitter& splitter, const QWidget* lists, CPlotTextSplitter& plotText);

// The panes' part of a window's layout: arrangement, split, tabs and the plot splitter.
struct PaneLayout {
  int arrangement = 1;
  double splitter = 0;
  int listTab = 0;
  int spectrumTab = 0;
  double plotSplitter = 0;
  bool plotSplitterVertical = false;
};

// A window's lists pane and spectrum pane in their splitter, and the spectrum pane's plot
// and text.
struct ListSpectrumPanes {
  CResizedSplitter* splitter = nullptr;
  CTabbedWnd* lists = nullptr;
  CTabbedWnd* spectrum = nullptr;
  CPlotTextSplitter* plotText = nullptr;

  int Arrangement() const;
  void Arrange(int arrangement);
  // "Change Layout": the next of the three arrangements.
  void ArrangeNext() { Arrange(Arrangement() % 3 + 1); }
  // The default shares in the present arrangement.
  void SetDefaultShares();
  // "Default Layout": the first arrangement with the default shares.
  void ArrangeDefault();
  PaneLayout Read() const;
  void Apply(const PaneLayout& layout);

  // The same through a window's layout record, which holds these fields under these names.
  template <class Record>
  void GetLayout(Record& record) const {
    const PaneLayout panes = Read();
    record.arrangement = panes.arrangement;
    record.splitter = panes.splitter;
    record.listTab = panes.listTab;
    record.spectrumTab = panes.spectrumTab;
    record.plotSplitter = panes.plotSplitter;
    record.plotSplitterVertical = panes.plotSplitterVertical;
  }
  // A record never saved (its placement unset) keeps the arrangement and gets the default
  // shares: false then.
  template <class Record>
  bool ApplyLayout(const Record& record) {
    if (!record.placement.IsSet()) {
      SetDefaultShares();
      return false;
    }
    Apply(PaneLayout{record.arrangement, record.splitter, record.listTab, record.spectrumTab, record.plotSplitter,
                     record.plotSplitterVertical});
    return true;
  }
};

}  // namespace tolvan
