#pragma once
// Drawing one spectrum into a rectangle, with or without a caption below it, and the three
// compare displays of a query and a reference spectrum (side by side, head to tail and
// their difference). Spectra are drawn from their peak texts; the m/z window comes from a
// PlotRange.

#include <string>
#include <vector>

#include "common/canvas/canvas.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/spectrum_plot.h"
#include "tolvan/plot/structure_insets.h"

namespace tolvan {

// The unpacked precursor m/z, 0 when it is not set.
double GetPrecursorMzValue(const SpectrumRef& spectrum);
// The precursor m/z when set, else the nominal MW.
double GetParentMassOrMW(const SpectrumRef& spectrum);

struct SpectrumDrawStyle {
  canvas::Color axis = canvas::kBlack;
  canvas::Color stick = canvas::kBlack;
  canvas::Color label = canvas::kBlack;
  int penWidth = 1;
  int labelFlags = kLabelShowMz;
  // The spectrum's structure in the free space of the plot (or over the whole rectangle of
  // a spectrum without peaks), in these colours, its formula standing in when it is too small.
  bool withStructure = false;
  canvas::Color bond = canvas::kBlack;
  canvas::Color structureLabel = canvas::kBlack;
};

// A laid-out structure as the inset search of a plot sees it.
class LayoutInsetFit : public InsetFit {
 public:
  LayoutInsetFit(const StructureLayout& layout, const canvas::Canvas& c) : layout_(layout), fontHeight_(c.Metrics().height) {}
  double FitScale(const canvas::Rect& rect) const override { return layout_.ComputeFitScale(rect); }
  int FontHeight() const override { return fontHeight_; }

 private:
  const StructureLayout& layout_;
  int fontHeight_;
};

// The lines of `text` broken at blanks to fit `width` in the current font (a word wider
// than the width stands alone on its line).
std::vector<std::string> WrapText(canvas::Canvas& c, const std::string& text, int width);

// Places a caption at the bottom of `area` (narrowed by 4 pixels each side) and gives the
// rectangle left for a picture above it, the right side moved left by `rightReserve`; on a
// printer the picture ends half a line above the caption. A caption taller than the area
// empties both rectangles.
void LayoutCaption(canvas::Rect& captionRect, const canvas::Rect& area, canvas::Rect& pictureRect,
                   canvas::Canvas& c, int rightReserve, bool wrap, const std::string& caption);

// The spectrum's plot in `rect`; nothing for an empty rectangle or a spectrum without peaks.
void DrawSpectrumInRect(const SpectrumRef& spectrum, canvas::Canvas& c, const PlotRange& range,
                        const canvas::Rect& rect, const SpectrumDrawStyle& style,
                        PlotTooltipTarget* tooltips = nullptr);
// The spectrum's plot with a structure given apart from it (and its caption) in the plot's
// free space; a structure without points draws the spectrum's own, as DrawSpectrumInRect does.
void DrawSpectrumWithStructure(const canvas::Rect& rect, const SpectrumRef& spectrum, canvas::Canvas& c,
                               const PlotRange& range, const SpectrumDrawStyle& style, const NamedStructure& structure,
                               PlotTooltipTarget* tooltips = nullptr);
// The same above a caption drawn in the label colour.
void DrawSpectrumWithCaption(const PlotRange& range, const canvas::Rect& rect, canvas::Canvas& c,
                             const SpectrumRef& spectrum, const SpectrumDrawStyle& style, const std::string& caption,
                             bool wordWrap, int rightReserve, PlotTooltipTarget* tooltips = nullptr);
void DrawSpectrumWithCaptionAndStructure(const PlotRange& range, const NamedStructure& structure, canvas::Canvas& c,
                                         const SpectrumRef& spectrum, const canvas::Rect& rect,
                                         const SpectrumDrawStyle& style, const std::string& caption, bool wordWrap,
                                         int rightReserve, PlotTooltipTarget* tooltips = nullptr);

struct CompareStyle {
  canvas::Color axis = canvas::kBlack;
  canvas::Color first = canvas::Rgb(0, 0, 200);
  canvas::Color second = canvas::Rgb(200, 0, 0);
  canvas::Color difference = canvas::Rgb(0, 128, 0);
  canvas::Color splitPart = canvas::Rgb(200, 0, 200);
  canvas::Color splitPeak = canvas::Rgb(128, 128, 128);
  int penWidth = 1;
  int labelFlags = kLabelShowMz;
};

// The compare displays. The window and the label threshold are the first range's; each
// spectrum keeps its own intensity range and shift (its range's reference mass).
void DrawSideBySidePlot(canvas::Canvas& c, const canvas::Rect& rect, const SpectrumRef& first,
                        const SpectrumRef& second, const PlotRange& firstRange, const PlotRange& secondRange,
                        const CompareStyle& style);
void DrawHeadToTailPlot(canvas::Canvas& c, const canvas::Rect& rect, const SpectrumRef& first,
                        const SpectrumRef& second, const PlotRange& firstRange, const PlotRange& secondRange,
                        const CompareStyle& style, const std::vector<SplitPeakEntry>& splits = {});
void DrawDifferencePlot(canvas::Canvas& c, const canvas::Rect& rect, const SpectrumRef& first,
                        const SpectrumRef& second, const PlotRange& firstRange, const PlotRange& secondRange,
                        const CompareStyle& style);

}  // namespace tolvan
