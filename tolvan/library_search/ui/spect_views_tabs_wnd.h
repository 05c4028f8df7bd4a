#pragma once
// The spectrum pane of the Librarian, "Other Search" and "Names" windows: one spectrum in two
// tabs, "Plot/Text" (the plot beside its text) and "Plot" (the plot alone). Both tabs always
// show the same spectrum in the same plot properties, and a structure attached in either plot
// shows in both.

#include <array>
#include <functional>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

class CPlotTextSplitter;
class CSpectPlotView;
class LibraryList;

class CSpectViewsTabsWnd : public CTabbedWnd {
 public:
  explicit CSpectViewsTabsWnd(QWidget* parent = nullptr);

  CPlotTextSplitter* PlotText() const { return plotText_; }
  // The plot of the "Plot" tab.
  CSpectPlotView* Plot() const { return plot_; }
  // Both plots, the one beside the text first, for the owner's hooks that each takes.
  std::array<CSpectPlotView*, 2> Plots() const;

  void ShowSpectrum(const SpectrumRef& spectrum, const LibraryList* libraries);
  void ApplyProperties(const CSpectPlotViewProp& plot, const CSpectTextViewProp& text);
  // Whether `widget` is, or lies in, one of the plots (the plot page of the properties).
  bool InPlots(const QWidget* widget) const;

  // Heard after either plot's "Attach Clipboard Structure" gave the spectrum a structure
  // (both tabs show it already): the window's document takes it over.
  std::function<void(const SpectrumRef& spectrum)> spectrumAttached;

 private:
  CPlotTextSplitter* plotText_;
  CSpectPlotView* plot_;
};

}  // namespace tolvan
