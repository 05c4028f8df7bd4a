/*
 * Paints the isotope plot: a calculated pattern, the document's mass spectrum, and a least-squares
 * fit of the two with its residuals, as bars over an m/z axis. DrawIsotopePlot runs the painting.
 * It first settles where the pattern stands on the axis, then brings the peak selections up to
 * date and applies a pending click, then scales and fits the spectrum, and only after that lays
 * out and draws. The helpers share a Painting, which bundles the geometry with a writable
 * IsotopePlotState, so a painting also changes the state that the next one starts from. Order
 * matters: the legend lowers the top of the bars before they are placed, and the frame fills the
 * background before anything else is drawn on it.
 */
#include "brenzik/calculators/isotope_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brenzik/chem/isotope_fit.h"
#include "brenzik/document/doc_spectrum.h"

namespace brenzik {
namespace {

using canvas::Point;
using canvas::Rect;

// Adding just under one half and truncating sends exact halves down, so 2.5 gives 2 and 2.6 gives
// 3. Truncation goes towards zero, so the result is a true rounding for non-negative values;
// PlaceBars rounds the magnitude of a residual and puts the sign back afterwards.
int Round(double x) { return static_cast<int>(x + 0.49999); }

std::string Whole(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}

// One vertical line of the plot, a base marker above it, or both. x is the pixel column and may
// move off the column of its position when several bars share that position. In marker, 0 is none,
// 1 a filled arrow and 2 an outlined one.
struct Bar {
  int x = 0;
  int top = 0;  // 0: marker only
  int position = 0;
  IsotopePlotColour kind = kColourPattern;  // the colour it is drawn in
  int marker = 0;
  bool hidden = false;
};

// One legend entry with a sample line per colour. Text and colours are filled in first;
// LayOutLegend then measures the width and assigns x and y.
struct Legend {
  std::string text;
  std::vector<canvas::Color> colours;
  int x = 0, y = 0, width = 0;
};

// Precision falls as the factor grows: 0.25 gives " x 0.250", 2.5 gives " x 2.5" and 250 gives " x
// 250".
std::string ResidualFactorText(double factor) {
  char b[32];
  if (factor >= 100) std::snprintf(b, sizeof b, " x %.f", factor);
  else if (factor < 1) std::snprintf(b, sizeof b, " x %.3f", factor);
  else {
    std::snprintf(b, sizeof b, " x %.2f", factor);
    // The decimal point stops the zero stripping before it reaches the whole part: 10.00 becomes
    // "10." and then "10", not "1".
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  return b;
}

// Builds a downward arrow row by row inside the two text lines reserved above the bars: a shaft as
// wide as a bar, then a head that narrows to the tip.
void DrawMarker(canvas::Canvas& c, int column, int top, int J, int descent, int barWidth, int marker, canvas::Color colour) {
  const int bandTop = top - 2 * J + 1, bandBottom = top - J - descent;
  // The head height g is always even. With J = 16 and descent = 3 it is 2 * (14 / 3 / 2) + 2 = 6,
  // and its half widths going down are 3, 3, 2, 2, 1, 1.
  const int g = 2 * ((J - descent + 1) / 3 / 2) + 2;
  c.SetPen({colour, 1});
  for (int row = bandTop; row <= bandBottom; ++row) {
    int left = column - barWidth / 2, right = left + barWidth - 1;
    const int intoHead = row - (bandBottom - g + 1);
    if (intoHead >= 0) {
      const int half = std::max(0, g / 2 - intoHead / 2);
      left = column - half;
      right = column + half;
    }
    // Marker 1 fills each row. Other markers get full rows at the top of the shaft and at the
    // start of the head, and elsewhere just the two edge pixels, which leaves an outline.
    if (marker == 1 || row == bandTop || intoHead == 0) {
      c.DrawLine({left, row}, {right + 1, row});
    } else {
      c.DrawLine({left, row}, {left + 1, row});
      c.DrawLine({right, row}, {right + 1, row});
    }
  }
}

}  // namespace

// The colours are looked up by IsotopePlotColour value, so the order of this list must follow that
// enumeration. The object is built once and shared by reference.
const IsotopePlotColours& DefaultIsotopePlotColours() {
  using canvas::Rgb;
  static const IsotopePlotColours colours = {0,
                                             Rgb(0, 0, 255),
                                             Rgb(255, 0, 0),
                                             Rgb(0, 0, 0),
                                             Rgb(0, 0, 0),
                                             Rgb(0, 0, 0),
                                             Rgb(0, 0, 0),
                                             Rgb(128, 128, 128),
                                             Rgb(192, 192, 192),
                                             Rgb(128, 0, 0),
                                             Rgb(0, 255, 255),
                                             Rgb(0, 255, 0)};
  return colours;
}

// Compresses an abundance logarithmically to 16 bits, so that changes in small peaks still alter
// the code. An abundance of 1 gives 65000, and zero or less gives 0. DrawIsotopePlot compares
// these codes to tell whether the pattern has changed.
uint16_t FingerprintCode(double a) {
  if (a <= 0) return 0;
  const double e = kAbundanceThreshold;
  return static_cast<uint16_t>(std::floor(65000 * std::log(a / e + 1) / std::log(1 / e + 1)));
}

// Updates firstMz, endMz (one past the last entry) and baseMz, and returns the new shift, which
// the caller stores. The pattern's entry j then stands at m/z firstMz + shift + j. A baseMz of
// zero or below means that the shift, not the pattern, holds the place on the axis.
int PlacePatternOnAxis(IsotopePlotState& st, const std::vector<double>& abundance, int n, double engineFirstMz,
                       int& baseEntry) {
  const int s = st.shift;
  const int oldBase = st.baseMz;
  baseEntry = 0;
  if (n < 1) {
    if (st.firstMz == kNoMzIndex) st.firstMz = 0;
    if (st.endMz == kNoMzIndex) st.endMz = 0;
    // Without a pattern the base position moves into the shift, and the window becomes relative to
    // it. With base 78, shift 0 and window 76 to 82, the result is base 0, window -2 to 4 and
    // shift 78, which covers the same stretch of the axis.
    if (st.ms && oldBase >= 1) {
      st.baseMz = 0;
      st.firstMz -= oldBase;
      st.endMz -= oldBase;
      return oldBase + s;
    }
    return s;
  }
  st.firstMz = static_cast<int>(std::floor(engineFirstMz + 0.4999999));
  st.endMz = st.firstMz + n;
  double best = -1;
  // The strict comparison makes the first of several equally abundant entries the base peak.
  for (int j = 0; j < n && j < static_cast<int>(abundance.size()); ++j)
    if (abundance[static_cast<size_t>(j)] > best) {
      best = abundance[static_cast<size_t>(j)];
      baseEntry = j;
    }
  st.baseMz = st.firstMz + baseEntry;
  const bool wasAbsolute = oldBase != kNoMzIndex && oldBase <= 0;
  const int d = oldBase == kNoMzIndex ? 0 : std::abs(oldBase);
  // Under the lock the base peak keeps its place on the axis even when the pattern changes. If the
  // base goes from 78 to 80 at shift 0, the new shift is 0 - 80 + 78 = -2, and 80 - 2 is 78 again.
  if (st.lock && (wasAbsolute || (d != 0 && st.baseMz != oldBase))) return s - st.baseMz + d;
  // Without the lock, a pattern that follows a position held by the shift returns to its own m/z
  // values.
  if (!st.lock && wasAbsolute) return 0;
  return s;
}

// Turns a requested position (lockedMz) into a shift, or chooses a window when there is neither a
// pattern nor a known place. Must run before PlacePatternOnAxis, which reads the shift and baseMz
// set here.
void PositionBeforeDrawing(IsotopePlotState& st, int n, const std::vector<DocPeak>* peaks) {
  if (!st.ms) return;
  const bool knownBase = st.baseMz != kNoMzIndex;
  if (n >= 1) {
    if (st.lockedMz > 0) {
      // The base peak stands at |baseMz| + shift, so this puts it on lockedMz. When the base is
      // still unknown, the shift takes the whole value and baseMz becomes 0, which
      // PlacePatternOnAxis reads as a place held by the shift.
      if (knownBase) st.shift = static_cast<int>(st.lockedMz) - std::abs(st.baseMz);
      else {
        st.shift = static_cast<int>(st.lockedMz);
        st.baseMz = 0;
      }
      // The request is used up here, so later paintings do not apply it again.
      st.lockedMz = kNoMzIndex;
    }
    return;
  }
  if (st.lockedMz > 0 || knownBase) {
    const int width = (st.endMz == kNoMzIndex ? 0 : st.endMz) - (st.firstMz == kNoMzIndex ? 0 : st.firstMz);
    // Widens a very narrow window to ten positions. Margins of 2 and 2 with width 1 lack 5, so
    // they become 4 and 5; the odd position goes to the right.
    if (width < 3 && st.leftMargin + st.rightMargin + width < 10) {
      const int missing = 10 - (st.leftMargin + st.rightMargin + width);
      st.leftMargin += missing / 2;
      st.rightMargin += missing - missing / 2;
    }
    if (st.lockedMz > 0) {
      if (knownBase) {
        st.shift = static_cast<int>(st.lockedMz) - std::abs(st.baseMz);
      } else {
        st.shift = static_cast<int>(st.lockedMz);
        st.baseMz = 0;
      }
      st.lockedMz = kNoMzIndex;
    }
    return;
  }
  // With nothing to go by, the window is centred on the spectrum's tallest peak, or on m/z 5 when
  // no peak has a positive abundance.
  double mz = 5, best = 0;
  if (peaks)
    for (const DocPeak& p : *peaks)
      if (p.abundance > best) {
        best = p.abundance;
        mz = p.mz;
      }
  st.shift = static_cast<int>(std::floor(mz + 0.5));
  st.leftMargin = st.rightMargin = 5;
  st.baseMz = 0;
}

namespace {

// What the parts of one painting share: the plot's geometry and the pattern's place on it.
struct Painting {
  canvas::Canvas& c;
  const Rect& plot;
  // Being a reference, the state stays writable through a const Painting; that is how helpers
  // taking a const Painting record flags, the automatic factor and selections.
  IsotopePlotState& st;
  const IsotopePlotInput& in;
  const IsotopePlotColours& col;
  const std::vector<double>& abundance;
  int n = 0;          // entries of the pattern
  int L = 0;          // left margin, in plot positions
  int s = 0;          // shift of the pattern
  int baseEntry = 0;  // the pattern's most abundant entry
  canvas::FontMetrics fm;
  int J = 0;          // height of a text line
  int K = 0;          // the m/z axis
  int P = 0;          // plot positions
  int x0 = 0, rightEdge = 0;
  int X = 1;          // pixels per plot position
  int barWidth = 1;
  // LayOutLegend changes this during the painting. The click and the test for present kinds use
  // the full height, the bars and axes the reduced one.
  int top = 0;        // top of the bars, below the legend once it is placed
  int index0 = 0;     // m/z - 1 of plot position 0

