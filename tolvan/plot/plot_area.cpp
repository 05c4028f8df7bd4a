/*
 * Lays out a plot inside a rectangle and draws its frame, its m/z and intensity axes and small
 * triangle marks. The constructor measures the canvas's current font once and shrinks the
 * rectangle to make room for ticks and numbers. The drawing methods reuse those stored sizes, so
 * they fit only while the same font is selected. GetInnerRect narrows the frame further to the
 * region on which both axes base their scales, while ticks and triangles are attached to the
 * frame's own edges.
 */
#include "tolvan/plot/plot_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tolvan {

using canvas::HAlign;
using canvas::Point;
using canvas::Rect;
using canvas::VAlign;

PlotArea::PlotArea(bool withLabelRoom, canvas::Canvas& c, const Rect& rect, bool withTwoHalves)
    : canvas(c), frame(rect), twoHalves(withTwoHalves), labelRoom(withLabelRoom) {
  const canvas::FontMetrics m = c.Metrics();
  // Rounds to an even height of two or three pixels above the ascent, so halving it loses nothing:
  // ascents 11 and 12 both give 14.
  lineHeight = (m.ascent + 3) / 2 * 2;
  charWidth = std::max(m.averageWidth, 1);
  descent = m.descent;
  minorTick = m.ascent / 4;
  majorTick = 2 * minorTick;
  numberWidth = c.TextExtent("0000").width;
  const int labelWidth = c.TextExtent(labelRoom ? "0000.0" : "0000").width;
  horizontalInset = labelWidth / 2 + border;

  frame.bottom -= majorTick + border + lineHeight;
  frame.left += numberWidth + majorTick;
  frame.top += border + lineHeight / 2;
  if (c.IsPrinter()) frame.top += lineHeight / 2;
  // A rectangle smaller than its margins collapses to zero size instead of turning inside out.
  frame.right = std::max(frame.right, frame.left);
  frame.bottom = std::max(frame.bottom, frame.top);

  const canvas::FontSpec current = c.GetFont();
  smallFont = current;
  smallFont.pixelHeight = current.pixelHeight * 3 / 4 + 1;
  mediumFont = current;
  mediumFont.pixelHeight = std::max(current.pixelHeight * 4 / 5, 1);
  // The small font is selected only to measure its ascent; the caller's font must be put back
  // afterwards.
  c.SetFont(smallFont);
  smallAscent = c.Metrics().ascent;
  c.SetFont(current);
}

Rect PlotArea::GetInnerRect() const {
  Rect r = frame;
  r.left += horizontalInset;
  r.right -= horizontalInset;
  if (labelRoom) r.top += 2 * smallAscent;
  if (twoHalves) r.bottom -= lineHeight;
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

// The drawing methods do not call this; they have only their own guards against sizes they cannot
// divide by or label.
bool PlotArea::IsLargeEnough() const {
  const Rect r = GetInnerRect();
  return r.Height() > lineHeight && r.Width() > 10 * charWidth;
}

int PlotArea::Midline() const {
  const Rect r = GetInnerRect();
  return (r.top + r.bottom) / 2;
}

void PlotArea::DrawFrame() const {
  canvas.DrawLine(Point{frame.left, frame.top}, Point{frame.left, frame.bottom});
  canvas.DrawLine(Point{frame.left, frame.bottom}, Point{frame.right, frame.bottom});
}

void PlotArea::DrawMzAxis(int divisor, double low, double high) const {
  const Rect r = GetInnerRect();
  const int width = r.Width();
  if (width < 1) return;
  const int a = std::max(divisor, 1);
  // Windows lie within a few thousand m/z; anything beyond is cut before it becomes an integer.
  auto toScaled = [a](double v) {
    // The cast drops the fraction towards zero, and a NaN or infinite limit becomes 0.
    return std::isfinite(v) ? static_cast<long long>(std::clamp(a * v, -1e12, 1e12)) : 0LL;
  };
  const long long s = toScaled(low);
  const long long e = toScaled(high);
  const int decimals = static_cast<int>(std::log10(static_cast<double>(a)));
  // Scaled units covered by nine character widths, which sets the label step. With divisor 10,
  // window 100 to 200, charWidth 6 and width 540, s is 1000, e is 2000 and v is 100, so labels
  // stand 10 m/z apart.
  const double v = 9.0 * charWidth * static_cast<double>(e - s) / width;

  long long w = 1;
  int k = 5;
  if (v > 10) {
    w = static_cast<long long>(std::floor(v / 10)) * 10;
  } else if (v > 5) {
    w = 10;
  } else if (v > 2.5) {
    w = 5;
  } else if (v >= 0.5) {
    w = 2;
    // Two parts instead of five keep the minor ticks on whole scaled units.
    k = 2;
  }
  w = std::max<long long>(w, 1);

  // Smallest multiple of w at or above s (s may be negative in a neutral-loss window).
  long long first = s / w * w;
  // Division truncates towards zero, so with w = 10 a start of 37 gives 30 and needs the step up
  // to 40, while -37 already gives -30.
  if (first < s) first += w;
  // Without a multiple of w before the end, the window's start is labelled instead.
  if (first >= e) first = s;
  const long long end = std::max(s, e);

  // An empty window has no scale: its one number stands at the left edge.
  auto xOf = [&](double scaled) {
    if (e == s) return r.left;
    return r.left + static_cast<int>((scaled - static_cast<double>(s)) * (r.right - r.left) / static_cast<double>(e - s));
  };

  char text[64];
  for (long long g = first; g <= end; g += w) {
    const int x = xOf(static_cast<double>(g));
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(g) / a);
    canvas.DrawText(x, frame.bottom + majorTick, text, HAlign::kCenter, VAlign::kTop);
    canvas.DrawLine(Point{x, frame.bottom}, Point{x, frame.bottom + majorTick});
    if (g + w > end) break;
    for (int j = 1; j < k; ++j) {
      const int xm = xOf(static_cast<double>(g) + static_cast<double>(j) * static_cast<double>(w) / k);
      if (xm < r.right) canvas.DrawLine(Point{xm, frame.bottom}, Point{xm, frame.bottom + minorTick});
    }
  }
}

