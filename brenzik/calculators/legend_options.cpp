/*
 * Translates between display flag bits and the dialog's boxes, and derives from the boxes which
 * controls are usable. The residual factor's text and mode have no bit here, so they keep their
 * defaults when options are read from flags.
 */
#include "brenzik/calculators/legend_options.h"

#include "brenzik/calculators/isotope_plot.h"

namespace brenzik {

LegendOptions LegendOptionsFromFlags(uint16_t f) {
  LegendOptions o;
  o.legendOn = f & kLegendOn;
  o.presentOnly = f & kLegendPresentOnly;
  o.fitResults = f & kShowFit;
  // Either bit ticks the box, but applying it sets both: 0x20 comes back as 0x60.
  o.isotopePattern = f & (kShowUnselectedPattern | kShowSelectedPattern);
  o.msPeaks = f & (kShowOff | kShowFitted | kShowPlain);
  o.residuals = f & kShowResiduals;
  o.atMostTwoPeaks = f & kAtMostTwoPeaks;
  return o;
}

uint16_t ApplyLegendOptions(uint16_t f, const LegendOptions& o) {
  f &= static_cast<uint16_t>(~0x3FF);
  if (o.legendOn) f |= kLegendOn;
  if (o.presentOnly) f |= kLegendPresentOnly;
  if (o.fitResults) f |= kShowFit;
  if (o.isotopePattern) f |= kShowUnselectedPattern | kShowSelectedPattern;
  if (o.msPeaks) f |= kShowOff | kShowFitted | kShowPlain;
  if (o.residuals) f |= kShowResiduals;
  if (o.atMostTwoPeaks) f |= kAtMostTwoPeaks;
  return f;
}

// Must agree with factorEdit below, which tests the same three conditions.
bool UsesManualFactor(uint16_t f, int mode) { return mode == 1 && !(f & kAtMostTwoPeaks) && (f & kShowResiduals); }

LegendEnabling LegendControlsEnabled(const LegendOptions& o) {
  LegendEnabling e;
  e.kinds = !o.atMostTwoPeaks;
  e.factorMode = !o.atMostTwoPeaks && o.residuals;
  e.factorEdit = e.factorMode && o.residualFactorMode == 1;
  e.presentOnly = o.legendOn;
  return e;
}

}  // namespace brenzik
