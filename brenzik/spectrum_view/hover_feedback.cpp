/*
 * Works in two steps: ComputeHover turns a mouse point into a small comparable figure, and
 * DrawHover paints that figure through HoverPainter. A computed figure holds a tick, a cursor line
 * or a loss, never two of them. Peak lookups share one nearest-peak search, so snapping, peak
 * heights and stick columns agree on which peak is meant. Each pointer in the input may be null:
 * no peaks, heights of zero, no ticks, or fallback colours.
 */
#include "brenzik/spectrum_view/hover_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "brenzik/spectrum_view/loss_brackets.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"

namespace brenzik {
namespace {

using canvas::Color;
using canvas::Point;

constexpr Color kParentLabelGrey = canvas::Rgb(128, 128, 128);
constexpr Color kSilver = canvas::Rgb(192, 192, 192);
// The dotted parts cross the grey plot: white, or the slot colour of a selected peak.
constexpr Color kDottedColour = canvas::kWhite;

const std::vector<DocPeak>& PeaksOf(const HoverInput& in) {
  // Static, so the returned reference stays valid when the input has no peaks.
  static const std::vector<DocPeak> kNone;
  return in.peaks ? *in.peaks : kNone;
}

// The peak nearest `mz` within 5 % of the visible span, or -1.
int NearestPeak(double mz, const SpectrumPlotState& s, const HoverInput& in) {
  const std::vector<DocPeak>& peaks = PeaksOf(in);
  // Needs ascending m/z: only the peaks on either side of the insertion point can be nearest. For
  // peaks 100, 105 and 110, an m/z of 106 and a span of 200, the candidates are 105 and 110, the
  // reach is 10, and 105 wins.
  const auto at = std::lower_bound(peaks.begin(), peaks.end(), mz, [](const DocPeak& p, double v) { return p.mz < v; });
  const double reach = 0.05 * (s.mzHigh - s.mzLow);
  int best = -1;
  // At the front both entries are the same peak, which is harmless; the end is skipped, so an
  // empty list gives -1.
  for (auto it : {at - (at == peaks.begin() ? 0 : 1), at}) {
    if (it == peaks.end()) continue;
    const double d = std::abs(it->mz - mz);
    if (d <= reach && (best < 0 || d < std::abs(peaks[static_cast<size_t>(best)].mz - mz)))
      best = static_cast<int>(it - peaks.begin());
  }
  return best;
}

bool Explained(double mz, const HoverInput& in) {
  if (!in.ticks) return false;
  const int i = in.ticks->FindAtMz(mz);
  return i >= 0 && in.ticks->ticks[static_cast<size_t>(i)].explained;
}

Color SlotColour(double mz, const HoverInput& in, Color fallback) {
  return in.selection ? in.selection->SlotColourOfMz(mz, fallback) : fallback;
}

struct Marker {
  double mz = 0;
  std::optional<Color> band;  // the part in the tick band, when drawn
  int bandX = -1;             // its own column (a fragment's), -1: the marker's
  Color peak = canvas::kBlack;
};

class HoverPainter {
 public:
  HoverPainter(canvas::Canvas& c, const SpectrumPlotState& s, const HoverInput& in)
      : c_(c), s_(s), in_(in), p_(s.screen()), band_(GetTickBand(s, kScreenPane)), h_(p_.metrics.height) {}

  // Keeps a marker beyond the edge on the outermost column. std::clamp needs its low bound not
  // above the high one, which DrawHover ensures by returning early on empty sticks.
  int X(double mz) const { return std::clamp(MzToX(mz, s_, kScreenPane), p_.sticks.left, p_.sticks.right - 1); }