  // Position 0 lies one step right of the y axis, so its bars do not cover the axis.
  int Column(int p) const { return x0 + (p + 1) * X; }
  // The lowest row of the bars, just above the axis line.
  int Bottom() const { return K - 1; }
  bool RowSelected(int j) const {
    // An entry without a table row, or with a row beyond the selection list, counts as not
    // selected.
    const int row = in.table ? FindIsotopeRow(*in.table, j) : -1;
    return row >= 0 && row < static_cast<int>(in.selectedRows.size()) && in.selectedRows[static_cast<size_t>(row)];
  }
};

// The fit of the spectrum with copies of the pattern, when one was made.
struct PlotFit {
  // Meaningful only while components is above 0; Fitted and Residual return 0 otherwise, and also
  // past the end of the fit's vectors.
  IsotopeFitResult fit;
  int components = 0;
  // Where a residual of zero difference is drawn, as a fraction of the bar height. PlaceBars draws
  // residuals only when it is positive.
  double residualBaseline = -1;
  double Fitted(int p) const {
    return components && p < static_cast<int>(fit.fitted.size()) ? fit.fitted[static_cast<size_t>(p)] : 0.0;
  }
  double Residual(int p) const {
    return components && p < static_cast<int>(fit.residual.size()) ? fit.residual[static_cast<size_t>(p)] : 0.0;
  }
};

struct PlacedBars {
  std::vector<Bar> bars;
  std::vector<int> tallest;  // per plot position, the height of its tallest bar
  int t = 0;                 // the residuals' baseline above the axis (0: none drawn)
};

// Carries out a click according to the click action: either the table selection is reported
// through out, or the flags at the clicked m/z are changed. Runs after the selections have been
// maintained and before the fit, so the fit in the same painting already sees the change.
void CarryOutClick(const Painting& g, const PatternPlacement& pattern, IsotopePlotOutcome& out) {
  IsotopePlotState& st = g.st;
  const IsotopePlotInput& in = g.in;
  // The click is stored relative to the plot's corner, whereas the geometry is in canvas
  // coordinates.
  const int cx = st.click.x + g.plot.left, cy = st.click.y + g.plot.top;
  if (cx >= g.x0 && cx < g.rightEdge && cy >= g.top && cy < g.K) {
    // Inverts Column to find the nearest position. With X = 10, a click 24 pixels right of the
    // axis gives 1.4 + 0.499999, hence position 1, whose column is at 20. Clicks left of the first
    // column also yield 0.
    const int p = static_cast<int>(static_cast<double>(cx - g.x0 - g.X) / g.X + 0.499999);
    const int k = g.index0 + p;
    if (g.n > 0 && st.clickAction == kClickMarkIsotopes) {
      const int j = p - g.L;
      if (j >= 0 && j < g.n) {
        out.highlighted = j;
        // Entries exist only when there is a table, so n > 0 makes this dereference valid.
        const int row = FindIsotopeRow(*in.table, j);
        if (row >= 0) {
          out.newCaretRow = row;
          if (st.clickCtrl && !st.clickShift) {
            // selectRows is the whole new selection, not a list of changes. The test flips the
            // clicked row and keeps the rest: with rows 1 and 3 selected, a click on 2 gives 1, 2,
            // 3 and a click on 3 gives 1.
            for (int r = 0; r < static_cast<int>(in.selectedRows.size()); ++r)
              if (in.selectedRows[static_cast<size_t>(r)] != (r == row)) out.selectRows.push_back(r);
          } else if (st.clickShift && in.caretRow >= 0) {
            // Extends from the caret to the clicked row with both ends included, in either
            // direction: caret 5 and row 2 give 2 to 5.
            for (int r = std::min(row, in.caretRow); r <= std::max(row, in.caretRow); ++r) out.selectRows.push_back(r);
          } else {
            out.selectRows.push_back(row);
          }
        }
      }
    } else if (g.P > 0 && st.ms) {
      // The flags are indexed by k, which is m/z - 1. Residual selection needs the fit to be on,
      // and base positions can be toggled only in the two custom base modes.
      if (st.clickAction == kClickSelectFit) CycleSelectionState(st.selection, k, kSelFitAuto, kSelFitUser, kSelFitExcluded, kSelResidualUser, kSelResidualExcluded);
      else if (st.clickAction == kClickSelectResiduals && st.fit) CycleSelectionState(st.selection, k, kSelResidualAuto, kSelResidualUser, kSelResidualExcluded);
      else if (st.clickAction == kClickPeakOnOff) ToggleFlagBits(st.selection, k, kSelOff);
      else if (st.clickAction == kClickBasePosition && (st.baseMode == kBaseCustom || st.baseMode == kBaseCustKeep))
        ToggleBasePosition(st.selection, k, pattern, st.fitMode);
    }
  }
  // Clears the click even when it missed the bars, so that the next painting does not repeat it.
  st.click = {-1, -1};
}

// The spectrum by plot position, scaled to its tallest peak that is not switched off;
// `spectrumEmpty` when no such peak stands in the window.
std::vector<double> SpectrumProfile(const Painting& g, bool& spectrumEmpty) {
  const IsotopePlotState& st = g.st;
  const int P = g.P, index0 = g.index0;
  std::vector<double> obs(static_cast<size_t>(P + 1), 0.0);
  spectrumEmpty = true;
  if (!st.ms) return obs;
  if (g.in.peaks)
    for (const DocPeak& peak : *g.in.peaks) {
      // Peaks are rounded to whole m/z and indexed from m/z 1: 78.1 gives i = 77, which is
      // position 7 when index0 is 70.
      const int i = static_cast<int>(std::floor(peak.mz + 0.5)) - 1;
      const int p = i - index0;
      // Of several peaks that round to the same m/z, the tallest counts; they are not added up.
      if (p >= 0 && p < P && i >= 0 && i <= 4000) obs[static_cast<size_t>(p)] = std::max(obs[static_cast<size_t>(p)], peak.abundance);
    }
  double scale = 0;
  for (int p = 0; p < P; ++p) {
    const int k = index0 + p;
    if (k >= 0 && k <= 3999 && !(st.selection.GetFlags(k) & kSelOff)) scale = std::max(scale, obs[static_cast<size_t>(p)]);
  }
  spectrumEmpty = !(scale > 0);
  // Avoids dividing by zero; the heights left are then zero or belong to switched-off peaks.
  if (spectrumEmpty) scale = 1;
  for (int p = 0; p < P; ++p) {
    const int k = index0 + p;
    // A switched-off peak may be taller than the one that set the scale and is cut at full height:
    // with 50 switched on and 200 switched off, the latter becomes 1 instead of 4.
    obs[static_cast<size_t>(p)] = (k < 0 || k > 4000) ? 0 : std::min(1.0, obs[static_cast<size_t>(p)] / scale);
  }
  return obs;
}

// With MS on and no spectrum to draw, why: no spectrum at all, none of its peaks in the
// plot's m/z window, or every one there switched off. Empty when there is one to draw.
std::string WhyNoSpectrum(const Painting& g, bool spectrumEmpty) {
  if (!g.st.ms || !spectrumEmpty) return {};
  bool any = false, inWindow = false;
  if (g.in.peaks)
    for (const DocPeak& peak : *g.in.peaks) {
      // Peaks without a positive abundance do not count as a spectrum, in line with the scale test
      // in SpectrumProfile.
      if (!(peak.abundance > 0)) continue;
      any = true;
      // The rounding must match SpectrumProfile, or the reason given could contradict the plot.
      const int p = static_cast<int>(std::floor(peak.mz + 0.5)) - 1 - g.index0;
      inWindow = inWindow || (p >= 0 && p < g.P);
    }
  if (!any)
    return "No mass spectrum to show: Brenzik has none open. Open one, or send the compound to Brenzik from Tolvan.";
  const std::string window = "m/z " + Whole(g.index0 + 1) + " to " + Whole(g.index0 + g.P);
  if (!inWindow) return "The mass spectrum has no peak at " + window + ".";
  return "Every peak of the mass spectrum at " + window + " is switched off.";
}

// `text` over the bars, in lines no wider than the plot on a framed patch of the background,
// from the y axis, centred between the legend and the m/z axis.
void DrawPlotNote(const Painting& g, const std::string& text) {
  canvas::Canvas& c = g.c;
  const int pad = g.fm.averageWidth;
  const int left = g.x0 + g.fm.height, width = std::max(1, g.rightEdge - left - 2 * pad);
  std::vector<std::string> lines(1);
  int widest = 0;
  for (size_t at = 0; at < text.size();) {
    // For the last word find returns npos, which min turns into the text length; the step past it
    // then ends the loop.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    const std::string longer = lines.back().empty() ? word : lines.back() + " " + word;
    // The test for an empty line keeps a word wider than the plot on the current line instead of
    // leaving a blank line before it.
    if (!lines.back().empty() && c.TextExtent(longer).width > width) lines.push_back(word);
    else lines.back() = longer;
    widest = std::max(widest, c.TextExtent(lines.back()).width);
    at = end + 1;
  }
  const int line = g.fm.height, height = static_cast<int>(lines.size()) * line;
  int y = (g.top + g.K) / 2 - height / 2;
  c.SetBrush({g.col[kColourBackground]});
  c.SetPen({g.col[kColourFrame], 1});
  c.DrawRectangle({left, y - pad / 2, left + widest + 2 * pad, y + height + pad / 2});
  c.SetTextColor(g.col[kColourText]);
  for (const std::string& l : lines) {
    c.DrawText(left + pad, y, l);
    y += line;
  }
}

// The least-squares fit of the spectrum (`obs` then holds the spectrum as the fit took it).
PlotFit FitSpectrum(const Painting& g, std::vector<double>& obs, bool spectrumEmpty) {
  IsotopePlotState& st = g.st;
  PlotFit out;
  // Without a fit the default result is returned, and its components of 0 switches off fitted
  // peaks, fit bars and residuals further on.
  if (!(st.fit && st.ms && !spectrumEmpty && g.n > 0)) return out;
  // Requires the abundance list to hold at least n entries, as do the loops that index it by
  // entry.
  std::vector<double> pat(g.abundance.begin(), g.abundance.begin() + g.n);
  // The fit works on a copy, which is written back only on success, so a failed fit leaves obs as
  // it was for drawing.
  std::vector<double> spectrum(obs.begin(), obs.begin() + g.P);
  const int result = FitIsotopePatternLsq(st.selection, pat, kAbundanceThreshold, FitPlacement{g.s - 1, st.firstMz, st.baseMz, g.L},
                                          spectrum, st.manualFactor, st.useManualFactor ? 1 : 0, out.fit);
  if (result == 0 && out.fit.componentCount > 0) {
    out.components = out.fit.componentCount;
    out.residualBaseline = out.fit.residualCentre;
    std::copy(spectrum.begin(), spectrum.end(), obs.begin());
    // A manual factor leaves the last automatic one untouched.
    if (!st.useManualFactor) st.automaticFactor = out.fit.residualScale;
  }
  return out;
}

// The kinds of bars (kShow* bits) that have something to draw.
uint16_t PresentKinds(const Painting& g, const std::vector<double>& obs, bool spectrumEmpty, const PlotFit& fit) {
  const IsotopePlotState& st = g.st;
  // The least fraction that still gives a bar one pixel high after Round. At a height of 200 it is
  // about 0.0025, so smaller values count as absent. The height is the one before the legend takes
  // its share.
  const double theta = 0.50001 / std::max(1, g.K - g.top);
  uint16_t presence = 0;
  for (int j = 0; j < g.n; ++j)
    if (g.abundance[static_cast<size_t>(j)] > theta) presence |= g.RowSelected(j) ? kShowSelectedPattern : kShowUnselectedPattern;
  for (int p = 0; p < g.P; ++p) {
    const uint16_t f = st.selection.GetFlags(g.index0 + p);
    if (!(f & kSelWindow)) continue;
    const double o = obs[static_cast<size_t>(p)];
    const bool fittable = (f & (kSelFitAuto | kSelFitUser)) && !(f & kSelFitExcluded);
    // A switched-off peak counts whatever its height, and this test comes first, so it is not also
    // counted as fitted or plain.
    if ((f & kSelOff) && !spectrumEmpty) presence |= kShowOff;
    else if (fittable && fit.components > 0 && st.fit && !spectrumEmpty && o > theta) presence |= kShowFitted;
    else if (!spectrumEmpty && o > theta) presence |= kShowPlain;
    if (fittable && st.fit && !spectrumEmpty && fit.Fitted(p) > theta) presence |= kShowFit;
    if ((f & (kSelResidualAuto | kSelResidualUser)) && !(f & kSelResidualExcluded) && st.fit && !spectrumEmpty &&
        fit.residualBaseline != 0 && fit.Residual(p) > theta)
      presence |= kShowResiduals;
  }
  return presence;
}

// The kinds the display options ask for in this state of the calculator.
uint16_t RequestedKinds(const Painting& g, uint16_t presence, int components) {
  const IsotopePlotState& st = g.st;
  const int n = g.n;
  const bool presentOnly = st.displayFlags & kLegendPresentOnly;
  // The legend option restricts a group to the kinds that are present; otherwise the whole group
  // is requested.
  auto group = [&](uint16_t bits) { return static_cast<uint16_t>(presentOnly ? (bits & presence) : bits); };
  // The bits are those of kShow*: 0x60 for the pattern, 0x7 for the spectrum's peaks, 0x8 for the
  // fit and 0x10 for the residuals.
  const uint16_t gPattern = group(0x60), gSpectrum = group(0x7), gFit = group(0x8), gRes = group(0x10);
  uint16_t requested = 0;
  // The user's choice of single kinds takes effect only in the last case, with a pattern and a
  // successful fit; before that the available groups are requested as a whole.
  if (n >= 1 && !st.ms) requested = gPattern;
  else if (n == 0 && st.ms) requested = gSpectrum;
  else if (n > 0 && st.ms && components == 0) requested = gPattern | gSpectrum;
  else if (n > 0 && st.ms && (st.displayFlags & kAtMostTwoPeaks)) requested = gFit | gSpectrum;
  else if (n > 0 && st.ms) requested = st.displayFlags & (gPattern | gSpectrum | gFit | gRes);
  return requested;
}

// The legend's entries placed in rows above the bars, the widest first; the bars then start
// below it. A legend that leaves no room for the bars is dropped (kLegendDoesNotFit).
std::vector<Legend> LayOutLegend(Painting& g, uint16_t legendKinds, int& legendHeight) {
  canvas::Canvas& c = g.c;
  const IsotopePlotColours& col = g.col;
  std::vector<Legend> legend;
  legendHeight = 0;
  canvas::CanvasStateSaver legendFont(c);
  c.SetFont(g.in.legendFont);
  if (legendKinds & 0x60) {
    Legend e{"Isotope pattern", {}};
    if (legendKinds & 0x20) e.colours.push_back(col[kColourPattern]);
    if (legendKinds & 0x40) e.colours.push_back(col[kColourSelectedPattern]);
    legend.push_back(e);
  }
  if (legendKinds & 0x7) {
    Legend e{"MS peaks:", {}};
    // The separator turns from a space into a slash after the first part, giving for example "MS
    // peaks: On/Off/Fitted".
    const char* sep = " ";
    const std::pair<uint16_t, std::pair<const char*, IsotopePlotColour>> parts[] = {
        {0x4, {"On", kColourMsPeak}}, {0x1, {"Off", kColourPeakOff}}, {0x2, {"Fitted", kColourPeakFitted}}};
    for (const auto& [bit, part] : parts)
      if (legendKinds & bit) {
        e.text += std::string(sep) + part.first;
        e.colours.push_back(col[part.second]);
        sep = "/";
      }
    legend.push_back(e);
  }
  if (legendKinds & 0x8) legend.push_back({"Fit", {col[kColourFit]}});
  if (legendKinds & 0x10) {
    std::string text = "Residuals";
    if (g.st.automaticFactor > 0) text += ResidualFactorText(g.st.automaticFactor);
    legend.push_back({text, {col[kColourResidual]}});
  }
  const canvas::Size sample = c.TextExtent("MMMMM");
  const int h = sample.height;
  // The extra width is the space for the colour samples to the left of the text.
  for (auto& e : legend) e.width = c.TextExtent(e.text).width + sample.width;
  std::stable_sort(legend.begin(), legend.end(), [](const Legend& a, const Legend& b) { return a.width > b.width; });
  int row = 0, x = 0;
  for (size_t i = 0; i < legend.size(); ++i) {
    // The test x > 0 keeps an entry wider than the plot on its own row without an empty row before
    // it. Widths 120, 90 and 80 in a plot of 250 put the first two in one row and the third in the
    // next.
    if (x > 0 && x + legend[i].width > g.plot.Width()) {
      ++row;
      x = 0;
    }
    legend[i].x = g.plot.left + x;
    legend[i].y = g.plot.top + row * h + h / 4;
    x += legend[i].width;
  }
  if (!legend.empty()) {
    legendHeight = (row + 1) * h + h / 2;
    // Lowering g.top here shrinks the bar area for everything placed later, which is why this
    // helper takes a Painting it can change.
    if (g.top + legendHeight < g.K) {
      g.top += legendHeight;
    } else {
      legend.clear();
      legendHeight = 0;
      g.st.displayFlags |= kLegendDoesNotFit;
    }
  }
  return legend;
}

// Every bar and base-peak marker of the plot at its place: the pattern, the spectrum, the
// fit and the residuals, of the kinds `shown`.
PlacedBars PlaceBars(const Painting& g, const std::vector<double>& obs, bool spectrumEmpty, const PlotFit& fit,
                     uint16_t shown) {
  IsotopePlotState& st = g.st;
  const int n = g.n, L = g.L, s = g.s, P = g.P, barWidth = g.barWidth, top = g.top;
  const int components = fit.components;
  const double residualBaseline = fit.residualBaseline;
  // A full-scale value reaches one row above top: with K = 300 and top = 100, B is 299 and H is
  // 200, giving 99. The max calls below hold the spectrum and fit bars at 100.
  const int B = g.Bottom(), H = g.K - top;
  PlacedBars placed;
  std::vector<Bar>& bars = placed.bars;
  placed.tallest.assign(static_cast<size_t>(P), 0);
  int t = residualBaseline > 0 ? Round(residualBaseline * H) : 0;
  bool anyResidual = false;
  for (int p = 0; p < P; ++p) {
    const size_t first = bars.size();
    const int j = p - L;
    const int k = g.index0 + p;
    if (j >= 0 && j < n) {
      const bool sel = g.RowSelected(j);
      const int A = B - Round(H * g.abundance[static_cast<size_t>(j)]);
      // The base peak's marker is kept even when the pattern's bars are not shown.
      Bar b{g.Column(p), 0, p, sel ? kColourSelectedPattern : kColourPattern, j == g.baseEntry ? 1 : 0};
      if (A < B && (shown & 0x60)) {
        b.top = A;
        st.displayFlags |= kDrewPattern | kDrewFittable;
      }
      if (b.top || b.marker) bars.push_back(b);
    }
    if (st.ms && !spectrumEmpty) {
      const uint16_t f = st.selection.GetFlags(k);
      const IsotopePlotColour kind = (f & kSelOff) ? kColourPeakOff
                                     : (components && (f & (kSelFitAuto | kSelFitUser)) && !(f & kSelFitExcluded)) ? kColourPeakFitted
                                                                                                                  : kColourMsPeak;
      const int D = std::max(top, B - Round(H * obs[static_cast<size_t>(p)]));
      int marker = 0;
      // Outlined arrows mark the positions of the fitted components; without a pattern, a filled
      // arrow marks the m/z held by the shift, k + 1 being the m/z.
      if (components && (f & kSelComponent) && (f & kSelWindow)) marker = 2;
      if (n == 0 && k + 1 == s) marker = 1;
      Bar b{g.Column(p), 0, p, kind, marker};
      if (D < B && (shown & 0x7)) {
        b.top = D;
        st.displayFlags |= kDrewMs | kDrewFittable;
      }
      if (b.top || b.marker) bars.push_back(b);
    } else if (st.ms && n == 0 && k + 1 == s) {
      bars.push_back({g.Column(p), 0, p, kColourMsPeak, 1});
    }
    if (components) {
      const double f = fit.Fitted(p);
      if (f != 0) {
        const int F = std::max(top, B - Round(H * f));
        if (F != B && (shown & 0x8)) {
          bars.push_back({g.Column(p), F, p, kColourFit, 0});
          st.displayFlags |= kDrewFittable;
        }
      }
      const double r = fit.Residual(p);
      if (r != 0 && residualBaseline > 0) {
        // Residuals are drawn as deviations from the baseline. With H = 200 and a baseline of 0.5,
        // t is 100; a residual of 0.6 rises 20 pixels above it and one of 0.4 hangs 20 below.
        const double v = H * (r - residualBaseline);
        const int delta = (v < 0 ? -1 : 1) * Round(std::fabs(v));
        if (t + delta != 0 && (shown & 0x10)) {
          bars.push_back({g.Column(p), B - delta - t, p, kColourResidual, 0});
          st.displayFlags |= kDrewFittable;
          anyResidual = true;
        }
      }
    }
    int smallest = B;
    // A residual that hangs below its baseline still occupies the plot up to that baseline, so the
    // higher of the two counts for the labels.
    for (size_t i = first; i < bars.size(); ++i)
      if (bars[i].top) smallest = std::min(smallest, bars[i].kind == kColourResidual ? std::min(bars[i].top, B - t) : bars[i].top);
    placed.tallest[static_cast<size_t>(p)] = B - smallest;
    // Several bars at one position stand side by side, centred on the column.
    std::vector<size_t> withTop, markersOnly;
    for (size_t i = first; i < bars.size(); ++i) (bars[i].top ? withTop : markersOnly).push_back(i);
    if (withTop.size() > 1 || (!withTop.empty() && !markersOnly.empty())) {
      const int count = static_cast<int>(withTop.size());
      // Neighbouring centres lie two bar widths apart, leaving a gap of one bar width. Three bars
      // of width 2 get the offsets -4, 0 and 4.
      for (int i = 0; i < count; ++i) bars[withTop[static_cast<size_t>(i)]].x = g.Column(p) + (2 * i - count + 1) * barWidth;
      size_t free = 0;
      // A marker without a bar moves over the next bar that has no marker of its own, and is
      // hidden when there is none, so that arrows do not overlap.
      for (size_t m : markersOnly) {
        while (free < withTop.size() && bars[withTop[free]].marker) ++free;
        if (free < withTop.size()) bars[m].x = bars[withTop[free++]].x;
        else bars[m].hidden = true;
      }
    }
  }
  placed.t = anyResidual ? t : 0;
  return placed;
}

// The frame, the line under the legend, and the note when the options leave no peak to show.
void DrawFrame(const Painting& g, int legendHeight, int components) {
  canvas::Canvas& c = g.c;
  const IsotopePlotState& st = g.st;
  c.SetBrush({g.col[kColourBackground]});
  c.SetPen({g.col[kColourFrame], 1});
  // Fills the plot with the background, so it must come before the legend, axes and bars.
  c.DrawRectangle(g.plot);
  if (legendHeight) c.DrawLine({g.plot.left, g.plot.top + legendHeight}, {g.plot.right, g.plot.top + legendHeight});
  // 0x6F covers the kind bits other than the residuals. The note appears when a fit exists but the
  // options have turned these off and residuals do not stand in for them.
  if (st.ms && st.fit && components > 0 && !(st.displayFlags & kAtMostTwoPeaks) && !(st.displayFlags & 0x6F) &&
      (st.fitMode == 0 || !(st.displayFlags & kShowResiduals))) {
    c.SetTextColor(canvas::kWhite);
    c.DrawText(g.x0 + g.fm.height, (g.top + g.K) / 2, "No peak is allowed to be displayed", canvas::HAlign::kLeft, canvas::VAlign::kCenter);
    c.SetTextColor(g.col[kColourText]);
  }
}

// Each entry's colour samples, one short line per colour, and its text.
void DrawLegendEntries(const Painting& g, const std::vector<Legend>& legend) {
  canvas::Canvas& c = g.c;
  canvas::CanvasStateSaver legendFont(c);
  // Must be the font LayOutLegend measured with, or the texts would not fit the widths reserved
  // for them.
  c.SetFont(g.in.legendFont);
  const canvas::Size sample = c.TextExtent("MMMMM");
  const int h = sample.height;
  const int barWidth = g.barWidth;
  for (const Legend& e : legend) {
    const int count = static_cast<int>(e.colours.size());
    for (int i = 0; i < count; ++i) {
      // Spreads the samples over the text height: at h = 18 one line lies at 9, two at 6 and 12,
      // three at 3, 9 and 15.
      const int y = count == 1 ? e.y + h / 2 : count == 2 ? e.y + h / 3 * (i + 1) : e.y + h / 6 + i * h / 3;
      c.SetPen({e.colours[static_cast<size_t>(i)], barWidth});
      c.DrawLine({e.x + h + barWidth / 2, y}, {e.x + sample.width - h / 2 - barWidth / 2, y});
    }
    c.DrawText(e.x + sample.width, e.y, e.text);
  }
}

void DrawAxes(const Painting& g) {
  canvas::Canvas& c = g.c;
  const int x0 = g.x0, K = g.K, top = g.top;
  c.SetPen({g.col[kColourAxes], g.barWidth});
  c.DrawLine({x0, top}, {x0, K});
  c.DrawLine({x0, K}, {g.n == 0 ? g.rightEdge : x0 + (g.P + 1) * g.X, K});
  // Ticks at full height and at three quarters, half and one quarter of it, to within integer
  // division.
  for (int i = 0; i < 4; ++i) c.DrawLine({x0, top + i * ((K - top) / 4)}, {x0 - 3, top + i * ((K - top) / 4)});
}

// Labels of the pattern's peaks: the taller of two overlapping labels stays.
void DrawPatternLabels(const Painting& g, const std::vector<int>& tallest) {
  canvas::Canvas& c = g.c;
  const int B = g.Bottom(), P = g.P;
  struct Label {
    Rect box;
    int height;
    int j;
  };
  std::vector<Label> labels;
  for (int j = 0; j < g.n; ++j) {
    const int p = j + g.L;
    if (p >= P || tallest[static_cast<size_t>(p)] <= 0) continue;
    // The label gives the pattern's own m/z without the shift, while the axis below shows the
    // shifted position.
    const std::string text = Whole(g.st.firstMz + j);
    const int w = c.TextExtent(text).width;
    const int h = tallest[static_cast<size_t>(p)];
    Rect box{g.Column(p) - w / 2, B - h - g.J, g.Column(p) - w / 2 + w, B - h};
    // Labels that would touch the y axis are left out, except that of the base peak.
    if (box.left <= g.x0 + 1 && j != g.baseEntry) continue;
    bool onBar = false;
    for (int q = 0; q < P && !onBar; ++q) {
      // Bars at other positions are tested as strips two pixels wide around their column, down to
      // the axis.
      const Rect bar{g.Column(q) - 1, B - tallest[static_cast<size_t>(q)], g.Column(q) + 1, g.K};
      onBar = tallest[static_cast<size_t>(q)] > 0 && q != p && box.left < bar.right && bar.left < box.right &&
              box.top < bar.bottom && bar.top < box.bottom;
    }
    if (!onBar) labels.push_back({box, h, j});
  }
  // Placing the tallest first means that a label already placed outranks those that overlap it.
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.height > b.height; });
  std::vector<Rect> placed;
  const int pad = g.fm.averageWidth / 2;
  for (const Label& l : labels) {
    const bool overlaps = std::any_of(placed.begin(), placed.end(), [&](const Rect& r) {
      return l.box.left - pad < r.right && r.left < l.box.right + pad && l.box.top < r.bottom && r.top < l.box.bottom;
    });
    if (overlaps) continue;
    placed.push_back(l.box);
    c.SetTextColor(g.RowSelected(l.j) ? g.col[kColourSelectedPattern] : g.col[kColourPattern]);
    c.DrawText(l.box.left, l.box.top, Whole(g.st.firstMz + l.j));
  }
  c.SetTextColor(g.col[kColourText]);
}

// The m/z axis's ticks (longer at multiples of 5) and labels at the finest step that fits.
void DrawMzAxis(const Painting& g) {
  canvas::Canvas& c = g.c;
  const int K = g.K, X = g.X;
  c.SetPen({g.col[kColourAxes], 1});
  // The right end of the last label drawn; it starts at the y axis so that the first label keeps
  // clear of it.
  int reserved = g.x0;
  static constexpr int kSteps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 400, 500, 1000};
  for (int p = 0; p < g.P; ++p) {
    const int M = g.st.firstMz + g.s - g.L + p;
    const bool five = M >= 0 && M % 5 == 0;
    // At one pixel per position, ticks everywhere would merge into a solid band, so just the
    // multiples of 5 are drawn.
    if (five || X > 1) c.DrawLine({g.Column(p), K}, {g.Column(p), K + (five ? 5 : 3)});
    const std::string text = Whole(M);
    const int w = c.TextExtent(text).width;
    if (g.Column(p) - w / 2 <= reserved) continue;
    // A step fits when it spans more than 5/4 of the label width. With X = 10 and w = 18 the limit
    // is 22, so 1 and 2 fail and multiples of 5 are labelled. Steps 2 and 5 can both fit, and then
    // reserved keeps 75 from being drawn against 74.
    const bool stepFits = std::any_of(std::begin(kSteps), std::end(kSteps), [&](int step) { return step * X > 5 * w / 4 && M % step == 0; });
    if (!stepFits) continue;
    c.DrawText(g.Column(p), K + 5, text, canvas::HAlign::kCenter, canvas::VAlign::kTop);
    reserved = g.Column(p) + 3 * (w / 4);
  }
}

