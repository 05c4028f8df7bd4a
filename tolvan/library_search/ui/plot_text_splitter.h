#pragma once
// The two-pane splitter that shows one spectrum as a plot and as text, side by side or one
// above the other. It remembers for each orientation which pane comes first (order flags:
// bit 0 set puts the text left when side by side, bit 1 set puts the text on top when
// stacked), so that turning it, or a window arrangement, never puts the panes in an order
// the window did not ask for.

#include <functional>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

class CSpectPlotView;
class CSpectTextView;
class LibraryList;

class CPlotTextSplitter : public CResizedSplitter {
 public:
  // Side by side, plot left; both panes get `width` x `height` at first.
  explicit CPlotTextSplitter(QWidget* parent = nullptr);

  CSpectPlotView* Plot() const { return plot_; }
  CSpectTextView* Text() const { return text_; }

  int OrderFlags() const { return orderFlags_; }
  // Stores flags & 3 and swaps the panes when they do not follow them.
  void SetPlotTextOrder(int flags);
  // Side by side = one row; the plot's share along the dividing direction.
  void GetPlotTextLayout(bool* sideBySide, double* plotFraction) const;
  // Turns the splitter when needed, applies the order flags again, gives the plot `plotFraction`.
  void SetPlotTextLayout(double plotFraction, bool sideBySide);
  // "Change Splitter Orientation": the same plot share in the other orientation.
  void ChangeOrientation();

  void ShowSpectrum(const SpectrumRef& spectrum, const LibraryList* libraries);
  // Each pane takes its set when it differs; equal panes are left alone.
  void ApplyProperties(const CSpectPlotViewProp& plot, const CSpectTextViewProp& text);
  // The plot recomputes its range, the text is written again.
  void Refresh();

  // Heard after the plot's "Attach Clipboard Structure" gave the spectrum shown a structure
  // (both panes show it already): the window's document takes it over.
  std::function<void(const SpectrumRef& spectrum)> spectrumAttached;

 private:
  CSpectPlotView* plot_;
  CSpectTextView* text_;
  int orderFlags_ = 0;
};

}  // namespace tolvan