  // The band part, the dotted part from a text height above the peak up to the band, and
  // the peak's own stick; nothing when the peak reaches the band.
  void Draw(const Marker& m) {
    const int x = X(m.mz), top = PeakTopY(m.mz, s_, kScreenPane, in_);
    // y grows downwards, so a tall peak has a small top. With the frame at 40 and a text height of
    // 12, the top must be at 53 or lower on the screen for anything to be drawn.
    if (!(p_.frame.top < top - h_)) return;
    if (m.band) Line({*m.band}, m.bandX >= 0 ? m.bandX : x, band_.bottom, p_.frame.top);
    Line({SlotColour(m.mz, in_, kDottedColour), 1, false, canvas::LineStyle::kDot}, x, top - h_, band_.bottom);
    int peakX = x;
    const int k = NearestPeak(m.mz, s_, in_);
    // The solid part moves to the found peak's own column, so it covers the drawn stick even when
    // the marker's m/z is slightly off; at low resolution it stays in the marker's column.
    if (!in_.lowResolution && k >= 0) peakX = X(PeaksOf(in_)[static_cast<size_t>(k)].mz);
    Line({m.peak}, peakX, top, p_.sticks.bottom);
  }

  void Loss(double parent, double mz) {
    // The difference between two bracket rows is the row spacing; the loss line sits half of that
    // below the frame's top.
    const int step = BracketRowY(s_, kScreenPane, 0) - BracketRowY(s_, kScreenPane, 1);
    const int y = p_.frame.top + step / 2;
    if (!(y < PeakTopY(mz, s_, kScreenPane, in_) - h_)) return;
    const int xp = X(parent), xm = X(mz);
    Draw(Plain(parent, false));
    char text[64];
    // The loss is signed: pointing above the parent gives a negative number.
    std::snprintf(text, sizeof text, "%.*f", std::clamp(s_.decimals, 0, 8), parent - mz);
    const canvas::Size size = c_.TextExtent(text);
    // With the ends at 300 and 200 and a text 40 wide, left is 230 and the label spans 229 to 271,
    // so the dotted line runs from 200 to 229 and from 271 to 300.
    const int left = (xp + xm) / 2 - size.width / 2;
    const canvas::Rect label{left - 1, y - size.height / 2, left + size.width + 1, y - size.height / 2 + size.height};
    const canvas::Pen dotted{kDottedColour, 1, false, canvas::LineStyle::kDot};
    c_.SetPen(dotted);
    c_.DrawLine({std::min(xp, xm), y}, {label.left, y});
    c_.DrawLine({label.right, y}, {std::max(xp, xm), y});
    c_.FillRect(label, canvas::kWhite);
    c_.SetTextColor(kParentLabelGrey);
    c_.DrawText(label.left + 1, label.top, text);
    // Below the tolerance both ends are the same m/z, and a second marker would paint over the
    // parent's.
    if (std::abs(parent - mz) >= kSameMzTolerance) Draw(Plain(mz, true));
  }

  // A marker at `mz` coloured as the cursor line is; with `fragmentBand`, a fragment there
  // gets its band part.
  Marker Plain(double mz, bool fragmentBand) const {
    Marker m;
    m.mz = mz;
    const int fragment = in_.ticks ? in_.ticks->FindAtMz(mz) : -1;
    if (fragmentBand && fragment >= 0) {
      // Being current outranks being explained: red, then black, then silver.
      m.band = fragment == in_.ticks->current ? kCurrentTickColour : Explained(mz, in_) ? canvas::kBlack : kSilver;
      if (!in_.lowResolution) m.bandX = X(in_.ticks->ticks[static_cast<size_t>(fragment)].mz);
    }
    const bool noFragments = !in_.ticks || in_.ticks->empty();
    // Silver means fragments are listed but none lies at this m/z. A selected peak's slot colour
    // overrides either choice.
    m.peak = SlotColour(mz, in_, noFragments || fragment >= 0 ? canvas::kBlack : kSilver);
    return m;
  }

 private:
  void Line(canvas::Pen pen, int x, int y1, int y2) {
    if (y1 == y2) return;
    c_.SetPen(pen);
    c_.DrawLine({x, y1}, {x, y2});
  }

