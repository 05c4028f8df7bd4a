#pragma once
// The Legend dialog's options as the Isotope Calculator's display flags hold them, and which
// of the dialog's controls are enabled for a given state of its boxes.

#include <cstdint>
#include <string>

namespace brenzik {

struct LegendOptions {
  bool legendOn = false, presentOnly = false, fitResults = false, isotopePattern = false, msPeaks = false,
       residuals = false, atMostTwoPeaks = false;
  std::string residualFactorText = "1";
  int residualFactorMode = 0;  // 0 Auto, 1 the factor in the text
  bool hideHelpLineInExpert = false;
};

LegendOptions LegendOptionsFromFlags(uint16_t displayFlags);
// Flags 0x1 to 0x200 replaced by the ticked boxes; the plot's own bits stay.
uint16_t ApplyLegendOptions(uint16_t displayFlags, const LegendOptions& options);
// Whether the manual residual factor applies.
bool UsesManualFactor(uint16_t displayFlags, int residualFactorMode);

struct LegendEnabling {
  bool kinds = true;          // isotope pattern, MS peaks, fit results, residuals
  bool factorMode = true;     // the Auto / factor radio buttons
  bool factorEdit = true;
  bool presentOnly = true;
};
LegendEnabling LegendControlsEnabled(const LegendOptions& options);

}  // namespace brenzik
