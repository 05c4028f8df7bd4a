#pragma once
// The plot pane of one spectrum: its sticks, labels and (when asked) its structure in the
// free space above a caption line (MW, CAS number, formula as the property set asks, then
// library and name), drawn through the canvas from the pane's property set. Dragging a
// rectangle with the left button zooms into it, a double click shows the whole spectrum
// again, a press on the caption drags the spectrum to other windows, the peaks' tooltips show
// their annotations, and the context menu (plot_spectrum_commands.h, the same in every
// window) sends the spectrum on. Where its owner lets it, the pane takes spectra dropped
// from other views.

#include <functional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/ui/tolvan_view.h"
#include "tolvan/views/view_properties.h"

class QMenu;

namespace tolvan {

class LibraryList;
struct ShownSpectrumServices;

class CSpectPlotView : public CTolvanView {
 public:
  explicit CSpectPlotView(QWidget* parent = nullptr);

  // Shows `spectrum` over its default range.
  void SetSpectrum(const SpectrumRef& spectrum);
  const SpectrumRef& Spectrum() const { return spectrum_; }
  // Takes the set; false (and no repaint) when it equals the pane's own.
  bool ApplyViewProp(const CSpectPlotViewProp& prop);
  const CSpectPlotViewProp& Prop() const { return prop_; }
  // The intensity threshold of the labels: "Threshold" while "Limits ON" is set, else -1.
  int32_t Threshold() const { return prop_.limitsOn ? prop_.threshold : -1; }

  void SetRange(const PlotRange& range);
  const PlotRange& Range() const { return range_; }
  // The spectrum's default range under the pane's threshold, then a repaint.
  void ComputeRange();

  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;

  // Heard when the user zoomed or unzoomed.
  std::function<void(const PlotRange& range)> rangeChanged;
  // "Change Splitter Orientation" of the context menu; the menu lacks it while unset.
  std::function<void()> changeOrientation;
  // Adds the window's own entries (the spectrum's information).
  std::function<void(QMenu& menu)> extendContextMenu;
  // "Properties": the window's view properties at the plot's page; the menu greys it while unset.
  std::function<void()> showProperties;
  // Heard after "Attach Clipboard Structure" gave the shown spectrum a structure (the pane
  // shows it already): the window's document takes it over.
  std::function<void(const SpectrumRef& spectrum)> spectrumAttached;
  // What the menu's commands do with the spectrum; null: the program's.
  const ShownSpectrumServices* services = nullptr;
  // The libraries the caption names; null: the caption names none.
  const LibraryList* libraries = nullptr;
  // Spectra dropped on the pane go to the owner; the pane takes drops only while
  // `acceptsDrops` is set and this is given, and never a drag it started itself.
  bool acceptsDrops = true;
  std::function<void(const std::vector<SpectrumLocator>& locators)> pasteSpectra;
  bool AcceptsDrop() const;

  // The caption under the pane's property set, and where it and the picture lie in the pane.
  std::string Caption() const;
  void LayoutPane(canvas::Rect& captionRect, canvas::Rect& pictureRect) const;

  // The tooltip texts of the peaks under the last drawing, with their rectangles.
  struct Tool {
    canvas::Rect rect;
    std::string text;
  };
  const std::vector<Tool>& Tools() const { return tools_; }
  // The whole-spectrum range again; false when it was not zoomed.
  bool Unzoom();
  // The plot on one page of the printer the user picks (of `printers`, else the system's).
  PrintResult Print();
  // The page Print prints, in the print preview.
  void PrintPreview();
  // The program's printers; unset or null: the system's.
  std::function<PrinterProvider*()> printers;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  SpectrumRef spectrum_;
  CSpectPlotViewProp prop_;
  PlotRange range_;
  std::vector<Tool> tools_;
};

// The pane's drawing style from its property set (view colours, or black for printing).
struct SpectrumDrawStyle;
SpectrumDrawStyle PlotStyleOf(const CSpectPlotViewProp& prop, bool useViewColors);
// The colours of a one-spectrum plot (scale, peaks, labels, bonds and rings, atomic symbols)
// from a set's colour list (the plot panes' and the compare list's), or all black.
SpectrumDrawStyle PlotColorsOf(const ColorList& colors, bool useViewColors);

}  // namespace tolvan
