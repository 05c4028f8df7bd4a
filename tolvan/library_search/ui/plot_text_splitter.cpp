/*
 * Keeps a plot pane and a text pane on the same spectrum and arranges them in one row or one
 * column. SetPlotTextOrder puts them in the order its flags ask for in the current orientation,
 * and turning the splitter means reading the layout and writing it back with the orientation
 * negated. Which pane comes first is asked of the splitter through widget(0), not stored.
 */
#include "tolvan/library_search/ui/plot_text_splitter.h"

#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"

namespace tolvan {

CPlotTextSplitter::CPlotTextSplitter(QWidget* parent)
    : CResizedSplitter(Qt::Horizontal, parent), plot_(new CSpectPlotView), text_(new CSpectTextView) {
  addWidget(plot_);
  addWidget(text_);
  plot_->changeOrientation = [this] { ChangeOrientation(); };
  text_->changeOrientation = [this] { ChangeOrientation(); };
  // A structure attached in the plot shows in the text too.
  plot_->spectrumAttached = [this](const SpectrumRef& spectrum) {
    text_->SetSpectrum(spectrum, plot_->libraries);
    if (spectrumAttached) spectrumAttached(spectrum);
  };
}

void CPlotTextSplitter::SetPlotTextOrder(int flags) {
  orderFlags_ = flags & 3;
  const bool plotFirst = widget(0) == plot_;
  if (Rows() == 1) {
    // Equal values mean the wrong order: flags 1 with the plot at index 0 gives true and true, so
    // the panes swap. With the text at index 0 plotFirst is false and nothing moves.
    const bool textFirst = (orderFlags_ & 1) != 0;
    if (plotFirst == textFirst) SwapColumns(0, 0, 1);
  } else {
    const bool textFirst = (orderFlags_ & 2) != 0;
    if (plotFirst == textFirst) SwapRows(0, 0, 1);
  }
}

void CPlotTextSplitter::GetPlotTextLayout(bool* sideBySide, double* plotFraction) const {
  *sideBySide = Rows() == 1;
  // Before the first layout the panes have no size: half each.
  double rows[kMaxPanes] = {0.5, 0.5};
  double columns[kMaxPanes] = {0.5, 0.5};
  ReadPaneFractions(rows, columns);
  const int plotIndex = indexOf(plot_);
  *plotFraction = (*sideBySide ? columns : rows)[plotIndex < 0 ? 0 : plotIndex];
}

void CPlotTextSplitter::SetPlotTextLayout(double plotFraction, bool sideBySide) {
  // The turn comes first because SetPlotTextOrder picks its flag bit by the row count.
  if ((Rows() == 1) != sideBySide) Transpose();
  SetPlotTextOrder(orderFlags_);
  const bool plotFirst = widget(0) == plot_;
  // Fractions go by pane position: a plot share of 0.7 becomes {0.7, 0.3} with the plot first and
  // {0.3, 0.7} with the text first.
  const double along[2] = {plotFirst ? plotFraction : 1 - plotFraction, plotFirst ? 1 - plotFraction : plotFraction};
  const double across[1] = {1};
  if (sideBySide) {
    SetPaneFractions(across, along);
  } else {
    SetPaneFractions(along, across);
  }
}

void CPlotTextSplitter::ChangeOrientation() {
  bool sideBySide = true;
  double fraction = 0.5;
  GetPlotTextLayout(&sideBySide, &fraction);
  SetPlotTextLayout(fraction, !sideBySide);
}

void CPlotTextSplitter::ShowSpectrum(const SpectrumRef& spectrum, const LibraryList* libraries) {
  // Kept in the plot because the attach handler reads the libraries from there when it updates the
  // text.
  plot_->libraries = libraries;
  plot_->SetSpectrum(spectrum);
  text_->SetSpectrum(spectrum, libraries);
}

void CPlotTextSplitter::ApplyProperties(const CSpectPlotViewProp& plot, const CSpectTextViewProp& text) {
  plot_->ApplyViewProp(plot);
  text_->ApplyViewProp(text);
}

void CPlotTextSplitter::Refresh() {
  plot_->ComputeRange();
  text_->Refill();
}

}  // namespace tolvan
