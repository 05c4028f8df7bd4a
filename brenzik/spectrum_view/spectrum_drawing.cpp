/*
 * Paints one spectrum pane, on the screen or on the printed page, from the shared plot state and a
 * scene of peaks and marks. The vertical layout comes first, then the choice of peaks and the
 * fitting of the abundance window, and then the left edge of the box, which depends on how wide
 * the fitted axis labels are. After that the background, title, axes, labels, sticks and marks are
 * painted in turn. The layout and scales are written back into the state, where the mark functions
 * and the pixel conversions of the mouse read them. The sticks must be drawn before the marks,
 * because drawing them sets the rectangle and range that place the marks.
 */
#include "brenzik/spectrum_view/spectrum_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brenzik/document/axis_scale.h"
#include "brenzik/document/text_utilities.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"

namespace brenzik {
namespace {

using canvas::Point;
using canvas::Rect;

constexpr canvas::Color kGrey = canvas::Rgb(192, 192, 192);
constexpr double kClosenessFactor = 1.5;  // pixels

// Rectangles that merely share an edge do not meet, so a label may sit directly on top of a stick.
bool Meets(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The number with `decimals` digits; 0 digits print the whole part, and nothing for 0.
std::string FormatFixed(double value, int decimals) {
  if (decimals < 0 || decimals > 8) return {};
  if (decimals == 0) {
    const long long whole = static_cast<long long>(std::trunc(value));
    return whole == 0 ? std::string() : std::to_string(whole);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Everything one drawing works with: the peaks inside the window and their shown heights.
struct Window {
  // A half-open index range into the scene's peaks; shown[k] belongs to peaks[first + k].
  size_t first = 0, last = 0;
  std::vector<double> shown;  // abundances clipped to the window and transformed
  double low = 0, high = 0;   // abundance window (transformed in log mode)
};

struct Layout {
  canvas::FontMetrics m;
  int maxWidth = 0;
};

// Sets the rows of the box for good but leaves its left edge at the client edge. DrawSpectrumPane
// moves that edge once it has measured the axis labels, and the measuring needs the final box
// height.
void LayoutPane(const canvas::Canvas& c, SpectrumPlotState& s, PlotPane& p, const Layout& l) {
  const int h = l.m.height;
  // With a text height of 12, a descent of 3 and one row the band is 3 + 14 + 2 = 19 pixels high.
  p.bandHeight = s.rowCount < 0 ? 0 : l.m.descent + (h + 2) * s.rowCount + 2;
  Rect box = p.client;
  box.right -= c.TextExtent(" Off ").width + 3;
  const int gap = l.m.descent > 0 ? l.m.descent : std::max(h / 6, 1);
  box.top = p.client.top + 2 * h + p.bandHeight + gap;
  // The canvas reports no leading; room of a typical internal leading keeps the band below
  // the axis tall enough for the marks of selected peaks.
  const int leading = std::max(2, h / 5);
  box.bottom = p.client.bottom - (l.m.descent + h + leading + 1);
  p.box = box;
  // This works out as descent plus leading: for a height of 12 and a descent of 3 the box ends 18
  // above the client bottom, which leaves 18 - 12 - 1 = 5. The m/z ticks use it as their length.
  p.xLabelOffset = p.client.bottom - box.bottom - h - 1;
  p.xLabelBand = {box.left, box.bottom + l.m.descent, box.right, box.bottom + p.xLabelOffset + 3};
}

// Must run after the left edge of the box is final. The text height above the box is headroom for
// the label of a peak that reaches the top of the window.
void LayoutFrames(PlotPane& p, int h) {
  p.frameNoBand = {p.box.left, p.box.top - h - 1, p.box.right + 2, p.box.bottom + 1};
  p.frame = p.frameNoBand;
  p.frame.top -= p.bandHeight;
  p.xLabelBand.left = p.box.left;
}

// Picks the peaks in view by binary search, so they must be sorted by ascending m/z. It also
// updates the abundance limits, the log base and the abundance scale in the state, on which the
// axis and the marks depend.
Window PrepareWindow(SpectrumPlotState& s, const SpectrumScene& scene) {
  Window w;
  static const std::vector<DocPeak> kNone;
  const std::vector<DocPeak>& peaks = scene.peaks ? *scene.peaks : kNone;
  w.first = static_cast<size_t>(std::lower_bound(peaks.begin(), peaks.end(), s.mzLow,
                                                 [](const DocPeak& p, double mz) { return p.mz < mz; }) -
                                peaks.begin());
  w.last = static_cast<size_t>(std::upper_bound(peaks.begin(), peaks.end(), s.mzHigh,
                                                [](double mz, const DocPeak& p) { return mz < p.mz; }) -
                               peaks.begin());
  // A reversed m/z window could put the end before the start, and the unsigned differences below
  // would wrap.
  w.last = std::max(w.last, w.first);
  double top = 0;
  for (size_t i = w.first; i < w.last; ++i) top = std::max(top, peaks[i].abundance);
  if (s.logScale) {
    // The base comes from the whole spectrum rather than the window, so that zooming in m/z does
    // not shift the log scale. Peaks of 0.5 or less are left out, so a base that was found rounds
    // to at least 1.
    double smallest = 0;
    for (const DocPeak& p : peaks)
      if (p.abundance > 0.5 && (smallest == 0 || p.abundance < smallest)) smallest = p.abundance;
    s.logBase = std::round(smallest);
  }
  s.abundanceScale = scene.maxAbundance > 0 ? scene.maxAbundance : 1000;
  // A lower limit at or above the tallest peak in view would hide every stick, so it falls back to
  // 0.
  if (s.abundanceLow < 0 || s.abundanceLow >= top) s.abundanceLow = 0;
  // The upper limit is lowered to the tallest peak in view but not raised here: a limit of 1000
  // becomes 640 when that is the tallest, and stays at 1000 when a peak of 1500 is in view.
  if (top > 0 && top < s.abundanceHigh && top > s.abundanceLow) s.abundanceHigh = top;
  // Without peaks in view this still yields a window with some height, so the scale below has a
  // divisor.
  if (!(s.abundanceHigh > s.abundanceLow)) s.abundanceHigh = top > s.abundanceLow ? top : s.abundanceLow + 1000;
  w.low = LogAbundance(s.abundanceLow, s.logBase, s.logScale);
  w.high = LogAbundance(s.abundanceHigh, s.logBase, s.logScale);
  if (s.logScale) {
    w.low = std::trunc(w.low);
    w.high = std::trunc(w.high);
    // Truncation can bring two close limits to the same whole number.
    if (!(w.high > w.low)) w.high = w.low + 1;
  }
  w.shown.reserve(w.last - w.first);
  for (size_t i = w.first; i < w.last; ++i) {
    const double a = LogAbundance(peaks[i].abundance, s.logBase, s.logScale);
    // With a window of 200..1000 on the linear scale, abundances 150, 700 and 1300 become 0, 500
    // and 800. A height of 0 means neither stick nor label.
    w.shown.push_back(std::clamp(a, w.low, w.high) - w.low);
  }
  return w;
}

// Called twice for each drawing: first without painting, to learn the width that fixes the left
// edge of the box, then to paint. The tick choice depends on the rows of the box and not on its
// left edge, so both calls arrive at the same labels.
int AbundanceAxis(canvas::Canvas& c, const SpectrumPlotState& s, const PlotPane& p, const Layout& l, bool draw) {
  const Rect& box = p.box;
  const int h = l.m.height, cw = std::max(l.m.averageWidth, 1);
  const double low = LogAbundance(s.abundanceLow, s.logBase, s.logScale);
  const double high = LogAbundance(s.abundanceHigh, s.logBase, s.logScale);
  if (!(high > low) || box.Height() <= 0) return 0;
  const double r = s.abundanceScale > 0 ? s.abundanceScale : 1000;
  // Row = height * scale + offset. The scale is negative because rows grow downwards: `high` falls
  // on the top of the box and `low` on the bottom.
  const double scale = (box.top - box.bottom) / (high - low), offset = box.top - high * scale;
  struct Tick {
    int y;
    std::string label;
    bool major;
  };
  std::vector<Tick> ticks;
  if (!s.logScale) {
    const int decimals = AbundanceLabelDecimals(s.abundanceHigh, s.abundanceLow, r);
    int lastLabelled = -1000000;
    for (int i = 0; i <= 4; ++i) {
      // Five ticks at quarters of the window, from the top down.
      const double a = low + (high - low) * (1 - i / 4.0);
      const int y = static_cast<int>(std::floor(a * scale + offset + 0.49999));
      // A tick less than a text height below the last labelled one keeps its line but loses its
      // label. Labels are percentages of the abundance scale.
      std::string label = y - lastLabelled < h ? std::string() : FormatFixed(a / r * 100, decimals);
      if (!label.empty()) lastLabelled = y;
      ticks.push_back({y, std::move(label), true});
    }
  } else {
    // Decades first, then 5, then the other multiples, each kept only a text height away
    // from those already placed.
    const double top = s.abundanceHigh / r * 100;
    // The exponent of the largest power of ten not above the top: 64 % gives 1, so the decade is
    // 10. The small addend keeps 100 % from falling to 1 through rounding in the logarithms.
    const int e = static_cast<int>(std::floor((std::log(std::max(top, 1e-9)) + 0.001) / std::log(10.0)));
    const double decade = std::pow(10.0, e);
    // Roughly the number of powers of ten between the base and the full scale: a scale of 99999
    // with base 99 gives 3.02, so 3.
    const int decades = static_cast<int>(LogAbundance(r, s.logBase, true) / (1000 * std::log(10.0))) + std::max(e - 2, 0);
    // Takes a percentage and adds a tick if it lies in the window and has room. Whatever is
    // offered first wins the space, so the order of the calls below sets the priority.
    const auto consider = [&](double v, bool major) {
      const double a = v * r / 100;
      if (a < s.abundanceLow || a > s.abundanceHigh || ticks.size() >= 101) return;
      const int y = static_cast<int>(std::floor(LogAbundance(a, s.logBase, true) * scale + offset + 0.49999));
      for (const Tick& t : ticks)
        if (std::abs(t.y - y) < h) return;
      char text[32];
      std::snprintf(text, sizeof text, "%.4f", v);
      ticks.push_back({y, TrimTrailingZeros(text), major});
    };
    for (int k = 0; k <= decades; ++k) consider(decade / std::pow(10.0, k), true);
    const size_t decadeTicks = ticks.size();
    // Runs one step further than the decades, because k = 0 yields multiples above the top decade.
    for (const double g : {5.0, 2.0, 3.0, 4.0, 6.0, 7.0, 8.0, 9.0})
      for (int k = 0; k <= decades + 1; ++k) consider(g * decade / std::pow(10.0, k), false);
    // Fewer than two decades on show: whole multiples of the decade and of the two below it
    // fill the axis.
    if (decadeTicks <= 1) {
      const double bottom = s.abundanceLow / r * 100;
      // Coarse steps go first. For a window of 22..64 % the decade is 10, and 30, 40, 50 and 60
      // are already placed by the multiples above; steps of 1 such as 23 then fill gaps that are
      // at least a text height away.
      for (const double q : {decade, decade / 10, decade / 100})
        for (double d = std::floor(bottom / q); d <= std::floor(top / q) && ticks.size() < 101; ++d) {
          if (d * q * r / 100 > s.abundanceHigh) break;
          if (d > 0) consider(d * q, false);
        }
    }
  }
  int widest = 0;
  for (const Tick& t : ticks) widest = std::max(widest, c.TextExtent(t.label).width);
  if (draw) {
    c.SetBrush({p.marginColor, true});
    for (const Tick& t : ticks) {
      const int length = t.major ? cw : 2 * cw / 3;
      c.DrawLine({box.left, t.y}, {box.left - length, t.y});
      // Ticks at powers of ten are two rows thick, to stand out from the other multiples.
      if (s.logScale && t.major) c.DrawLine({box.left, t.y + 1}, {box.left - length, t.y + 1});
      if (!t.label.empty())
        c.DrawText(box.left - c.TextExtent(t.label).width - cw, t.y - h / 2 + (s.logScale && t.major ? 1 : 0), t.label);
    }
  }
  // One average character width is the gap between label and box, which the tick lines use, and
  // one is left free beside the label.
  return widest + 2 * cw;
}

void DrawMzAxis(canvas::Canvas& c, const SpectrumPlotState& s, const PlotPane& p, const Layout& l) {
  const Rect& box = p.box;
  const double span = s.mzHigh - s.mzLow;
  if (!(span > 0) || box.Width() <= 0) return;
  const double xScale = box.Width() / span;
  const int digits = s.mzHigh >= 1 ? static_cast<int>(std::log10(std::trunc(s.mzHigh))) + 1 : 1;
  // Room for one label with its spacing, counted in the widest character: up to m/z 1250 with 1
  // decimal that is 4 + 1 + 3 = 8 characters.
  const int need = std::max(l.maxWidth, 1) * (digits + s.decimals + 3);
  const int n = std::max(2, box.Width() / need);
  AxisScale axis;
  axis.Compute(s.mzLow, s.mzHigh, n + 1);
  axis.Densify(s.decimals);
  const double step = axis.tickStep;
  if (!(step > 0)) return;
  // How far the window starts beyond the first tick. With a first tick at 100, a window from 130
  // and steps of 50 it is 30, so tick 0 falls left of the box and tick 1 lies 20 m/z inside it.
  const double o = s.mzLow > axis.firstTick ? s.mzLow - axis.firstTick : 0;
  const int stepDecimals = static_cast<int>(std::floor(std::log10(step)));
  const int top = box.bottom, bottom = box.bottom + p.xLabelOffset;
  const int stepPixels = static_cast<int>(std::trunc(step * xScale));
  for (int i = 0; i < 100000; ++i) {
    const int x = box.left + static_cast<int>(std::trunc((i * step - o) * xScale));
    if (x > box.right) break;
    // The tick left of the box is skipped together with its minor ticks, so those of the cut first
    // interval are drawn backwards from tick 1.
    if (i == 1 && o != 0)
      for (int j = 1; j < 5; ++j) {
        const int mx = x - static_cast<int>(std::trunc(j * 0.2 * step * xScale));
        if (mx > box.left) c.DrawLine({mx, top}, {mx, bottom});
      }
    if (x < box.left) continue;
    const double v = axis.firstTick + i * step;
    // A whole value goes without decimals, and 0 gets no label. A sum just short of a whole
    // number, such as 99.99999, takes the other branch, where printing to four decimals rounds it
    // to 100.
    const std::string label =
        std::abs(v - std::trunc(v)) < 0.00005 ? FormatFixed(v, 0) : FormatTickLabel(v, stepDecimals);
    for (int dx = -1; dx <= 1; ++dx) c.DrawLine({x + dx, top}, {x + dx, bottom});
    if (stepPixels > 4)
      for (int j = 1; j < 5; ++j) {
        const int mx = x + static_cast<int>(std::trunc(j * 0.2 * step * xScale));
        if (mx >= x + stepPixels) break;
        if (mx <= box.right) c.DrawLine({mx, top}, {mx, bottom});
      }
    if (!label.empty())
      c.DrawText(x, bottom, label, canvas::HAlign::kCenter, canvas::VAlign::kTop);
  }
}

// Labels are placed in passes: build the rectangles, push those on the box edges inwards, drop
// those that cover a stick, then resolve overlaps between labels. Positions come straight from the
// box, because the stick rectangle and range that MzToX and AbundanceToY read are set for this
// drawing only later, in DrawSticks.
void DrawPeakLabels(canvas::Canvas& c, const SpectrumPlotState& s, const PlotPane& p, const Layout& l,
                    const std::vector<DocPeak>& peaks, const Window& w) {
  const Rect& box = p.box;
  const double range = w.high - w.low;
  if (!(range > 0) || box.Width() <= 0) return;
  const double xScale = box.Width() / (s.mzHigh - s.mzLow);
  const Rect leftStrip{box.left, box.top - 3, box.left + 1, box.bottom};
  const Rect rightStrip{box.right - 1, box.top - 3, box.right, box.bottom};
  const size_t n = w.last - w.first;
  struct Label {
    Rect rect;
    std::string text;
    bool visible;
  };
  std::vector<Label> labels(n);
  std::vector<Rect> sticks(n);
  const int textHeight = l.m.height;
  for (size_t k = 0; k < n; ++k) {
    const DocPeak& peak = peaks[w.first + k];
    const int x = box.left + static_cast<int>(std::trunc(xScale * (peak.mz - s.mzLow)));
    if (w.shown[k] <= 0) {
      labels[k] = {{x, box.bottom, x, box.bottom}, {}, false};
      // The top lies below the bottom, so no label meets this stick, while the entry keeps the
      // index in step with the peaks.
      sticks[k] = {x - 1, box.bottom + 1, x + 1, box.bottom};
      continue;
    }
    // One row above where the stick starts: for a box from 20 to 220 and a height of 250 out of
    // 1000 this is 219 - 50 = 169, the label ends there, and the stick rectangle begins at 170.
    const int y = static_cast<int>(std::trunc(box.bottom - 1 + (box.top - box.bottom) * w.shown[k] / range));
    std::string text = FormatMzLabel(peak.mz, s.decimals, 0);
    const int width = c.TextExtent(text).width + l.m.averageWidth;
    sticks[k] = {x - 1, y + 1, x + 1, box.bottom};
    // A peak whose stick runs along the left axis gets no label.
    labels[k] = {{x - width / 2, y - textHeight, x - width / 2 + width, y}, std::move(text), !Meets(sticks[k], leftStrip)};
  }
  for (Label& label : labels) {
    Rect& r = label.rect;
    if (Meets(r, leftStrip)) {
      const int width = r.Width();
      r.left = leftStrip.right + 1;
      r.right = r.left + width;
    } else if (Meets(r, rightStrip)) {
      const int width = r.Width();
      r.right = rightStrip.left - 1;
      r.left = r.right - width;
    }
  }
  // A label on another peak's stick would hide it. Sticks are ordered by x, so a window of
  // them is scanned per label.
  size_t from = 0;
  for (size_t k = 0; k < n; ++k) {
    Label& label = labels[k];
    if (!label.visible) continue;
    while (from < n && sticks[from].right < label.rect.left) ++from;
    for (size_t j = from; j < n && sticks[j].left <= label.rect.right; ++j)
      if (Meets(label.rect, sticks[j])) {
        label.visible = false;
        break;
      }
  }
  std::vector<size_t> order;
  for (size_t k = 0; k < n; ++k)
    if (labels[k].visible) order.push_back(k);
  // The smallest row comes first, so tall peaks claim their place before low ones; equal heights
  // stay in m/z order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return labels[a].rect.bottom < labels[b].rect.bottom; });
  std::vector<size_t> shown;
  for (const size_t k : order) {
    bool free = true;
    for (const size_t j : shown)
      if (Meets(labels[k].rect, labels[j].rect)) {
        free = false;
        break;
      }
    // A label is kept if it is clear of those kept so far. A dropped label does not block the ones
    // after it.
    if (free) shown.push_back(k);
  }
  for (const size_t k : shown)
    c.DrawTextInBox(labels[k].rect, labels[k].text, canvas::HAlign::kCenter, canvas::VAlign::kCenter);
}

void DrawSticks(canvas::Canvas& c, SpectrumPlotState& s, int pane, const SpectrumScene& scene,
                const std::vector<DocPeak>& peaks, const Window& w, DrawnWindow* drawn) {
  PlotPane& p = s.panes[static_cast<size_t>(pane)];
  // From here on MzToX and AbundanceToY work for this drawing; the isotope, selection and fragment
  // marks rely on both assignments.
  p.sticks = p.box;
  s.abundanceRange = w.high - w.low;
  const size_t n = w.last - w.first;
  const double span = s.mzHigh - s.mzLow;
  // The m/z width of 1.5 pixels: a span of 400 over 800 pixels gives 0.75.
  const double threshold = p.box.Width() > 0 ? kClosenessFactor * span / p.box.Width() : 0;
  // In log mode nothing counts as close, so each peak keeps its own stick.
  std::vector<bool> close = s.logScale ? std::vector<bool>(n, false) : FindClosePeaks(peaks, w.first, w.last, threshold);
  if (p.sticks.Height() > 0 && s.abundanceRange > 0) {
    const canvas::Pen normal{canvas::kBlack}, thick{canvas::kBlack, 2};
    const bool printer = c.IsPrinter();
    for (size_t k = 0; k < n;) {
      size_t end = k + 1;
      double top = w.shown[k];
      if (close[k]) {
        // A run of close peaks is one stick, at the second peak, as high as the highest.
        double gapLimit = threshold;
        while (end < n && close[end]) {
          const double gap = peaks[w.first + end].mz - peaks[w.first + end - 1].mz;
          // The run grows while the gaps shrink or while it spans at most two thresholds. With a
          // threshold of 0.75 and peaks at 100, 100.5, 101.2 and 101.92, the third joins because
          // 1.2 is within 1.5. The fourth starts a new run: its gap of 0.72 exceeds 0.7 and the
          // span would be 1.92.
          if (!(gap < gapLimit || peaks[w.first + end].mz - peaks[w.first + k].mz <= 2 * threshold)) break;
          gapLimit = gap;
          top = std::max(top, w.shown[end]);
          ++end;
        }
      }
      const size_t at = end - k > 1 ? k + 1 : k;
      if (top > 0) {
        const double mz = peaks[w.first + at].mz;
        const int x = MzToX(mz, s, pane), y = AbundanceToY(top, s, pane);
        // The thick pen marks a single unexplained peak; a merged stick has no one peak to ask
        // about and stays thin.
        c.SetPen(end - k == 1 && scene.unexplained && scene.unexplained(peaks[w.first + k].mz) ? thick : normal);
        c.DrawLine({x, y}, {x, p.sticks.bottom});
        // A peak flagged as close gets the mark even if its run ended up holding just itself. On
        // the screen it is a small triangle widening downwards from the stick's tip, on a printer
        // a horizontal bar.
        if (close[k]) {
          c.SetPen(normal);
          if (printer) {
            c.DrawLine({x - 15, y}, {x + 20, y});
          } else {
            for (int row = 0; row < 4; ++row) c.DrawLine({x - row, y + row}, {x + row + 1, y + row});
          }
        }
      }
      k = end;
    }
  }
  // Hands the caller the peaks and flags that were actually drawn. The flags are moved out, so
  // this has to follow the loop that reads them.
  if (drawn) {
    drawn->firstPeak = w.first;
    drawn->closePeaks = std::move(close);
    drawn->shown = w.shown;
  }
}

void DrawIsotopeMarks(canvas::Canvas& c, SpectrumPlotState& s, int pane, const SpectrumScene& scene, const Window& w) {
  if (!scene.isotopeMarks || !(s.abundanceRange > 0)) return;
  const PlotPane& p = s.panes[static_cast<size_t>(pane)];
  for (const PeakPoint& mark : *scene.isotopeMarks) {
    if (mark.mz < s.mzLow || mark.mz > s.mzHigh) continue;
    // Measured from the lower limit like the sticks, so a mark below the window turns negative and
    // is skipped.
    const double shown = LogAbundance(mark.abundance, s.logBase, s.logScale) - w.low;
    if (shown < 0) continue;
    const bool above = shown > s.abundanceRange;
    // A mark above the window is held at its top edge and turns red instead of yellow.
    const int x = MzToX(mark.mz, s, pane), y = AbundanceToY(std::min(shown, s.abundanceRange), s, pane) + 1;
    c.SetPen({above ? canvas::Rgb(255, 0, 0) : canvas::Rgb(255, 255, 0)});
    for (int row = y; row < y + 2 && row < p.sticks.bottom; ++row) c.DrawLine({x - 2, row}, {x + 3, row});
  }
}

void DrawSelectedPeaks(canvas::Canvas& c, SpectrumPlotState& s, int pane, const SpectrumScene& scene,
                       const std::vector<DocPeak>& peaks, const Window& w) {
  if (!scene.selection) return;
  const PlotPane& p = s.panes[static_cast<size_t>(pane)];
  const double span = s.mzHigh - s.mzLow;
  for (int i = 1; i <= kSelectionSlots; ++i) {
    const SelectedPeakSlot& slot = scene.selection->slot(i);
    if (!(slot.mz > s.mzLow) || slot.mz > s.mzHigh) continue;
    const bool black = scene.printBlackAndWhite && pane == kPrinterPane;
    c.SetPen({black ? canvas::kBlack : slot.colour});
    const int x = MzToX(slot.mz, s, pane);
    // The stick of the window's peak nearest the slot, within 5 % of the span.
    double nearest = -1, height = 0;
    for (size_t k = w.first; k < w.last; ++k) {
      const double d = std::abs(peaks[k].mz - slot.mz);
      if (d <= 0.05 * span && (nearest < 0 || d < nearest)) {
        nearest = d;
        height = w.shown[k - w.first];
      }
    }
    // Without a peak near enough the height stays 0, which maps to the bottom row. The stick is
    // then left out, but the triangle below the axis is still drawn.
    const int top = AbundanceToY(height, s, pane);
    if (top != p.sticks.bottom) c.DrawLine({x, top}, {x, p.sticks.bottom});
    const Rect& band = p.xLabelBand;
    for (int k = 0; band.top + k < band.bottom - 2; ++k) c.DrawLine({x - k, band.top + k}, {x + k + 2, band.top + k});
  }
}

// Redraws the stick nearest the current fragment with a thick pen, at the fragment's own m/z but
// with that peak's height. Nothing is drawn if no peak lies within the fragment window.
void DrawCurrentFragment(canvas::Canvas& c, SpectrumPlotState& s, int pane, const SpectrumScene& scene,
                         const std::vector<DocPeak>& peaks, const Window& w) {
  const double mz = scene.currentFragmentMz;
  if (!(mz > s.mzLow) || mz > s.mzHigh) return;
  const PlotPane& p = s.panes[static_cast<size_t>(pane)];
  const bool black = scene.printBlackAndWhite && pane == kPrinterPane;
  c.SetPen({black ? canvas::kBlack : canvas::Rgb(255, 0, 0), 2});
  const int x = MzToX(mz, s, pane);
  double nearest = -1, height = 0;
  for (size_t k = w.first; k < w.last; ++k) {
    const double d = std::abs(peaks[k].mz - mz);
    if (d <= scene.fragmentWindow && (nearest < 0 || d < nearest)) {
      nearest = d;
      height = w.shown[k - w.first];
    }
  }
  const int top = AbundanceToY(height, s, pane);
  if (nearest >= 0 && top != p.sticks.bottom) c.DrawLine({x, top}, {x, p.sticks.bottom});
}

}  // namespace

int AbundanceLabelDecimals(double high, double low, double scale) {
  if (low >= high) return 0;
  // The distance between two of the five axis ticks, in percent of the scale. A window of 0..1000
  // on a scale of 1000 gives 25 and no decimals; 990..1000 gives 0.25 and one decimal, as 0.1 is
  // the first power of ten below it.
  const double c = scale > 0 ? (high - low) / (4 * scale) * 100 : high - low;
  for (int i = 0; i <= 4; ++i)
    if (std::pow(10.0, -i) < c) return i;
  return 4;
}

std::string FitTitle(const canvas::Canvas& c, std::string title, int width) {
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  if (c.TextExtent(title).width <= width) return title;
  std::string body = title;
  // Each pass drops one more character and puts the dots in place of the last four, so a title of
  // 10 characters is first tried as 5 plus the dots. The last try is the dots alone, and after
  // that the title is left out.
  while (body.size() > 4) {
    body.pop_back();
    std::string candidate = body.substr(0, body.size() - 4) + "... ";
    if (c.TextExtent(candidate).width <= width) return candidate;
  }
  return {};
}

void DrawSpectrumPane(canvas::Canvas& c, SpectrumPlotState& s, int pane, const SpectrumScene& scene,
                      DrawnWindow* drawn) {
  canvas::CanvasStateSaver saver(c);
  static const std::vector<DocPeak> kNone;
  const std::vector<DocPeak>& peaks = scene.peaks ? *scene.peaks : kNone;
  PlotPane& p = s.panes[static_cast<size_t>(pane)];
  const bool printer = pane == kPrinterPane;
  Layout l;
  l.m = c.Metrics();
  p.metrics = l.m;
  l.maxWidth = std::max(c.TextExtent("W").width, l.m.averageWidth);
  const int h = l.m.height;
  c.SetTextColor(canvas::kBlack);
  c.SetPen({canvas::kBlack});

  LayoutPane(c, s, p, l);
  // Must come before the axis is measured, because the labels depend on the fitted abundance
  // limits.
  const Window w = PrepareWindow(s, scene);
  // The width of "100" is the minimum, so the box does not shift sideways when the labels are
  // narrower than that.
  const int labelWidth = std::max(AbundanceAxis(c, s, p, l, false),
                                  c.TextExtent("100").width + 2 * std::max(l.m.averageWidth, 1));
  p.box.left = p.client.left + labelWidth;
  LayoutFrames(p, h);

  c.FillRect(p.client, p.marginColor);
  if (printer) {
    c.SetPen({canvas::kBlack, 2});
    c.SetBrush({canvas::kWhite, true});
    c.DrawRectangle(p.client);
    c.SetPen({canvas::kBlack});
  }
  const int logWidth = s.logScale ? c.TextExtent(kLogScaleText).width : 0;
  if (s.logScale) c.DrawText(p.client.left + 1, p.client.top, kLogScaleText);
  const Rect titleBox{p.client.left + logWidth, p.client.top, p.client.right, p.frame.top - 1};
  const std::string title = FitTitle(c, scene.title, titleBox.Width());
  if (!title.empty()) c.DrawTextInBox(titleBox, title, canvas::HAlign::kCenter, canvas::VAlign::kTop);
  c.DrawText(p.client.left + 1, p.client.bottom - h, kMzAxisText);

  if (p.frame.Width() > 0 && p.frame.Height() > 0) {
    c.SetBrush({p.plotColor});
    c.DrawRectangle(p.frame);
  }
  // A box no taller than one line of text shows just the background, title and axis names. The
  // zero range keeps a later use of the state from reading the scale of an earlier drawing.
  if (p.box.IsEmpty() || p.box.top + h >= p.box.bottom) {
    p.sticks = p.box;
    s.abundanceRange = 0;
    if (drawn) *drawn = {};
    return;
  }
  const double range = w.high - w.low;
  if (range > 0) {
    // Kept in the pane so that, in log mode, PixelToAbundance and ZoomAbundanceToPixels can turn a
    // row back into an abundance.
    p.yScale = (p.box.top - p.box.bottom) / range;
    p.yOffset = p.box.top - w.high * p.yScale;
  }
  AbundanceAxis(c, s, p, l, true);
  DrawPeakLabels(c, s, p, l, peaks, w);
  DrawMzAxis(c, s, p, l);
  // The three calls after this one need the range it sets, and they paint over its sticks.
  DrawSticks(c, s, pane, scene, peaks, w, drawn);
  DrawIsotopeMarks(c, s, pane, scene, w);
  DrawSelectedPeaks(c, s, pane, scene, peaks, w);
  DrawCurrentFragment(c, s, pane, scene, peaks, w);
}

}  // namespace brenzik