  canvas::Canvas& c_;
  const SpectrumPlotState& s_;
  const HoverInput& in_;
  const PlotPane& p_;
  canvas::Rect band_;
  int h_;
};

}  // namespace

// Near the window's edges the edge stays pointable: a pointer nearer the edge than a peak
// that is not the spectrum's first (or last) keeps its m/z.
double SnapToPeak(double pointed, const SpectrumPlotState& s, const HoverInput& in) {
  const int k = NearestPeak(pointed, s, in);
  if (k < 0) return pointed;
  const std::vector<DocPeak>& peaks = PeaksOf(in);
  const double peak = peaks[static_cast<size_t>(k)].mz;
  const bool inWindow = peak >= s.mzLow && peak <= s.mzHigh;
  // Applies while the spectrum's first peak lies above the low edge. With a window from 100 to 300
  // and that peak at 108, pointing at 103 is 3 from the edge and 5 from the peak, so 103 stays;
  // pointing at 105 snaps to 108.
  if (inWindow && peaks.front().mz > s.mzLow && pointed > s.mzLow && pointed < peak &&
      pointed - s.mzLow < peak - pointed)
    return pointed;
  // The mirror case at the high edge, tested against the last peak.
  if (inWindow && peaks.back().mz < s.mzHigh && pointed < s.mzHigh && pointed > peak &&
      s.mzHigh - pointed < pointed - peak)
    return pointed;
  return peak;
}


int PeakTopY(double mz, const SpectrumPlotState& s, int pane, const HoverInput& in) {
  const int k = NearestPeak(mz, s, in);
  double height = 0;
  if (k >= 0 && in.drawn) {
    const size_t at = static_cast<size_t>(k);
    // Heights are stored from firstPeak on: with firstPeak 40 and 10 heights, peak 45 reads entry
    // 5, while 39 and 50 keep height 0. Testing the lower bound first keeps the unsigned
    // subtraction from wrapping.
    if (at >= in.drawn->firstPeak && at - in.drawn->firstPeak < in.drawn->shown.size())
      height = in.drawn->shown[at - in.drawn->firstPeak];
  }
  return AbundanceToY(height, s, pane);
}

HoverFigure ComputeHover(const SpectrumPlotState& s, canvas::Point at, const HoverInput& in) {
  HoverFigure f;
  const PlotPane& p = s.screen();
  // The band is settled first, so a point in it gives a tick or nothing, never a cursor line.
  if (GetTickBand(s, kScreenPane).Contains(at)) {
    if (in.ticks) f.tick = FindFragmentTickAt(s, *in.ticks, at.x, at.y, true);
    return f;
  }
  if (!p.frameNoBand.Contains(at)) return f;
  const double pointed = RoundMz(PixelToMz(at.x, s), s.decimals);
  if (!(pointed > 0)) return f;
  // A pending parent replaces the cursor line, and the loss uses the pointed m/z without snapping
  // to a peak.
  if (in.pendingParent > 0) {
    f.lossParent = in.pendingParent;
    f.lossMz = pointed;
  } else {
    f.cursorMz = SnapToPeak(pointed, s, in);
  }
  return f;
}

void DrawHover(canvas::Canvas& c, const SpectrumPlotState& s, const HoverFigure& figure, const HoverInput& in) {
  if (s.screen().sticks.IsEmpty()) return;
  canvas::CanvasStateSaver saver(c);
  HoverPainter painter(c, s, in);
  // The figure may have been computed with another tick list, so its position is checked against
  // the present one.
  if (figure.tick >= 0 && in.ticks && figure.tick < static_cast<int>(in.ticks->ticks.size())) {
    const FragmentTick& t = in.ticks->ticks[static_cast<size_t>(figure.tick)];
    Marker m;
    m.mz = t.mz;
    m.band = figure.tick == in.ticks->current ? kCurrentTickColour : t.explained ? canvas::kBlack : kSilver;
    // Colours go by this tick's own state, not by a lookup of its m/z, which would find the first
    // of several fragments sharing it.
    m.peak = SlotColour(t.mz, in, t.explained ? canvas::kBlack : kSilver);
    painter.Draw(m);
  }
  if (figure.cursorMz > 0) painter.Draw(painter.Plain(figure.cursorMz, true));
  if (figure.lossParent > 0 && figure.lossMz > 0) painter.Loss(figure.lossParent, figure.lossMz);
}

}  // namespace brenzik
