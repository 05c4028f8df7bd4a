/*
 * Converts m/z and abundance to pixel positions and back, and turns mouse drags and keys into new
 * visible windows. Data to pixels goes through a pane's `sticks` rectangle and the shared
 * `abundanceRange`, while pixels to data go through the screen pane's `box`, plus `yScale` and
 * `yOffset` in log mode. The drawing fills in all of these, so results match what the user sees
 * once the pane has been drawn. The zoom functions change just the four window limits in the
 * state, and the next drawing then fits the abundance limits to the peaks in view.
 */
#include "brenzik/spectrum_view/plot_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brenzik/document/text_utilities.h"

namespace brenzik {
namespace {

constexpr int kMinimumDrag = 6;

// Pixel results stay far inside int even for windows zoomed far beyond the data.
int ToPixel(double v) { return static_cast<int>(std::clamp(v, -1.0e7, 1.0e7)); }

std::string PrintTrimmed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return TrimTrailingZeros(text);
}

}  // namespace

// Rounds by printing and parsing back, so the result is the double nearest to the decimal text and
// two values that print alike compare equal.
double RoundMz(double value, int decimals) {
  if (decimals > 16 || value == 0) return value;
  if (decimals <= 0) return std::trunc(value + 0.5);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::strtod(text, nullptr);
}

// With 2 decimals the limit is 7 * 0.01 = 0.07.
double MinimumZoomSpan(int decimals) { return decimals <= 0 ? 2.0 : 7.0 * std::pow(0.1, decimals); }

double PixelToMz(int x, const SpectrumPlotState& s) {
  const canvas::Rect& box = s.screen().box;
  // A box of no width has no m/z under any column.
  if (s.mzLow > s.mzHigh || box.Width() <= 0) return -1;
  // With a window of 100..500 and a box 800 pixels wide starting at 50, column 250 gives 200 * 400
  // / 800 + 100 = 200.
  const double mz = RoundMz((x - box.left) * (s.mzHigh - s.mzLow) / box.Width() + s.mzLow, 6);
  return std::min(mz, kMzCeiling);
}

// The origin is the rounded m/z under the left edge of the screen box, also for the printer pane.
// A screen box without width makes PixelToMz return -1, and the plain lower limit is used instead.
int MzToX(double mz, const SpectrumPlotState& s, int pane) {
  const canvas::Rect& sticks = s.panes[static_cast<size_t>(pane)].sticks;
  const double span = s.mzHigh - s.mzLow;
  if (!(span > 0)) return sticks.left;
  double m0 = PixelToMz(s.screen().box.left, s);
  if (m0 < 0) m0 = s.mzLow;
  return sticks.left + ToPixel(std::trunc((mz - m0) * sticks.Width() / span));
}

// Takes a height above the bottom of the abundance window, already transformed in log mode, not a
// raw abundance. With a range of 1000 and sticks from row 20 to 220, a height of 250 lands on row
// 220 - 50 = 170.
int AbundanceToY(double abundance, const SpectrumPlotState& s, int pane) {
  const canvas::Rect& sticks = s.panes[static_cast<size_t>(pane)].sticks;
  const double range = s.abundanceRange > 0 ? s.abundanceRange : 1;
  return ToPixel(std::trunc(abundance / range * (sticks.top - sticks.bottom) + sticks.bottom));
}

double LogAbundance(double value, double base, bool on) {
  if (!on) return value;
  // The factor 990 against 1000 keeps a peak as small as `base` visible: with base 99 and value 99
  // the result is 10 * ln(100), about 46, instead of 0.
  return std::max(0.0, 1000 * std::log(std::max(value, 0.0) + 1) - 990 * std::log(base + 1));
}

// Undoes LogAbundance for heights it did not cut to 0. Results that are not positive, or reach
// 2e9, come back as 0.
double InverseLogAbundance(double y, double base) {
  const double v = std::exp((y + 990 * std::log(base + 1)) / 1000) - 1;
  return v > 0 && v < 2e9 ? v : 0;
}

double PixelToAbundance(const SpectrumPlotState& s, int y) {
  const canvas::Rect& box = s.screen().box;
  if (box.Height() <= 0) return 0;
  if (s.logScale) {
    const PlotPane& pane = s.screen();
    // The drawing stored row = height * yScale + yOffset, so this solves for the height first and
    // then undoes the logarithm. A zero scale would divide by zero.
    return pane.yScale != 0 ? InverseLogAbundance((y - pane.yOffset) / pane.yScale, s.logBase) : 0;
  }
  return s.abundanceHigh + (box.top - y) * (s.abundanceLow - s.abundanceHigh) / (box.top - box.bottom);
}

