// Painting a built spectrum plot in three layers: axes with their marks, the sticks, the
// labels, each coloured by the spectrum (first, second, difference, split peaks) it shows.

#include <algorithm>
#include <cmath>

#include "tolvan/plot/spectrum_plot.h"

namespace tolvan {

using canvas::Brush;
using canvas::Color;
using canvas::Pen;
using canvas::Point;
using canvas::Rect;

namespace {

// The colour of a stick or label by the first rule that applies.
Color PickColor(const PlotLabel& label, Color splitPart, Color splitPeak, Color difference, Color first,
                Color second) {
  // The split flags are tested before the source, so a split stick keeps its split colour
  // whichever spectrum it came from.
  if (label.colorFlags & kColorSplitPart) return splitPart;
  if (label.colorFlags & kColorSplitPeak) return splitPeak;
  // kSourceDifference is 3 and so has bit 0 set as well. It must be tested before the bit test
  // below, which would otherwise give difference sticks the first spectrum's colour.
  if (label.source == kSourceDifference) return difference;
  if (label.source & 1) return first;
  return second;
}

// Relies on DrawPlotAxes having set the axis pen and brush on the canvas: arrows drawn without
// arguments use them, and shared precursor marks read them back.
void DrawPlotAxisMarks(const SpectrumPlot& plot, Color firstColor, Color secondColor) {
  const PlotArea& area = *plot.area;
  canvas::Canvas& c = area.canvas;
  const Pen firstPen{firstColor, 1};
  const Brush firstBrush{firstColor};
  const Pen secondPen{secondColor, 1};
  const Brush secondBrush{secondColor};
  const bool single = plot.type == PlotType::kSingle;

  area.DrawMzAxis(plot.divisor, plot.mzLow, plot.mzHigh);

  const int highest = std::max(plot.first.dataMzHigh, plot.second.dataMzHigh);
  if (highest > plot.mzHigh) {
    // An arrow takes a spectrum's colour only when that spectrum alone runs past the window. With
    // mzHigh 500, data ending at 620 and 480 give the first colour; 620 and 700 give an arrow in
    // the axis colour.
    const bool firstOnly = plot.first.dataMzHigh > plot.mzHigh && plot.second.dataMzHigh < plot.mzHigh;
    const bool secondOnly = plot.second.dataMzHigh > plot.mzHigh && plot.first.dataMzHigh < plot.mzHigh;
    if (!single && firstOnly) {
      area.DrawRightArrow(&firstPen, &firstBrush);
    } else if (!single && secondOnly) {
      area.DrawRightArrow(&secondPen, &secondBrush);
    } else {
      area.DrawRightArrow();
    }
  }
  const int lowest = std::min(plot.first.dataMzLow, plot.second.dataMzLow);
  if (lowest < plot.mzLow) {
    const bool firstOnly = plot.first.dataMzLow < plot.mzLow && plot.second.dataMzLow > plot.mzLow;
    const bool secondOnly = plot.second.dataMzLow < plot.mzLow && plot.first.dataMzLow > plot.mzLow;
    if (!single && firstOnly) {
      area.DrawLeftArrow(&firstPen, &firstBrush);
    } else if (!single && secondOnly) {
      area.DrawLeftArrow(&secondPen, &secondBrush);
    } else {
      area.DrawLeftArrow();
    }
  }

  const Rect r = area.GetInnerRect();
  auto markX = [&](double p) {
    // A window of zero width would divide by zero below. Otherwise the mapping is linear: with the
    // rectangle from 50 to 450, a window of 100 to 300 and no shift, m/z 200 lands at x = 250.
    if (plot.mzHigh == plot.mzLow) return r.left;
    return r.left + static_cast<int>((p - plot.first.mzShift - plot.mzLow) * (r.right - r.left) /
                                     (plot.mzHigh - plot.mzLow));
  };
  // A precursor of zero or less counts as absent, even when the window itself includes zero, as
  // neutral-loss windows can.
  auto shown = [&](double p) { return p > 0 && p >= plot.mzLow && p <= plot.mzHigh; };
  const Brush axisBrush = c.GetBrush();
  // A filled mark means the precursor has a peak in the spectrum; a white one means it has none.
  const Brush hollow{canvas::kWhite};
  const double p1 = plot.first.precursorMz;
  const double p2 = plot.second.precursorMz;
  if (single) {
    if (shown(p1)) {
      const Pen pen = c.GetPen();
      area.DrawPrecursorMark(markX(p1), &pen, plot.first.precursorHasPeak ? &axisBrush : &hollow);
    }
    return;
  }
  // Equal precursors would put two marks on one spot, so a single mark in the axis colour stands
  // for both, filled when either spectrum has the peak.
  if (p1 == p2) {
    if (shown(p1)) {
      const Pen pen = c.GetPen();
      const bool filled = plot.first.precursorHasPeak || plot.second.precursorHasPeak;
      area.DrawPrecursorMark(markX(p1), &pen, filled ? &axisBrush : &hollow);
    }
    return;
  }
  if (shown(p1)) area.DrawPrecursorMark(markX(p1), &firstPen, plot.first.precursorHasPeak ? &firstBrush : &hollow);
  if (shown(p2)) area.DrawPrecursorMark(markX(p2), &secondPen, plot.second.precursorHasPeak ? &secondBrush : &hollow);
}

void DrawPlotAxes(const SpectrumPlot& plot, Color axisColor, Color firstColor, Color secondColor) {
  if (plot.emptySpectrum) return;
  const PlotArea& area = *plot.area;
  canvas::Canvas& c = area.canvas;
  const canvas::CanvasStateSaver saver(c);
  // Pen, brush and text colour are set before the frame and marks are drawn, because
  // DrawPlotAxisMarks takes its default colours from the canvas.
  c.SetPen(Pen{axisColor, c.IsPrinter() ? 2 : 1});
  c.SetBrush(Brush{axisColor});
  c.SetTextColor(axisColor);
  area.DrawFrame();
  DrawPlotAxisMarks(plot, firstColor, secondColor);
  // Only these two types give the lower scale to the second spectrum; in the others both scales
  // follow the first.
  const bool ownSecond = plot.type == PlotType::kSideBySide || plot.type == PlotType::kHeadToTail;
  const PlotSpectrumInfo& lower = ownSecond ? plot.second : plot.first;
  // Bounds are rounded inwards to tenths so that no number falls outside the window: intensities
  // 125 to 987 give an axis from 13 to 98.
  auto ceil10 = [](int v) { return static_cast<int>(std::ceil(v / 10.0)); };
  auto floor10 = [](int v) { return static_cast<int>(std::floor(v / 10.0)); };
  area.DrawIntensityAxis(ceil10(plot.first.intensityLow), floor10(plot.first.intensityHigh),
                         ceil10(lower.intensityLow), floor10(lower.intensityHigh));
}

void DrawPlotSticks(const SpectrumPlot& plot, const PlotColors& colors, int axisY) {
  canvas::Canvas& c = plot.area->canvas;
  const canvas::CanvasStateSaver saver(c);
  const int width = c.IsPrinter() ? 2 : colors.penWidth;
  const int t = plot.area->majorTick;
  for (const PlotLabel& label : plot.labels) {
    const Color color = PickColor(label, colors.splitPartStick, colors.splitPeakStick, colors.differenceStick,
                                  colors.firstStick, colors.secondStick);
    // Neighbouring sticks often share a colour, so pen and brush are replaced only when they
    // differ from the current ones.
    if (!(c.GetPen() == Pen{color, width})) c.SetPen(Pen{color, width});
    if (!(c.GetBrush() == Brush{color})) c.SetBrush(Brush{color});
    c.DrawLine(Point{label.x, label.y}, Point{label.x, axisY});
    if (label.clipped) {
      // The tip sits at the stick's end and the base lies towards the axis. Since y grows
      // downwards, a stick above the axis needs a positive offset: end 20, axis 200 and tick 4 put
      // the base at y = 24.
      const int d = label.y < axisY ? t : -t;
      c.DrawPolygon({Point{label.x, label.y}, Point{label.x - t, label.y + d}, Point{label.x + t, label.y + d}});
    }
  }
}

void DrawPlotLabels(const SpectrumPlot& plot, const PlotColors& colors, int axisY) {
  canvas::Canvas& c = plot.area->canvas;
  const canvas::CanvasStateSaver saver(c);
  const LabelFonts fonts = plot.Fonts();
  for (const PlotLabel& label : plot.labels) {
    // Hiding a label removes only its text; DrawPlotSticks has drawn the stick regardless.
    if (!label.visible) continue;
    c.SetTextColor(PickColor(label, colors.splitPartLabel, colors.splitPeakLabel, colors.differenceLabel,
                             colors.firstLabel, colors.secondLabel));
    DrawPlotLabel(label, fonts, c, axisY, plot.area->frame.left);
  }
}

}  // namespace

// The layers are painted from back to front, so text ends up over sticks and sticks over the axes.
// The helpers dereference the area unchecked and depend on the test made here.
void SpectrumPlot::Draw(const PlotColors& colors) const {
  if (!area || !area->IsLargeEnough()) return;
  const int axisY = AxisY();
  DrawPlotAxes(*this, colors.axis, colors.firstStick, colors.secondStick);
  DrawPlotSticks(*this, colors, axisY);
  DrawPlotLabels(*this, colors, axisY);
}

}  // namespace tolvan