void PlotArea::DrawIntensityAxis(int upperLow, int upperHigh, int lowerLow, int lowerHigh) const {
  const Rect r = GetInnerRect();
  if (twoHalves) {
    const int mid = Midline();
    canvas.DrawLine(Point{frame.right, mid}, Point{frame.left, mid});
    DrawIntensityHalf(upperHigh, r.top, mid, upperLow, true);
    DrawIntensityHalf(lowerHigh, mid, r.bottom, lowerLow, false);
  } else {
    // The extra pixel offsets the clamp to bottom - 1 in DrawIntensityHalf, so the lowest tick
    // lands on r.bottom.
    DrawIntensityHalf(upperHigh, r.top, r.bottom + 1, upperLow, true);
  }
}

void PlotArea::DrawIntensityHalf(int high, int top, int bottom, int low, bool upwards) const {
  if (lineHeight < 1) return;
  const int lines = (bottom - top) / lineHeight;
  if (lines < 2) return;
  const int ticks = lines == 2 ? 3 : 5;
  if (high <= low) return;
  // Even ticks carry numbers, so one step spans two ticks: 0 to 1000 with five ticks gives 500 and
  // the labels 0, 500 and 1000. A range too small for a whole step draws nothing.
  const int step = 2 * (high - low) / (ticks - 1);
  if (step < 1) return;
  const int pixels = (bottom - top) / (ticks - 1);
  int number = low;
  char text[32];
  // The lower half skips tick 0, because the upper half already marks the midline.
  for (int i = upwards ? 0 : 1; i < ticks; ++i) {
    int y = upwards ? bottom - i * pixels : top + i * pixels;
    y = std::clamp(y, top, std::max(bottom - 1, top));
    // Makes up for the skipped tick, so the first number below the midline is low + step.
    if (!upwards && i == 1) number += step;
    if (i % 2 == 0) {
      canvas.DrawLine(Point{frame.left - majorTick, y}, Point{frame.left, y});
      std::snprintf(text, sizeof text, "%d", number);
      const Rect box{frame.left - numberWidth - majorTick, y - lineHeight / 2, frame.left - majorTick,
                     y - lineHeight / 2 + lineHeight};
      canvas.DrawTextInBox(box, text, HAlign::kRight, VAlign::kCenter);
      number += step;
    } else {
      canvas.DrawLine(Point{frame.left - minorTick, y}, Point{frame.left, y});
    }
  }
}

void PlotArea::DrawTriangle(const Point (&corners)[3], const canvas::Pen* pen, const canvas::Brush* brush) const {
  // Pen and brush take effect only as a pair; if either is null, the canvas's current ones are
  // used.
  const bool select = pen != nullptr && brush != nullptr;
  canvas::Pen oldPen;
  canvas::Brush oldBrush;
  if (select) {
    oldPen = canvas.SetPen(*pen);
    oldBrush = canvas.SetBrush(*brush);
  }
  canvas.DrawPolygon({corners[0], corners[1], corners[2]});
  if (select) {
    canvas.SetPen(oldPen);
    canvas.SetBrush(oldBrush);
  }
}

void PlotArea::DrawRightArrow(const canvas::Pen* pen, const canvas::Brush* brush) const {
  const int t = majorTick;
  const int f = frame.bottom;
  const int x = frame.right - border;
  DrawTriangle({Point{x, f}, Point{x - t, f - t}, Point{x - t, f + t}}, pen, brush);
}

void PlotArea::DrawLeftArrow(const canvas::Pen* pen, const canvas::Brush* brush) const {
  const int t = majorTick;
  const int f = frame.bottom;
  DrawTriangle({Point{frame.left, f}, Point{frame.left + t, f - t}, Point{frame.left + t, f + t}}, pen, brush);
}

// The apex touches the axis at pixel column x and the base hangs majorTick below it.
void PlotArea::DrawPrecursorMark(int x, const canvas::Pen* pen, const canvas::Brush* brush) const {
  const int t = majorTick;
  const int f = frame.bottom;
  DrawTriangle({Point{x, f}, Point{x - t, f + t}, Point{x + t, f + t}}, pen, brush);
}

}  // namespace tolvan
