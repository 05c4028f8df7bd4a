/*
 * Decides which m/z positions take part in an isotope pattern fit and words the result line.
 * Selections are bits in an MzFlagArray indexed by m/z - 1. Component bits mark where a pattern's
 * base peak sits, and the automatic bits are derived from them by laying the pattern over each
 * component and keeping entries above a threshold. MaintainFitSelections compares the current
 * options with the previous ones and either selects afresh or moves the existing bits; the toggle
 * functions edit single positions.
 */
#include "brenzik/calculators/fit_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brenzik {
namespace {

constexpr double kEpsilon = 1e-8;

// Lines the pattern's base entry up with `component`. With firstMz 76, baseMz 78 and component 99,
// entry 0 lands on 97 and entry 2 on 99.
void SelectAround(MzFlagArray& flags, int component, const PatternPlacement& pattern, double threshold) {
  for (int j = 0; j < pattern.count; ++j)
    if (pattern.Abundance(j) > threshold) flags.At(component + pattern.firstMz + j - pattern.baseMz) |= kSelFitAuto | kSelResidualAuto;
}

void ForEachComponent(const MzFlagArray& flags, auto&& f) {
  // The search resumes one past each hit. Callbacks here set other bits, never kSelComponent, so
  // they add no components to the walk.
  for (int c = flags.FindNext(flags.LowestWritten(), kSelComponent); c != kNoMzIndex; c = flags.FindNext(c + 1, kSelComponent)) f(c);
}

}  // namespace

// Thresholds are compared with a strict "greater than", so the small epsilon lets an abundance of
// exactly 0.02 pass in kFit2. Modes without a case of their own keep only entries of practically
// full abundance.
double FitModeThreshold(int fitMode) {
  switch (fitMode) {
    case kFitAll:
      return 0;
    case kFit2:
      return 0.02 - kEpsilon;
    case kFit5:
      return 0.05 - kEpsilon;
    case kFit10:
      return 0.1 - kEpsilon;
    default:
      return 1 - kEpsilon;
  }
}

void AutoSelectFitPeaks(MzFlagArray& flags, uint16_t mask, const PatternPlacement& pattern, int baseMode, int fitMode) {
  if (flags.Length() > 0) flags.AndRange(flags.FirstMz(), flags.LastMz(), static_cast<uint16_t>(~mask));
  // Without a pattern the masked bits stay cleared and nothing is selected.
  if (pattern.count < 1) return;
  // If the mask spares the component bit, existing components survive and the automatic bits are
  // rebuilt around them.
  if (mask & kSelComponent) {
    // Minus 1 turns an m/z into an index: base 78 with shift 0 gives 77, and kBaseUseM1 adds 76.
    const int base = pattern.baseMz + pattern.shift - 1;
    flags.At(base) |= kSelComponent;
    if (baseMode == kBaseUseM1) flags.At(base - 1) |= kSelComponent;
  }
  const double threshold = FitModeThreshold(fitMode);
  ForEachComponent(flags, [&](int c) { SelectAround(flags, c, pattern, threshold); });
}

void CycleSelectionState(MzFlagArray& flags, int position, uint16_t a, uint16_t u, uint16_t x, uint16_t userMirror,
                         uint16_t excludedMirror) {
  uint16_t w = flags.GetFlags(position);
  // An automatic position alternates between plain and excluded; any other alternates between
  // user-selected and clear. The automatic bit itself is never changed.
  if ((w & a) && !(w & x)) w = static_cast<uint16_t>((w | x) & ~u);
  else if ((w & a) && (w & x)) w = static_cast<uint16_t>(w & ~x);
  else if (w & u) w = static_cast<uint16_t>(w & ~(u | x));
  else w = static_cast<uint16_t>((w | u) & ~x);
  // The mirrors copy the resulting user and excluded states into a second pair of bits; 0 means no
  // mirror.
  if (userMirror) w = static_cast<uint16_t>((w & u) ? (w | userMirror) : (w & ~userMirror));
  if (excludedMirror) w = static_cast<uint16_t>((w & x) ? (w | excludedMirror) : (w & ~excludedMirror));
  flags.SetFlags(position, w);
}

void ToggleFlagBits(MzFlagArray& flags, int position, uint16_t bits) {
  const uint16_t w = flags.GetFlags(position);
  // If even one of `bits` is set, all are cleared; they are set together only when none was.
  flags.SetFlags(position, static_cast<uint16_t>((w & bits) ? (w & ~bits) : (w | bits)));
}

