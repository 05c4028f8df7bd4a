/*
 * Recomputes the remainder of two compared spectra for the title and again for the drawing,
 * keeping no copy between calls. Both go through Subtraction(), so the factor shown and the sticks
 * drawn agree while the spectra and ranges stay unchanged. A press on the caption is passed to a
 * callback.
 */
#include "tolvan/compare/ui/subtraction_view.h"

#include <cstdio>

#include "tolvan/engine_client/spectrum_subtraction.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/plot/spectrum_drawing.h"

namespace tolvan {

CompareSubtractionView::CompareSubtractionView(QWidget* parent) : CompareDisplayView(false, parent) {}

SpectrumRef CompareSubtractionView::Subtraction(double& factor) const {
  factor = 1;
  // The factor is still 1 here, so with an empty spectrum the title reads "x1.0".
  if (first_->Peaks.empty() || second_->Peaks.empty()) return GetEmptySpectrum();
  // The shift is lower reference less upper: 300 above and 320 below give 20.
  return MakeSubtractionSpectrum(factor, first_, second_, secondRange_.referenceMass - firstRange_.referenceMass);
}

std::string CompareSubtractionView::Title() const {
  double factor = 1;
  Subtraction(factor);
  char text[64];
  std::snprintf(text, sizeof text, "Subtraction  x%.1f", factor);
  return text;
}

void CompareSubtractionView::DrawComparison(canvas::Canvas& c, const canvas::Rect& plot, bool useViewColors) {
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
  DrawSpectrumInRect(difference, c, firstRange_, plot, style);
}

void CompareSubtractionView::PressOnCaption() {
  // Spectra moved onto a loss scale make no spectrum to hand on.
  if (firstRange_.referenceMass != 0 || secondRange_.referenceMass != 0) return;
  if (dragSubtraction) dragSubtraction();
}

}  // namespace tolvan