bool ZoomMzToPixels(SpectrumPlotState& s, int x1, int x2) {
  const canvas::Rect& box = s.screen().box;
  if (s.mzLow > s.mzHigh || box.Width() <= 0) return false;
  const double k = (s.mzHigh - s.mzLow) / box.Width();
  // Both ends are worked out before either is stored, because each needs the old lower limit.
  const double low = s.mzLow + k * (x1 - box.left), high = s.mzLow + k * (x2 - box.left);
  if (!(high > low)) return false;
  s.mzLow = RoundMz(low, 6);
  s.mzHigh = RoundMz(high, 6);
  return true;
}

bool ZoomAbundanceToPixels(SpectrumPlotState& s, int y1, int y2) {
  const canvas::Rect& box = s.screen().box;
  if (box.Height() <= 0) return false;
  const auto at = [&](int y) {
    if (s.logScale) {
      const PlotPane& pane = s.screen();
      return pane.yScale != 0 ? InverseLogAbundance((y - pane.yOffset) / pane.yScale, s.logBase) : 0.0;
    }
    // Narrowing to float first absorbs tiny errors of the double arithmetic: 749.9999999999
    // becomes 750 and is not truncated to 749.
    const float v = static_cast<float>(s.abundanceHigh - (s.abundanceHigh - s.abundanceLow) * (y - box.top) /
                                                              static_cast<double>(box.bottom - box.top));
    return std::trunc(static_cast<double>(v));
  };
  // The rows may come in either order, and a row below the zero line counts as 0.
  const double a = std::max(0.0, at(y1)), b = std::max(0.0, at(y2));
  const double low = std::min(a, b), high = std::max(a, b);
  if (low == high || (low == s.abundanceLow && high == s.abundanceHigh)) return false;
  s.abundanceLow = low;
  s.abundanceHigh = high;
  return true;
}

void UnzoomSpectrum(SpectrumPlotState& s, const UnzoomInput& in) {
  static const DocSpectrum kNone;
  const DocSpectrum& full = in.full ? *in.full : kNone;
  const DocSpectrum& loaded = in.loaded ? *in.loaded : kNone;
  s.mzLow = 0.95 * std::floor(full.lowMz) + 1;
  if (s.mzLow < 0 || s.mzLow >= kMzCeiling + 1) s.mzLow = 0;
  double high = 0;
  // The last point stands for the highest m/z of its list, which relies on the points being in
  // ascending order.
  if (!loaded.firstPoints.empty()) high = std::max(high, loaded.firstPoints.back().mz);
  if (!loaded.secondPoints.empty()) high = std::max(high, loaded.secondPoints.back().mz);
  high = std::round(high);
  // With a last point at 498.6, a nominal weight of 500 and mode 1, the end is max(499, 506) =
  // 506. It then grows to 508, and to 513 with the margin of 5, unless the precursor or parent
  // values reach further.
  high = std::max(high, static_cast<double>(in.nominalWeight + 5 + in.ionisationMode));
  s.mzHigh = std::max({high + 2, full.precursorMz, full.parentMass, full.altPrecursorMz});
  s.mzHigh += in.ionisationMode >= 6 ? in.ionisationMode : 5;
  if (s.mzHigh < s.mzLow) s.mzHigh = s.mzLow + 1;
  s.abundanceLow = 0;
  s.abundanceHigh = full.maxAbundance;
}

DragResult ApplyDragZoom(SpectrumPlotState& s, canvas::Point start, canvas::Point end, double maxAbundance) {
  const canvas::Rect& box = s.screen().box;
  int x1 = std::min(start.x, end.x), x2 = std::max(start.x, end.x);
  int y1 = std::min(start.y, end.y), y2 = std::max(start.y, end.y);
  const bool narrow = x2 - x1 < kMinimumDrag, flat = y2 - y1 < kMinimumDrag;
  // A drag that is short in one direction alone still zooms: the short side is replaced by the
  // full extent of the box below.
  if (narrow && flat) return DragResult::kClick;
  if (box.Width() <= 0) return DragResult::kRefused;
  if (narrow) {
    x1 = box.left;
    x2 = box.right - 1;
  } else if (flat) {
    y1 = box.top;
    y2 = box.bottom;
  }
  // The width is tested before anything is stored, so a refused drag leaves the state as it was.
  const double span = std::abs(x2 - x1) * (s.mzHigh - s.mzLow) / box.Width();
  if (!(span > MinimumZoomSpan(s.decimals)) || !ZoomMzToPixels(s, x1, x2)) return DragResult::kRefused;
  if (box.Height() > 0) ZoomAbundanceToPixels(s, y1, y2);
  // Only the lower edge of the rectangle counts: the drawing lowers the top to the largest
  // peak in the new window.
  s.abundanceHigh = maxAbundance;
  return DragResult::kZoomed;
}

