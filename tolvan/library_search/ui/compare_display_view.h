#pragma once
// What every compare display shares, whichever picture it draws of the pair: the two spectra
// and their ranges as the window hands them over, the property set, the caption strip along
// the bottom (the upper spectrum's name, the display's title, the lower spectrum's name) and
// the plot above it, and the mouse. A rectangle dragged over the plot zooms: the displays
// with a mirrored lower spectrum apply it to both ranges, half each; the others to the upper
// range, which the lower one then follows. Unless the set's "Independent Zoom" is on, the
// lower range always takes the upper one's window. The window hears of a zoom that took
// effect and owns the undoing of it (a double click while zoomed); the zoom cursor shows
// while either range is zoomed.

#include <QRect>
#include <functional>
#include <string>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/ui/tolvan_view.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

// Applies a selection dragged in the plot rectangle `plot` of a compare display to its
// upper and lower range: `twoRanges` (a mirrored picture) by the two halves of the plot,
// else to the upper range alone. Unless `independentZoom`, and always for one-range
// pictures, the lower range then takes the upper range's window. True when a range changed;
// nothing changes otherwise.
bool ZoomCompareRanges(canvas::Canvas& c, const canvas::Rect& plot, const canvas::Rect& selection, bool twoRanges,
                       bool independentZoom, PlotRange& upper, PlotRange& lower);

class CompareDisplayView : public CTolvanView {
 public:
  // Takes the pair and the ranges to draw it with (the window's current ones); repaints.
  void SetSpectra(const SpectrumRef& first, const SpectrumRef& second, const PlotRange& firstRange,
                  const PlotRange& secondRange);
  void ApplyViewProp(const CCompareResultViewProp& prop);
  const SpectrumRef& First() const { return first_; }
  const SpectrumRef& Second() const { return second_; }
  const PlotRange& FirstRange() const { return firstRange_; }
  const PlotRange& SecondRange() const { return secondRange_; }
  bool TwoRangeZoom() const { return twoRangeZoom_; }
  // The display's title in the middle of the caption strip.
  virtual std::string Title() const = 0;

  // Both spectra are there and have peaks: only then is anything drawn or zoomed.
  bool HasPair() const;
  // The caption strip (one line of the canvas's font and 4 pixels) along the bottom of
  // `client` and the plot above it; false, and both empty, when the strip does not fit.
  static bool LayoutDisplay(canvas::Canvas& c, const canvas::Rect& client, canvas::Rect& caption, canvas::Rect& plot);

  // The caption strip and the picture, when there is a pair.
  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) final;

  // A zoom took effect: the upper and the lower range as the display zoomed them.
  std::function<void(const PlotRange& upper, const PlotRange& lower)> rangesChanged;
  // A double click while either range is zoomed: the window's Zoom Out.
  std::function<void()> zoomOut;

 protected:
  CompareDisplayView(bool twoRangeZoom, QWidget* parent);

  // The picture of the pair in `plot`.
  virtual void DrawComparison(canvas::Canvas& c, const canvas::Rect& plot, bool useViewColors) = 0;
  // A left press on the caption strip.
  virtual void PressOnCaption() {}

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  SpectrumRef first_;
  SpectrumRef second_;
  PlotRange firstRange_;
  PlotRange secondRange_;
  CCompareResultViewProp prop_;

 private:
  void DrawCaption(canvas::Canvas& c, const canvas::Rect& strip, bool useViewColors);
  // The zoom cursor while a range is zoomed, else the arrow.
  void UpdateCursor();

  bool twoRangeZoom_;
};

}  // namespace tolvan
