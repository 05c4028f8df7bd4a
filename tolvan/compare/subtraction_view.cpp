/*
 * Derives one spectrum from a stored pair and paints it on demand. SetSpectra stores the pair with
 * its two windows, and ApplyViewProp stores the style. Draw and Title then each call Subtraction
 * afresh, so the picture and the factor in the title come from the same stored state. The lower
 * window serves only for its loss reference, as the plot spans the upper one.
 */
#include "tolvan/compare/subtraction_view.h"

#include <cstdio>

#include "tolvan/engine_client/spectrum_subtraction.h"
#include "tolvan/library_search/compare_views.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/views/qt_view_style.h"

namespace tolvan {

CompareSubtractionView::CompareSubtractionView(QWidget* parent) : CTolvanView(parent) {
  InitPlotRange(upperRange_);
  InitPlotRange(lowerRange_);
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
}

void CompareSubtractionView::SetSpectra(const SpectrumRef& upper, const SpectrumRef& lower, const PlotRange& upperRange,
                                        const PlotRange& lowerRange) {
  upper_ = upper;
  lower_ = lower;
  upperRange_ = upperRange;
  lowerRange_ = lowerRange;
  if (isVisible()) viewport()->update();
}

void CompareSubtractionView::ApplyViewProp(const CCompareResultViewProp& prop) {
  // Equal properties return before any repaint. The constructor therefore has to derive the font
  // and background itself, because a first call with the defaults stops here.
  if (prop == prop_) return;
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  viewport()->update();
}

SpectrumRef CompareSubtractionView::Subtraction(double& factor) const {
  factor = 1;
  // The factor is already 1, so the title of an incomplete pair reads "x1.0" while Draw paints
  // nothing.
  if (upper_->Peaks.empty() || lower_->Peaks.empty()) return GetEmptySpectrum();
  // With loss references of 100 above and 120 below, the shift passed is 20.
  return MakeSubtractionSpectrum(factor, upper_, lower_, lowerRange_.referenceMass - upperRange_.referenceMass);
}

std::string CompareSubtractionView::Title() const {
  double factor = 1;
  Subtraction(factor);
  char text[64];
  std::snprintf(text, sizeof text, "Subtraction  x%.1f", factor);
  return text;
}

void CompareSubtractionView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  double factor = 1;
  const SpectrumRef difference = Subtraction(factor);
  if (difference->Peaks.empty()) return;
  // The remainder in the colour of mixed peaks, over the displays' scale.
  const CompareStyle colors = CompareStyleOf(prop_, useViewColors);
  SpectrumDrawStyle style;
  style.axis = colors.axis;
  style.stick = style.label = colors.difference;
  style.penWidth = prop_.peakWidth;
  style.labelFlags = prop_.massLabels ? kLabelShowMz : 0;
  DrawSpectrumInRect(difference, c, upperRange_, area, style);
}

}  // namespace tolvan