bool ApplyWindowKey(SpectrumPlotState& s, WindowKey key, KeyState keys, double highestMz, double maxAbundance) {
  const double span = s.mzHigh - s.mzLow;
  // Each repeat moves an end by 1 % of the span: 5 repeats on a span of 400 move it by 20.
  const double e = std::max(keys.repeat, 1) * 0.01 * span;
  const double minimum = MinimumZoomSpan(s.decimals);
  bool changed = false;
  switch (key) {
    case WindowKey::kLeft:
      // With both modifiers held, Control decides for the left arrow and Space for the right one.
      if (keys.control && s.mzLow - e > 0) {
        s.mzLow -= e;
        changed = true;
      } else if (!keys.control && keys.space && span - e > minimum) {
        s.mzHigh -= e;
        changed = true;
      }
      break;
    case WindowKey::kRight:
      // The limit is tested before the step, so the last step may end somewhat beyond twice the
      // highest m/z.
      if (keys.space && s.mzHigh < 2 * highestMz) {
        s.mzHigh += e;
        changed = true;
      } else if (!keys.space && keys.control && span - e > minimum) {
        s.mzLow += e;
        changed = true;
      }
      break;
    case WindowKey::kPlus:
      if (keys.control && minimum <= span - 2 * e) {
        s.mzLow += e;
        s.mzHigh -= e;
        changed = true;
      }
      break;
    case WindowKey::kMinus:
      if (keys.control) {
        // Each end is tested alone, so the window can still grow to the right when the left end
        // has no room above 0.
        if (s.mzLow - e >= 0) s.mzLow -= e;
        if (s.mzHigh < 2 * highestMz) s.mzHigh += e;
        changed = true;
      }
      break;
  }
  if (changed) {
    s.abundanceLow = 0;
    s.abundanceHigh = maxAbundance;
  }
  return changed;
}

// Entry i of the result belongs to peaks[first + i]. For m/z 100, 100.2 and 100.9 with a threshold
// of 0.3 the result is true, true, false. Fewer than two peaks have no gap to measure, hence the
// early return.
std::vector<bool> FindClosePeaks(const std::vector<DocPeak>& peaks, size_t first, size_t last, double threshold) {
  last = std::min(last, peaks.size());
  const size_t n = last > first ? last - first : 0;
  std::vector<bool> close(n, false);
  if (n < 2) return close;
  const auto gap = [&](size_t i) { return peaks[first + i + 1].mz - peaks[first + i].mz; };  // i to i + 1
  close[0] = gap(0) <= threshold;
  close[n - 1] = gap(n - 2) <= threshold;
  for (size_t i = 1; i + 1 < n; ++i) close[i] = gap(i) <= threshold || gap(i - 1) < threshold;
  return close;
}

std::string FormatTickLabel(double value, int stepDecimals) {
  return PrintTrimmed(value, std::abs(stepDecimals) > 4 ? 5 : 4);
}

std::string FormatMzLabel(double value, int displayDecimals, int stepDecimals) {
  // An axis step finer than the display earns one more digit: 1 display decimal with stepDecimals
  // -2 prints 2.
  const int decimals = displayDecimals < std::abs(stepDecimals) ? displayDecimals + 1 : displayDecimals;
  if (decimals > 8 || decimals < 0) return {};
  if (decimals == 0) return std::to_string(static_cast<long long>(std::trunc(value)));
  return PrintTrimmed(value, decimals);
}

std::string MousePositionText(double mz, double abundance, int decimals) {
  // PixelToMz reports a column without m/z as -1, which ends up here.
  if (mz < 0) return " ";
  std::string text = PrintTrimmed(mz, std::clamp(decimals, 0, 8)) + " m/z";
  if (abundance > 0) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ", %.2f ab ", abundance / 100);
    text += tail;
  }
  return text;
}

}  // namespace brenzik
