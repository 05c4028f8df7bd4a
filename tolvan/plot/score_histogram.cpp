/*
 * Counts hit scores into equal bins running down from the highest score, draws the filled bins as
 * bars and finds the bar under a point. BuildScoreHistogram fills the data. Drawing and hit
 * testing both pass it through Drawable and then place bars with the same Geometry and BarRect, so
 * a click matches the picture only when it comes with the data, rectangle and scale setting used
 * for drawing. Both skip empty bins before calling BarRect, which may take the logarithm of the
 * count.
 */
#include "tolvan/plot/score_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tolvan/plot/plot_area.h"
#include "tolvan/plot/plot_range.h"

namespace tolvan {

using canvas::HAlign;
using canvas::Point;
using canvas::Rect;
using canvas::VAlign;

namespace {

constexpr int32_t kLibrarySearchType = 8;
constexpr int32_t kSimilaritySearchType = 9;
// Scores are on a 0 to 1000 scale; a fixed range far wider than that is refused rather than
// counted into millions of bins.
constexpr int64_t kMaxScoreRange = 100000;

// What drawing and hit testing share.
struct HistogramGeometry {
  Rect inner;
  // Stays 0 when the score range is empty or reversed.
  int barWidth = 0;
  int labelHeight = 0;
  // The number of labelled powers of ten, not of the gaps between them; 0 on a linear scale.
  int decades = 0;
  double decadeHeight = 0;
};

HistogramGeometry Geometry(const PlotArea& area, const HistogramData& data, bool logScale) {
  HistogramGeometry g;
  g.inner = area.GetInnerRect();
  g.labelHeight = area.lineHeight;
  const int range = data.maxScore - data.minScore;
  if (range > 0) {
    // A bar takes 80 percent of its bin's share of the width, so neighbours stay apart: 500
    // pixels, bins of 50 and a range of 1000 give 20 pixel bars every 25 pixels. The minimum of 1
    // keeps very narrow bins visible.
    g.barWidth = std::max(1, static_cast<int>(g.inner.Width() * 0.8 * data.binWidth / range));
  }
  if (logScale && data.maxCount > 0) {
    // A largest count of 50 gives 3 marks (1, 10, 100). Even a largest count of 1 gives 2, so the
    // division by decades - 1 below never meets zero.
    g.decades = std::min(4, static_cast<int>(std::log10(static_cast<double>(data.maxCount)) + 1) + 1);
    g.decadeHeight = static_cast<double>(g.inner.Height() - g.labelHeight) / (g.decades - 1);
  }
  return g;
}

Rect BarRect(const HistogramGeometry& g, const HistogramData& data, int bin, bool logScale) {
  const int count = data.counts[static_cast<size_t>(bin)];
  // The bar is centred on the middle of its bin: with a maximum of 1000 and bins of 50, bin 0 is
  // centred on 975. Passing maxScore as the left end of the mapping puts the best scores at the
  // left.
  const double score = data.maxScore - (bin + 0.5) * data.binWidth;
  const int centre = static_cast<int>(MapLinear(score, data.maxScore, data.minScore, g.inner.left, g.inner.right));
  const int left = centre - g.barWidth / 2;
  int top = 0;
  if (logScale) {
    // The count must be above zero here. A count of 1 has logarithm 0 and would have no height, so
    // the scale starts labelHeight above the bottom and such a bar is still seen.
    top = static_cast<int>((g.inner.bottom - g.labelHeight) - std::log10(static_cast<double>(count)) * g.decadeHeight);
  } else {
    top = static_cast<int>(g.inner.bottom - static_cast<double>(count) * g.inner.Height() / data.maxCount);
  }
  return Rect{left, top, left + g.barWidth, g.inner.bottom};
}

bool Drawable(const HistogramData& data) {
  // The difference is taken in 64 bits because two extreme 32-bit bounds could overflow. The size
  // test at the end lets the callers index counts by any bin below binCount.
  return static_cast<int64_t>(data.maxScore) - data.minScore <= kMaxScoreRange && !data.counts.empty() &&
         data.maxCount > 0 && data.binWidth > 0 && data.binCount > 0 &&
         data.counts.size() >= static_cast<size_t>(data.binCount);
}

// Draws the score axis from a at the left to b at the right. The caller passes the maximum first,
// so the values fall towards the right.
void DrawScoreAxis(const PlotArea& area, const Rect& inner, int a, int b) {
  canvas::Canvas& c = area.canvas;
  const int axis = area.frame.bottom;
  const int labelTop = axis + area.majorTick - area.descent / 2;
  auto xOf = [&](int value) {
    if (a == b) return inner.left;
    return inner.left + static_cast<int>(static_cast<long long>(inner.Width()) * (value - a) / (b - a));
  };
  char text[32];
  auto labelledTick = [&](int value) {
    const int x = xOf(value);
    c.DrawLine(Point{x, axis}, Point{x, axis + area.majorTick});
    std::snprintf(text, sizeof text, "%d", value);
    c.DrawText(x, labelTop, text, HAlign::kCenter, VAlign::kTop);
  };
  labelledTick(a);
  if (a == b || inner.Width() < 1) return;
  // The score span covered by four character widths, rounded up to a multiple of 100 so that
  // labels do not crowd: a range of 1000 on 200 pixels with 8 pixel characters gives 160, hence a
  // step of 200.
  int step = std::abs(static_cast<int>(static_cast<long long>(b - a) * area.charWidth * 4 / inner.Width()));
  if (step % 100 != 0) step = (step / 100 + 1) * 100;
  step = std::max(step, 100);
  // The sign makes the loop walk from a towards b; lo and hi then bound it in either direction.
  if (b < a) step = -step;
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  for (int value = a;;) {
    // An unlabelled tick halfway to the next label, left out when it would fall beyond the range
    // or on the right edge.
    const int half = value + step / 2;
    if (half >= lo && half <= hi && xOf(half) < inner.right) {
      const int x = xOf(half);
      c.DrawLine(Point{x, axis}, Point{x, axis + area.minorTick});
    }
    value += step;
    if (value < lo || value > hi) break;
    labelledTick(value);
  }
}

void CountLabel(const PlotArea& area, int y, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  const int right = area.frame.left - area.majorTick;
  const Rect box{right - area.numberWidth, y - area.lineHeight / 2, right, y - area.lineHeight / 2 + area.lineHeight};
  area.canvas.DrawTextInBox(box, text, HAlign::kRight, VAlign::kCenter);
}

void DrawLinearCountAxis(const PlotArea& area, int top, int bottom, int maxCount) {
  canvas::Canvas& c = area.canvas;
  const int span = bottom - top;
  const int unit = area.lineHeight - area.descent;
  if (unit <= 0 || maxCount <= 0) return;
  // How many labels fit one above the other. Two allow labels at both ends only; more allow one in
  // the middle as well, since only even ticks are labelled.
  const int quotient = span / unit;
  if (quotient < 2) return;
  int ticks = quotient == 2 ? 3 : 5;
  // The top label is a round ten, so 47 is labelled 0, 20 and 40. Below ten the count itself is
  // used, and an odd one such as 7 gets 3 ticks, which avoids a label at 3.5.
  int maximum = maxCount / 10 * 10;
  if (maximum == 0) {
    maximum = maxCount;
    if (maxCount % 2 == 1) ticks = 3;
  }
  // The rounded maximum lies below the top: for 47 on a span of 470 pixels, the mark for 40 is 70
  // pixels down.
  const double maxY = top + static_cast<double>(maxCount - maximum) * span / maxCount;
  const int x = area.frame.left;
  for (int i = 0; i < ticks; ++i) {
    int y = static_cast<int>(bottom - i * (bottom - maxY) / (ticks - 1));
    // Keeps the zero tick on the last row above bottom. The inner max keeps the clamp bounds in
    // order when the span is empty.
    y = std::clamp(y, top, std::max(bottom - 1, top));
    if (i % 2 == 0) {
      c.DrawLine(Point{x - area.majorTick, y}, Point{x, y});
      CountLabel(area, y, maximum * i / (ticks - 1));
    } else {
      c.DrawLine(Point{x - area.minorTick, y}, Point{x, y});
    }
  }
}

void DrawLogCountAxis(const PlotArea& area, const HistogramGeometry& g) {
  canvas::Canvas& c = area.canvas;
  static const char* const kLabels[] = {"1", "10", "100", "1000"};
  const int x = area.frame.left;
  // The same base line as in BarRect, so that marks and bar tops agree.
  const int base = g.inner.bottom - g.labelHeight;
  for (int k = 0; k < g.decades && k < 4; ++k) {
    const int y = static_cast<int>(base - k * g.decadeHeight);
    c.DrawLine(Point{x - area.majorTick, y}, Point{x, y});
    // A minor tick at five times the power of ten; the one above the highest mark would leave the
    // plot and is dropped.
    const int y5 = static_cast<int>(base - (k + std::log10(5.0)) * g.decadeHeight);
    if (y5 >= g.inner.top) c.DrawLine(Point{x - area.minorTick, y5}, Point{x, y5});
    // The label for 1 is always drawn, the others only when a decade is taller than a line of
    // text.
    if (k == 0 || g.decadeHeight > g.labelHeight) CountLabel(area, y, std::atoi(kLabels[k]));
  }
}

}  // namespace

bool BuildScoreHistogram(bool autoRange, int32_t minScore, int32_t searchType, const std::vector<int32_t>& scores,
                         HistogramData& data, int32_t binWidth, int32_t maxScore) {
  // The range fields are set before the checks, so they hold the requested values even when the
  // result is false.
  data.autoRange = autoRange;
  data.minScore = autoRange ? 0 : minScore;
  data.maxScore = autoRange ? 1000 : maxScore;
  data.binWidth = binWidth;
  data.counts.clear();
  data.maxCount = 0;
  data.binCount = 0;
  if ((searchType != kLibrarySearchType && searchType != kSimilaritySearchType) || binWidth < 1 || binWidth > 1000 ||
      data.minScore >= data.maxScore ||
      static_cast<int64_t>(data.maxScore) - data.minScore > kMaxScoreRange) {
    return false;
  }
  const int32_t range = data.maxScore - data.minScore;
  // Rounded up so that a partial last bin still covers the low end: a range of 1000 in bins of 300
  // makes 4 bins.
  data.binCount = (range + binWidth - 1) / binWidth;
  data.counts.assign(static_cast<size_t>(data.binCount), 0);
  for (const int32_t score : scores) {
    // Rounding down, not towards zero, matters for scores above the maximum: 1010 against 1000
    // with bins of 50 gives -0.2, which becomes bin -1 and is skipped instead of landing in bin 0.
    const double bin = std::floor((static_cast<double>(data.maxScore) - score) / binWidth);
    if (bin < 0 || bin >= data.binCount) continue;
    int32_t& count = data.counts[static_cast<size_t>(bin)];  // 0 <= bin < binCount
    ++count;
    data.maxCount = std::max(data.maxCount, count);
  }
  while (data.binCount > 1 && data.counts[static_cast<size_t>(data.binCount - 1)] == 0) --data.binCount;
  data.counts.resize(static_cast<size_t>(data.binCount));
  if (data.binCount != 0 && data.maxCount != 0) {
    // With bins of 50 and the lowest score at 760, 5 bins remain; 1000 - 250 is 750, which becomes
    // 700.
    if (autoRange) data.minScore = (1000 - data.binCount * binWidth) / 100 * 100;
    return true;
  }
  data.counts.clear();
  data.binCount = 0;
  return false;
}

void DrawScoreHistogram(const Rect& rect, const HistogramData& data, canvas::Canvas& c, int32_t selectedScore,
                        canvas::Color axisColor, canvas::Color barColor, canvas::Color selectedColor, bool logScale) {
  if (!Drawable(data)) return;
  const PlotArea area(false, c, rect, false);
  if (!area.IsLargeEnough()) return;
  const canvas::CanvasStateSaver saver(c);
  c.SetPen(canvas::Pen{axisColor, c.IsPrinter() ? 2 : 1});
  c.SetTextColor(axisColor);
  // A negative score (no current hit) selects no bin.
  const int selected =
      selectedScore < 0
          ? -1
          : static_cast<int>(std::floor((static_cast<double>(data.maxScore) - selectedScore) / data.binWidth));

  area.DrawFrame();
  const HistogramGeometry g = Geometry(area, data, logScale);
  DrawScoreAxis(area, g.inner, data.maxScore, data.minScore);
  if (logScale) {
    DrawLogCountAxis(area, g);
  } else {
    // The extra pixel puts the zero tick on the frame's bottom line, since the axis keeps its
    // ticks above the bottom it is given.
    DrawLinearCountAxis(area, g.inner.top, area.frame.bottom + 1, data.maxCount);
  }
  for (int i = 0; i < data.binCount; ++i) {
    if (data.counts[static_cast<size_t>(i)] == 0 || i == selected) continue;
    c.FillRect(BarRect(g, data, i, logScale), barColor);
  }
  // Drawn last so that bars only a pixel wide, which can overlap, do not cover the highlight. The
  // selected score may lie outside the bins or in an empty one, and then nothing is highlighted.
  if (selected >= 0 && selected < data.binCount && data.counts[static_cast<size_t>(selected)] != 0) {
    c.FillRect(BarRect(g, data, selected, logScale), selectedColor);
  }
}

int32_t HistogramScoreAtPoint(canvas::Canvas& c, const HistogramData& data, const Rect& rect, bool logScale,
                              Point point) {
  if (!Drawable(data)) return 0;
  const PlotArea area(false, c, rect, false);
  const HistogramGeometry g = Geometry(area, data, logScale);
  for (int i = 0; i < data.binCount; ++i) {
    if (data.counts[static_cast<size_t>(i)] == 0) continue;
    const Rect bar = BarRect(g, data, i, logScale);
    if (point.x >= bar.left && point.x < bar.right && point.y >= bar.top && point.y <= bar.bottom) {
      // The bin's upper bound: bin 4 with bins of 50 below 1000 returns 800.
      return data.maxScore - data.binWidth * i;
    }
  }
  return 0;
}

}  // namespace tolvan
