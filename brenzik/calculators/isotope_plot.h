#pragma once
// The Isotope Calculator's plot: the pattern of the formula as bars over a window of nominal
// m/z positions, optionally the spectrum under it and the least-squares fit of the spectrum
// with copies of the pattern (fitted values and residuals), base-peak arrows, peak labels,
// axes and a legend, drawn through the drawing interface in one pass per painting. The
// painting also places the pattern on the spectrum's m/z axis (shift, Lock, margins), keeps
// the fit selections in step and carries out a pending click.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brenzik/calculators/fit_selection.h"
#include "brenzik/calculators/isotope_table.h"
#include "common/canvas/canvas.h"

namespace brenzik {

struct DocPeak;

// Display flag bits.
inline constexpr uint16_t kShowOff = 0x1, kShowFitted = 0x2, kShowPlain = 0x4, kShowFit = 0x8, kShowResiduals = 0x10,
                          kShowUnselectedPattern = 0x20, kShowSelectedPattern = 0x40, kLegendPresentOnly = 0x80,
                          kAtMostTwoPeaks = 0x100, kLegendOn = 0x200, kLegendDoesNotFit = 0x400,
                          kDrewMs = 0x800, kDrewPattern = 0x1000, kDrewFittable = 0x2000;
inline constexpr uint16_t kInitialDisplayFlags = 927;

// What each colour of the plot paints. A bar's kind is the colour it is drawn in, and the
// bars are drawn kind by kind in this order.
enum IsotopePlotColour : size_t {
  kColourPattern = 1,      // bars and labels of the pattern's unselected rows
  kColourSelectedPattern,  // bars and labels of the rows selected in the table
  kColourMsPeak,           // the spectrum's peaks ("On")
  kColourFrame,
  kColourAxes,
  kColourText,
  kColourBackground,
  kColourPeakOff,     // peaks switched off ("Off")
  kColourPeakFitted,  // peaks taken into the fit ("Fitted")
  kColourFit,
  kColourResidual,
  kIsotopePlotColourCount
};
using IsotopePlotColours = std::array<canvas::Color, kIsotopePlotColourCount>;  // index 0 unused
const IsotopePlotColours& DefaultIsotopePlotColours();

// Everything of the calculator that the plot reads and writes; kept between paintings.
struct IsotopePlotState {
  // Options of the window.
  bool ms = false, fit = false, lock = false;
  int baseMode = kBaseSimple, fitMode = kFitBasePeak, clickAction = kClickMarkIsotopes;
  int leftMargin = 0, rightMargin = 0, shift = 0;
  uint16_t displayFlags = kInitialDisplayFlags;
  double manualFactor = 1;
  bool useManualFactor = false;
  // Placement and what the last painting left.
  int baseMz = kNoMzIndex, firstMz = kNoMzIndex, endMz = kNoMzIndex;
  double lockedMz = kNoMzIndex;
  MzFlagArray selection;
  MzFlagArray fingerprint;
  int previousFit = kNoMzIndex, previousBaseMode = kNoMzIndex, previousFitMode = kNoMzIndex;
  int lastPaintedShift = kNoMzIndex;
  double automaticFactor = 0;
  // A pending left click relative to the plot's top-left corner (-1, -1: none) and its keys.
  canvas::Point click{-1, -1};
  bool clickCtrl = false, clickShift = false;
};

// What the plot reads besides its state.
struct IsotopePlotInput {
  const FormulaEngine* engine = nullptr;
  const IsotopeTable* table = nullptr;
  std::vector<bool> selectedRows;        // table rows selected
  int caretRow = -1;
  const std::vector<DocPeak>* peaks = nullptr;  // the document's spectrum, or null
  IsotopePlotColours colours = DefaultIsotopePlotColours();
  canvas::FontSpec legendFont;
};

struct IsotopePlotOutcome {
  int highlighted = -1;             // pattern entry marked in the plot
  std::string status;               // status line, empty when unchanged
  std::vector<int> selectRows;      // rows to select after a click with action 0 (empty: none)
  int newCaretRow = -1;
  int componentCount = 0;
  // With MS on and nothing of the spectrum to draw, why not (written in the plot too).
  std::string noSpectrum;
};

// Shift to use after placing the pattern (updates baseMz, firstMz, endMz); `baseEntry` gets
// the index of the most abundant entry.
int PlacePatternOnAxis(IsotopePlotState& state, const std::vector<double>& abundance, int patternCount,
                       double engineFirstMz, int& baseEntry);
// The positioning that runs before a painting while MS is on and there is no pattern or a
// locked m/z waits.
void PositionBeforeDrawing(IsotopePlotState& state, int patternCount, const std::vector<DocPeak>* peaks);

// Fingerprint word of a relative abundance.
uint16_t FingerprintCode(double abundance);

// Draws the plot into `plot` and returns what changed.
IsotopePlotOutcome DrawIsotopePlot(canvas::Canvas& canvas, const canvas::Rect& plot, IsotopePlotState& state,
                                   const IsotopePlotInput& input, int highlighted);

}  // namespace brenzik
