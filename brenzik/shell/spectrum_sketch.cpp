/*
 * Paints a spectrum in one pass from background to labels, keeping no state between calls. The
 * highest peak sets the vertical scale and AxisScale the horizontal one; two lambdas turn m/z and
 * abundance into pixels for the ticks, sticks and labels. The peaks are expected in ascending m/z,
 * since the first and last give the fallback range and the labels are placed from left to right.
 */
#include "brenzik/shell/spectrum_sketch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brenzik/document/axis_scale.h"
#include "brenzik/document/text_utilities.h"

namespace brenzik {
namespace {

// Peaks at least this share of the highest one get their m/z written above them.
constexpr double kLabelShare = 0.2;

std::string MzLabel(double mz, int decimals) {
  char text[64];
  // A negative precision would make printf fall back to six decimals, so the count is limited
  // first.
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 6), mz);
  return TrimTrailingZeros(text);
}

}  // namespace

void DrawSpectrumSketch(canvas::Canvas& c, const canvas::Rect& box, const DocSpectrum& s, int decimals,
                        const std::function<bool(double mz)>& unexplained) {
  canvas::CanvasStateSaver saver(c);
  c.FillRect(box, canvas::kWhite);
  const std::vector<DocPeak>& peaks = s.secondPeaks.peaks;
  double top = 0;
  for (const DocPeak& p : peaks) top = std::max(top, p.abundance);
  // Besides catching an empty spectrum, this keeps the division by top in y() away from zero.
  if (peaks.empty() || !(top > 0)) {
    c.SetTextColor(canvas::Rgb(128, 128, 128));
    c.DrawTextInBox(box, kNoSpectrumText, canvas::HAlign::kCenter, canvas::VAlign::kCenter);
    return;
  }
  const canvas::FontMetrics m = c.Metrics();
  const canvas::Rect plot{box.left + 6 * m.averageWidth, box.top + m.height + 4, box.right - 3 * m.averageWidth,
                          box.bottom - m.height - 6};
  // A box too small for the margins stays white.
  if (plot.IsEmpty()) return;
  double from = s.plotMzFrom, to = s.plotMzTo;
  // Without a usable plot range the peaks span the axis, with 1 added on both sides so that a
  // single peak still has a width.
  if (!(to > from)) {
    from = peaks.front().mz - 1;
    to = peaks.back().mz + 1;
  }
  AxisScale axis;
  // Allows one tick per eight average characters, and at least two: 800 pixels at 7 per character
  // give 14.
  axis.Compute(from, to, std::max(2, plot.Width() / (8 * std::max(m.averageWidth, 1))));
  // A single tick would make the range zero and x() divide by it, hence the extra 1.
  const double left = axis.firstTick, right = axis.lastTick > axis.firstTick ? axis.lastTick : axis.firstTick + 1;
  const auto x = [&](double mz) {
    return plot.left + static_cast<int>(std::lround((mz - left) / (right - left) * (plot.Width() - 1)));
  };
  const auto y = [&](double abundance) {
    return plot.bottom - 1 - static_cast<int>(std::lround(abundance / top * (plot.Height() - 1)));
  };

  c.SetPen({canvas::kBlack});
  c.SetTextColor(canvas::kBlack);
  c.DrawLine({plot.left, plot.bottom}, {plot.right, plot.bottom});
  c.DrawLine({plot.left, plot.top}, {plot.left, plot.bottom});
  // Half a step of slack keeps the last tick when repeated addition overshoots it slightly.
  for (double tick = axis.firstTick; tick <= right + axis.tickStep / 2; tick += axis.tickStep) {
    const int tx = x(tick);
    c.DrawLine({tx, plot.bottom}, {tx, plot.bottom + 3});
    c.DrawText(tx, plot.bottom + 4, MzLabel(tick, axis.labelDecimals), canvas::HAlign::kCenter, canvas::VAlign::kTop);
  }
  c.DrawText(plot.left - 3, plot.top, "100", canvas::HAlign::kRight, canvas::VAlign::kCenter);
  c.DrawText(plot.left - 3, plot.bottom, "0", canvas::HAlign::kRight, canvas::VAlign::kCenter);

  for (const DocPeak& p : peaks) {
    const bool red = unexplained && unexplained(p.mz);
    c.SetPen({red ? kUnexplainedPeakColor : canvas::Rgb(0, 0, 160)});
    c.DrawLine({x(p.mz), plot.bottom - 1}, {x(p.mz), y(p.abundance)});
  }
  c.SetTextColor(canvas::kBlack);
  // Far enough left for the first label to pass the overlap test.
  int lastLabelRight = plot.left - 1000;
  for (const DocPeak& p : peaks) {
    if (p.abundance < top * kLabelShare) continue;
    const std::string label = MzLabel(p.mz, decimals);
    const int width = c.TextExtent(label).width;
    const int px = x(p.mz);
    // The label further left wins, even over a higher peak that follows it closely.
    if (px - width / 2 <= lastLabelRight) continue;  // labels never overlap
    c.DrawText(px, y(p.abundance) - 1, label, canvas::HAlign::kCenter, canvas::VAlign::kBottom);
    lastLabelRight = px + width / 2 + 2;
  }
}

}  // namespace brenzik
