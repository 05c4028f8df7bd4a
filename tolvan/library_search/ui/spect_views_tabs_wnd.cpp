/*
 * Keeps two views of one spectrum in step by passing each spectrum, library list and plot property
 * set to both tabs. A structure attached in one tab is first copied to the other and then reported
 * to the owner.
 */
#include "tolvan/library_search/ui/spect_views_tabs_wnd.h"

#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"

namespace tolvan {

CSpectViewsTabsWnd::CSpectViewsTabsWnd(QWidget* parent)
    : CTabbedWnd(parent), plotText_(new CPlotTextSplitter), plot_(new CSpectPlotView) {
  AddTabWindow(plotText_, QStringLiteral("Plot/Text"));
  AddTabWindow(plot_, QStringLiteral("Plot"));
  // An owner must listen on this window's own hook: replacing either tab's would cut the link
  // between them.
  plotText_->spectrumAttached = [this](const SpectrumRef& spectrum) {
    plot_->SetSpectrum(spectrum);
    if (spectrumAttached) spectrumAttached(spectrum);
  };
  plot_->spectrumAttached = [this](const SpectrumRef& spectrum) {
    plotText_->ShowSpectrum(spectrum, plot_->libraries);
    if (spectrumAttached) spectrumAttached(spectrum);
  };
}

std::array<CSpectPlotView*, 2> CSpectViewsTabsWnd::Plots() const { return {plotText_->Plot(), plot_}; }

void CSpectViewsTabsWnd::ShowSpectrum(const SpectrumRef& spectrum, const LibraryList* libraries) {
  plotText_->ShowSpectrum(spectrum, libraries);
  // Setting the list repaints nothing; the SetSpectrum after it does.
  plot_->libraries = libraries;
  plot_->SetSpectrum(spectrum);
}

void CSpectViewsTabsWnd::ApplyProperties(const CSpectPlotViewProp& plot, const CSpectTextViewProp& text) {
  plotText_->ApplyProperties(plot, text);
  plot_->ApplyViewProp(plot);
}

bool CSpectViewsTabsWnd::InPlots(const QWidget* widget) const {
  if (widget == nullptr) return false;
  for (const CSpectPlotView* plot : Plots()) {
    // isAncestorOf is false for the plot itself, hence the separate comparison.
    if (widget == plot || plot->isAncestorOf(widget)) return true;
  }
  return false;
}

}  // namespace tolvan