// The bars kind by kind, so that the later kinds lie over the earlier ones.
void DrawBars(const Painting& g, const PlacedBars& placed) {
  canvas::Canvas& c = g.c;
  const int B = g.Bottom();
  for (size_t kind = kColourPattern; kind < kIsotopePlotColourCount; ++kind)
    for (const Bar& b : placed.bars) {
      if (b.kind != kind || b.hidden) continue;
      const canvas::Color colour = g.col[kind];
      if (b.marker) DrawMarker(c, b.x, g.top, g.J, g.fm.descent, g.barWidth, b.marker, colour);
      if (b.top) {
        c.SetPen({colour, g.barWidth});
        // Residual bars start at their baseline, the others at the bottom row.
        c.DrawLine({b.x, kind == kColourResidual ? B - placed.t : B}, {b.x, b.top});
      }
    }
}

}  // namespace

// Paints the plot and returns what the caller must act on: the highlighted entry, rows to select,
// the status text and a reason when no spectrum is shown. The state is both input and output, so
// painting twice is not the same as painting once when a click or a locked m/z is pending.
IsotopePlotOutcome DrawIsotopePlot(canvas::Canvas& c, const Rect& plot, IsotopePlotState& st,
                                   const IsotopePlotInput& in, int highlighted) {
  IsotopePlotOutcome out;
  out.highlighted = highlighted;
  const auto& col = in.colours;
  canvas::CanvasStateSaver saver(c);
  // Clears what the last painting reported about itself; the option bits in the same word stay.
  st.displayFlags &= static_cast<uint16_t>(~(kLegendDoesNotFit | kDrewMs | kDrewPattern | kDrewFittable));
  int L = st.leftMargin, R = st.rightMargin;
  const int barWidthMax = 5;
  c.SetBrush({col[kColourBackground]});
  c.SetPen({col[kColourFrame], 1});
  c.SetTextColor(col[kColourText]);
  if (plot.IsEmpty()) return out;
  auto frameOnly = [&] { c.DrawRectangle(plot); };

  const FormulaEngine* engine = in.engine;
  const IsotopeTable* table = in.table;
  const int n = (engine && table) ? std::max(0, table->patternCount) : 0;
  const std::vector<double> noPattern;
  const std::vector<double>& abundance = (engine && n > 0) ? engine->abundance : noPattern;

  // This base mode needs a position to the left of the pattern, so the left margin is at least 1
  // while the fit is on.
  if (st.fit && st.baseMode == kBaseUseM1 && L < 1) st.leftMargin = L = 1;
  PositionBeforeDrawing(st, n, in.peaks);
  L = st.leftMargin;
  R = st.rightMargin;
  // Must be read after PositionBeforeDrawing, which may set baseMz, and before PlacePatternOnAxis
  // overwrites it; the selections are later moved on the basis of this value.
  const int oldBase = st.baseMz;
  int baseEntry = 0;
  const int s = PlacePatternOnAxis(st, abundance, n, table ? table->firstMz : 0, baseEntry);
  st.shift = s;

  const canvas::FontMetrics fm = c.Metrics();
  const int J = fm.height + fm.descent;
  const int K = plot.bottom - J - 3;
  const int P = (st.endMz - st.firstMz) + L + R;
  // Remembers the pattern and fit settings for comparison in the next painting. Without a pattern
  // the old fingerprint stays, so a pattern that returns is compared with the last one painted.
  auto finish = [&] {
    if (n > 0) {
      MzFlagArray print;
      for (int j = 0; j < n; ++j) print.SetFlags(st.firstMz + j, FingerprintCode(abundance[static_cast<size_t>(j)]));
      st.fingerprint.Assign(print);
    }
    st.previousFit = st.fit ? 1 : 0;
    st.previousBaseMode = st.baseMode;
    st.previousFitMode = st.fitMode;
  };
  if (!(n > 0 || (P > 0 && st.ms))) {
    frameOnly();
    finish();
    return out;
  }

  // Has the pattern changed since the last painting?
  MzFlagArray print;
  for (int j = 0; j < n; ++j) print.SetFlags(st.firstMz + j, FingerprintCode(abundance[static_cast<size_t>(j)]));
  // Starting at the lower of the two first m/z values also catches entries that were added or
  // dropped at the front.
  const int from = std::min(print.FirstMz(), st.fingerprint.Length() ? st.fingerprint.FirstMz() : print.FirstMz());
  const bool changed = MzFlagArray::FindFirstDifference(st.fingerprint, print, from) != kNoMzIndex;

  // Geometry.
  const int w0 = c.TextExtent(Whole(st.firstMz)).width;
  const int x0 = plot.left + w0 / 2 + 2;
  const int rightEdge = plot.right - w0 / 2;
  // Two text lines above the bars are kept free for the arrows and peak labels.
  const int top = plot.top + 2 * J;
  if (x0 >= rightEdge || top >= K || P <= 0) {
    frameOnly();
    finish();
    return out;
  }
  // Dividing by P + 1 leaves a step free at the end. A width of 400 with 19 positions gives X = 20
  // and a bar width of 5.
  const int X = std::max(1, (rightEdge - x0) / (P + 1));
  const int barWidth = std::max(1, std::min(barWidthMax, X / 4));
  // With firstMz 76, shift 0 and left margin 2 this is 73, so position 0 is m/z 74 and the
  // pattern's first entry falls on position 2 at m/z 76.
  const int index0 = st.firstMz + s - 1 - L;  // m/z - 1 of plot position 0
  Painting g{c, plot, st, in, col, abundance, n, L, s, baseEntry, fm, J, K, P, x0, rightEdge, X, barWidth, top, index0};

  // Selections.
  PatternPlacement pattern{&abundance, n, st.firstMz, st.baseMz, s};
  SelectionHistory before{oldBase, st.lastPaintedShift, st.previousFit, st.previousBaseMode, st.previousFitMode};
  MaintainFitSelections(st.selection, pattern, before, changed, st.lock, st.fit, st.baseMode, st.fitMode);
  // The window flag is cleared over the whole range before it is set for the new window, or
  // positions from the last painting would still count as visible.
  if (st.selection.Length() > 0) st.selection.AndRange(st.selection.FirstMz(), st.selection.LastMz(), static_cast<uint16_t>(~kSelWindow));
  st.selection.SetRange(index0, index0 + P - 1, kSelWindow);

  if (st.click.x >= 0) CarryOutClick(g, pattern, out);

  bool spectrumEmpty = true;
  std::vector<double> obs = SpectrumProfile(g, spectrumEmpty);
  // The fit may rewrite obs, so the tests for present kinds and the bars must come after it.
  const PlotFit fit = FitSpectrum(g, obs, spectrumEmpty);
  out.componentCount = fit.components;

  // Which kinds exist, which are asked for.
  const uint16_t presence = PresentKinds(g, obs, spectrumEmpty, fit);
  const uint16_t requested = RequestedKinds(g, presence, fit.components);
  const uint16_t shown = requested & presence;
  // The legend lists what was requested, so it can name a kind that has no bar at the moment.
  const uint16_t legendKinds = (st.displayFlags & kLegendOn) ? requested : 0;

  int legendHeight = 0;
  const std::vector<Legend> legend = LayOutLegend(g, legendKinds, legendHeight);
  const PlacedBars bars = PlaceBars(g, obs, spectrumEmpty, fit, shown);

  DrawFrame(g, legendHeight, fit.components);
  DrawLegendEntries(g, legend);
  if ((shown & 0x10) && bars.t != 0) {
    c.SetPen({col[kColourResidual], 1});
    // The same row as B - t in PlaceBars, where the residual bars start.
    const int y = K - bars.t - 1;
    c.DrawLine({x0, y}, {x0 + (P + 1) * X, y});
  }
  DrawAxes(g);
  DrawPatternLabels(g, bars.tallest);
  DrawMzAxis(g);
  DrawBars(g, bars);
  out.noSpectrum = WhyNoSpectrum(g, spectrumEmpty);
  if (!out.noSpectrum.empty()) DrawPlotNote(g, out.noSpectrum);

  // Status line.
  if (fit.components > 0) out.status = FormatFitStatus(st.fitMode, fit.fit.relativeError, fit.fit.misfit, fit.fit.coefficients);
  else if (engine && table && table->lastPatternIndex > 0) out.status = FormatMolecularWeights(GetMolecularWeights(*engine));
  // The frame-only exits do not reach this, so the value stays that of the last full painting.
  st.lastPaintedShift = s;
  finish();
  return out;
}

}  // namespace brenzik