void ToggleBasePosition(MzFlagArray& flags, int position, const PatternPlacement& pattern, int fitMode) {
  const double threshold = FitModeThreshold(fitMode);
  const uint16_t w = flags.GetFlags(position);
  flags.SetFlags(position, static_cast<uint16_t>(w ^ kSelComponent));
  if (!(w & kSelComponent)) {
    SelectAround(flags, position, pattern, threshold);
    return;
  }
  // Patterns of neighbouring components can overlap, so removing one must not clear what another
  // still needs. The remaining components first mark their positions, then unmarked automatic bits
  // are dropped, and last the marks are removed.
  ForEachComponent(flags, [&](int c) {
    for (int j = 0; j < pattern.count; ++j)
      if (pattern.Abundance(j) > threshold) flags.At(c + pattern.firstMz + j - pattern.baseMz) |= kSelMark;
  });
  for (int p = flags.LowestWritten(); flags.Length() > 0 && p <= flags.HighestWritten(); ++p) {
    const uint16_t v = flags.GetFlags(p);
    if ((v & (kSelFitAuto | kSelResidualAuto)) && !(v & kSelMark))
      flags.SetFlags(p, static_cast<uint16_t>(v & ~(kSelFitAuto | kSelResidualAuto)));
  }
  if (flags.Length() > 0) flags.AndRange(flags.FirstMz(), flags.LastMz(), static_cast<uint16_t>(~kSelMark));
}

void MaintainFitSelections(MzFlagArray& flags, const PatternPlacement& pattern, const SelectionHistory& before,
                           bool patternChanged, bool lock, bool fit, int baseMode, int fitMode) {
  const int shift = pattern.shift;
  const bool hasPattern = pattern.count > 0;
  auto select = [&](uint16_t mask) { AutoSelectFitPeaks(flags, mask, pattern, baseMode, fitMode); };
  // The pattern's absolute place is unchanged: old base 78 with shift 2 and new base 79 with shift
  // 1 both give 80.
  if (lock && patternChanged && before.oldBase + before.oldShift == pattern.baseMz + shift) return;
  if (shift == before.oldShift && !lock && patternChanged) {
    select(hasPattern ? 255 : 127);
  } else if (before.previousFit != 1 && fit) {
    select(255);
  } else if (fit && before.previousFit == 1) {
    if (baseMode != before.previousBaseMode) {
      if (baseMode == kBaseSimple || baseMode == kBaseUseM1) select(255);
      else if (baseMode == kBaseCustom) select(126);
    } else if (fitMode != before.previousFitMode) {
      // Switching to the custom fit mode keeps the present selection as its starting point.
      if (fitMode != kFitCustom) select(baseMode == kBaseCustKeep ? 126 : 254);
    } else if (shift != before.oldShift && lock && !patternChanged && before.oldShift != kNoMzIndex) {
      // The bits travel in a separate array, so shifted positions cannot collide with ones not yet
      // moved. A shift from 3 to 5 offsets them by 2; kSelOff is left out of the move.
      MzFlagArray moved;
      MoveFlags(moved, flags, 127 & ~kSelOff);
      moved.Offset(shift - before.oldShift);
      MergeFlags(flags, moved);
    }
  }
}

std::string FormatFitStatus(int fitMode, double discrepancy, double customResiduals,
                            const std::vector<double>& coefficients) {
  char buffer[256];
  const int n = static_cast<int>(coefficients.size());
  if (fitMode == kFitBasePeak) {
    // The custom figure is shown only if it differs from the discrepancy by more than a tiny
    // relative amount and would not print as 0.00.
    std::snprintf(buffer, sizeof buffer, "Base peak%s fit -- discrepancy = 0.0", n >= 2 ? "s" : "");
  } else if (std::fabs(discrepancy - customResiduals) <= 0.00001 * (discrepancy + customResiduals) ||
             customResiduals < 0.00005) {
    std::snprintf(buffer, sizeof buffer, "Fit discrepancy = %.2f%%", 100 * discrepancy);
  } else {
    std::snprintf(buffer, sizeof buffer, "Fit discrepancy = %.2f%%, Custom residuals = %.2f%%", 100 * discrepancy,
                  100 * customResiduals);
  }
  std::string text = buffer;
  const double largest = n > 0 ? *std::max_element(coefficients.begin(), coefficients.end()) : 0;
  // Coefficients are shown relative to the largest, set to 100: 0.5, 0.25 and 0.01 give
  // "(100/50/2.00)". The test on `largest` avoids dividing by zero or nearly zero.
  if (n >= 2 && largest > 0.00001) {
    text += " (";
    for (int i = 0; i < n; ++i) {
      // Checked before each entry, so the text can pass 152 by one entry and the closing bracket.
      if (text.size() >= 152) break;
      const double v = 100 * coefficients[static_cast<size_t>(i)] / largest;
      const char* sep = i == 0 ? "" : "/";
      const char* format = (v >= 0.005 && v <= 3) ? "%s%.2f" : (v > 3 && v <= 30) ? "%s%.1f" : "%s%.0f";
      std::snprintf(buffer, sizeof buffer, format, sep, v);
      text += buffer;
    }
    text += ")";
  }
  return text;
}

}  // namespace brenzik
