#pragma once
// Which spectrum peaks take part in the Isotope Calculator's fit: the per-m/z selection flags
// (addressed by m/z - 1), their automatic derivation from the fit mode and the base-position
// mode, their upkeep between two paintings, the edits a click in the plot makes, and the
// status line of a fit result.

#include <cstdint>
#include <string>
#include <vector>

#include "brenzik/chem/isotope_fit.h"
#include "brenzik/chem/mz_flag_array.h"

namespace brenzik {

// Selection bits: the bits the fit reads (isotope_fit.h) under the names of what the user
// and the automatic selection set, and a temporary mark.
inline constexpr uint16_t kSelComponent = kFitComponent;
inline constexpr uint16_t kSelFitAuto = kFitRowA;
inline constexpr uint16_t kSelFitUser = kFitRowB;
inline constexpr uint16_t kSelFitExcluded = kFitNoRow;
inline constexpr uint16_t kSelResidualAuto = kFitTestA;
inline constexpr uint16_t kSelResidualUser = kFitTestB;
inline constexpr uint16_t kSelResidualExcluded = kFitNoTest;
inline constexpr uint16_t kSelOff = kFitExcluded;
inline constexpr uint16_t kSelWindow = kFitActive;
inline constexpr uint16_t kSelMark = 0x200;

enum BasePositionMode { kBaseSimple = 0, kBaseUseM1 = 1, kBaseCustom = 2, kBaseCustKeep = 3 };
enum FitMode { kFitBasePeak = 0, kFitAll = 1, kFit2 = 2, kFit5 = 3, kFit10 = 4, kFitCustom = 5 };
enum ClickAction { kClickMarkIsotopes = 0, kClickPeakOnOff = 1, kClickSelectFit = 2, kClickSelectResiduals = 3,
                   kClickBasePosition = 4 };

double FitModeThreshold(int fitMode);

// The pattern as the selections see it: abundances by entry, first and base nominal m/z.
struct PatternPlacement {
  const std::vector<double>* abundance = nullptr;
  int count = 0;
  int firstMz = 0;
  int baseMz = 0;
  int shift = 0;
  double Abundance(int j) const {
    return (abundance && j >= 0 && j < count && j < static_cast<int>(abundance->size())) ? (*abundance)[static_cast<size_t>(j)]
                                                                                         : 0.0;
  }
};

// Clears the bits of `mask` everywhere and selects afresh.
void AutoSelectFitPeaks(MzFlagArray& flags, uint16_t mask, const PatternPlacement& pattern, int baseMode, int fitMode);
void CycleSelectionState(MzFlagArray& flags, int position, uint16_t automatic, uint16_t user, uint16_t excluded,
                         uint16_t userMirror = 0, uint16_t excludedMirror = 0);
void ToggleFlagBits(MzFlagArray& flags, int position, uint16_t bits);
void ToggleBasePosition(MzFlagArray& flags, int position, const PatternPlacement& pattern, int fitMode);

// The values of the previous painting that the upkeep compares with.
struct SelectionHistory {
  int oldBase = kNoMzIndex, oldShift = kNoMzIndex;
  int previousFit = kNoMzIndex, previousBaseMode = kNoMzIndex, previousFitMode = kNoMzIndex;
};

// Keeps the selections in step with the placement and the options at a painting.
void MaintainFitSelections(MzFlagArray& flags, const PatternPlacement& pattern, const SelectionHistory& before,
                           bool patternChanged, bool lock, bool fit, int baseMode, int fitMode);

// The status line of a fit (fit mode, discrepancy, custom residuals, coefficients).
std::string FormatFitStatus(int fitMode, double discrepancy, double customResiduals,
                            const std::vector<double>& coefficients);

}  // namespace brenzik
